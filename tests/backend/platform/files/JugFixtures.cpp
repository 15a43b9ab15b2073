// The persistence tests' fixtures, for tests of modules and resources on
// the file services.
#include "../../../persist/JugTesting.cpp"

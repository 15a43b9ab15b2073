// The persistence tests' fixtures, for tests of modules and resources on
// the platform's files.
#include "../../persist/JugTesting.cpp"

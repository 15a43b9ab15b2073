// The object-file round trips the geometry tests use serve here too.
#include "../geometry/ShapeTesting.cpp"

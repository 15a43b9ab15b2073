// The object-file helpers of the geometry tests serve the widget tests too.
#include "../geometry/ShapeTesting.cpp"

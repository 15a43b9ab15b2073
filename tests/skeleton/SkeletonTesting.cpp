// The scene's and the shapes' test fixtures, for tests of skeletons.
#include "../scene/SceneTesting.cpp"
#include "../geometry/ShapeTesting.cpp"

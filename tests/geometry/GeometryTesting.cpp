// The scene's test fixtures, for tests of shapes in a scene.
#include "../scene/SceneTesting.cpp"

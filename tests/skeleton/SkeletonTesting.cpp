// The scene's test fixtures, for tests of skeletons in a scene.
#include "../scene/SceneTesting.cpp"

#pragma once

class Container;
class Node;
class Substance;

// A solid box of the material, of the half sizes, centred at (x, y) and
// turned by the angle (radians) about z, put into the container; no body.
Node* AddSolidBox(Container* container, Substance* material, float x, float y, float angle, float halfWidth,
                  float halfHeight);

#pragma once

#include "core/Vector.h"

class Contact;
class Physics;

// Support queries over a body's contacts, newest first and each contact's
// points last first. A point's normal is taken as pointing toward the body
// (stored normals point toward a contact's first node); d is its dot product
// with the direction. With the world's down vector and a negative threshold
// both ask whether a contact pushes the body up.

// True as soon as some d is below the threshold.
bool HasSupport(const Physics& body, const Vector& direction, float threshold);
// The contact holding the smallest d below the threshold (the first found of
// equals), or null.
Contact* FindSupport(const Physics& body, const Vector& direction, float threshold);

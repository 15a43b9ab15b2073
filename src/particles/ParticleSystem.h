#pragma once

#include "scene/Node.h"

// A node that holds particles. Scene walks hand it to
// Visitor::VisitParticleSystem and go no further: neither its parts nor its
// kids are offered.
class ParticleSystem : public Node {
public:
    void Accept(Visitor& visitor) override;
};

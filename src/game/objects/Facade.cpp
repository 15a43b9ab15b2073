#include "game/objects/Facade.h"

#include "geometry/Mesh.h"
#include "scene/Container.h"

Facade::Facade(Container* owningHole, Container* searched)
    : Shape(kKind), hole(owningHole), scene(searched ? searched : owningHole) {}

Facade::~Facade() = default;

void Facade::Render(DrawRecord&) {}

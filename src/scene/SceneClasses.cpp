// The scene graph's classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "scene/Camera.h"
#include "scene/Cinematographer.h"
#include "scene/Light.h"
#include "scene/Physics.h"
#include "scene/Component.h"
#include "scene/Compound.h"
#include "scene/Constraint.h"
#include "scene/Container.h"
#include "scene/ListContainer.h"
#include "scene/Locator.h"
#include "scene/Message.h"
#include "scene/Node.h"
#include "scene/OctreeContainer.h"
#include "scene/Portal.h"
#include "scene/Room.h"
#include "scene/Shape.h"
#include "scene/Thing.h"
#include "scene/VoxelContainer.h"

namespace {

const ClassGetter kClasses[] = {
    &Component::StaticClass,
    &Compound::StaticClass,
    &Message::StaticClass,
    &Node::StaticClass,
    &Thing::StaticClass,
    &Shape::StaticClass,
    &Container::StaticClass,
    // Of the three classes named "Container", the one listed last creates by
    // that name.
    &VoxelContainer::StaticClass,
    &OctreeContainer::StaticClass,
    &ListContainer::StaticClass,
    &Room::StaticClass,
    &Roomiverse::StaticClass,
    &Portal::StaticClass,
    &Locator::StaticClass,
    &Region::StaticClass,
    // What the scene holds for the layers above it: a node's body, the
    // camera, lights.
    &Physics::StaticClass,
    &Constraint::StaticClass,
    &Camera::StaticClass,
    &Cinematographer::StaticClass,
    &Light::StaticClass,
    &DirectionalLight::StaticClass,
    &PointLight::StaticClass,
    &SpotLight::StaticClass,
};

const ClassList kList(ClassGroup::kScene, kClasses);

}  // namespace

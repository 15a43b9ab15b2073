/*
 * Registers the start point's class and puts a spawned object into the scene. Spawn places the
 * object first, then publishes it through Target and fires Out, so whatever Out starts finds the
 * object already under its container.
 */
#include "runtime/Start.h"

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Container.h"

namespace {

PropertyInfo* targetInfo = nullptr;
PropertyInfo* outInfo = nullptr;

}  // namespace

Class* Start::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Start", sizeof(Start), Locator::StaticClass(), &CreateInstanceOf<Start>,
                        &CopyInstanceOf<Start>);
    if (record.BeginRegistration()) {
        record.SetCategory("Game");
        targetInfo = new PropertyInfo("Target", PropertyType::kObject, 0, MemberOffset(&Start::Target), &record,
                                      Node::StaticClass());
        outInfo = PropertyInfo::DeclareSignal("Out", &record);
    }
    return &record;
}

void Start::Spawn(Node* object) {
    if (!object) {
        return;
    }
    KeepAlive held(object);
    // What Out starts may load another map and so drop this start point; it
    // must outlive the clearing of Target.
    KeepAlive self(this);
    // The local transform must be in place before RecomputeWorld, and kKeepLocal below preserves
    // it when the parent changes.
    object->local = LocalMatrix();
    object->RecomputeWorld();
    object->TransformChanged(object, 1);
    Node* container = this;
    // The walk begins at the start point itself and ends with null when no ancestor is a
    // Container.
    while (container && !container->IsA(Container::StaticClass())) {
        container = container->GetParent();
    }
    object->SetParent(container, ParentMode::kKeepLocal, nullptr);
    Target = object;
    Property::ForInfo(this, targetInfo).Propagate(0);
    Property::ForInfo(this, outInfo).Invoke(reinterpret_cast<intptr_t>(token.Get()));
    Target = nullptr;
}

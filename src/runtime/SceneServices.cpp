#include "runtime/SceneServices.h"

#include "object/Class.h"
#include "scene/Container.h"
#include "scene/DelayedMessage.h"
#include "scene/Visitor.h"
#include "script/ScriptTimer.h"

namespace {

// Lists the nodes of a class below a start container: plain nodes are not
// walked into, containers are.
class ClassLister : public Visitor {
public:
    ClassLister(Container* start_, const Class* base_, Array<Node*>& found_)
        : start(start_), base(base_), found(found_), components(base_->IsA(Component::StaticClass()) &&
                                                                !base_->IsA(Node::StaticClass())) {}

    bool VisitNode(Node* node) override {
        Take(node);
        return false;
    }
    bool VisitContainer(Container* container) override {
        Take(container);
        return true;
    }

private:
    void Take(Node* node) {
        if (components) {
            if (node->GetComponent(base)) {
                found.Append(node);
            }
        } else if (node != start && node->IsA(base)) {
            found.Append(node);
        }
    }

    Container* start;
    const Class* base;
    Array<Node*>& found;
    bool components;
};

}  // namespace

// Update contexts and portal crossings come with the containers' frame
// update; until then a frame is the delayed messages and the script timers.
void UpdateFrame() {
    DeliverMessages();
    ScriptTimer::Tick();
}

void ReleaseUpdateContexts() {}

void FindAllOfClass(Container* container, const Class* base, Array<Node*>& found) {
    if (!container || !base || !base->IsA(Component::StaticClass())) {
        return;
    }
    ClassLister lister(container, base, found);
    container->Accept(lister);
}

Container* StartRoomOf(Container* container) {
    return container;
}

// No physics world exists yet: the simulation is not built.
void ResetPhysicsWorld() {}

// No resource manager exists yet: nothing is cached.
void ClearResourceCaches() {}

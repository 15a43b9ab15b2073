#include "scene/Container.h"

#include "object/ClassOrder.h"
#include "scene/Visitor.h"

namespace {

// Lists the nodes below a start container whose names match a pattern.
class NameLister : public Visitor {
public:
    NameLister(Container* start_, const String& pattern_, Array<Node*>& found_)
        : start(start_), pattern(String::Copy(pattern_.Text(), pattern_.Length())), found(found_) {}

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
        if (node == start) {
            return;
        }
        if (pattern.IsEmpty() || node->GetName().MatchWildcard(pattern.Text())) {
            found.Append(node);
        }
    }

    Container* start;
    // A copy of its own: MatchWildcard reads up to a NUL, which a wrapped
    // text need not have.
    String pattern;
    Array<Node*>& found;
};

}  // namespace

Container::Container() {
    flags |= ComponentFlag::kContainer;
}

Class* Container::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Container", sizeof(Container), Node::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

Array<Node*> Container::FindAll(const String& pattern) {
    Array<Node*> found;
    NameLister lister(this, pattern, found);
    Accept(lister);
    return found;
}

Ref<Container>& CurrentWorld() {
    static Ref<Container> world;
    return world;
}

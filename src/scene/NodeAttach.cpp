// Attaching while an object file is read. A reader builds each tree from the
// bottom up: a node is put under its parent once its own kids are in place.
// Telling the whole subtree below at every attach would cost the square of
// a chain's depth, so an attach into a node that has no parent yet (a tree
// still being read) only links the kid, and the outermost read's end tells
// each tree once, from the top down.
#include <utility>

#include "object/ObjectStream.h"
#include "scene/Node.h"

namespace {

// Kids linked while reading, in the order linked; held until told.
Array<Ref<Node>>& KidsLinkedWhileReading() {
    static Array<Ref<Node>> kids;
    return kids;
}

}  // namespace

bool Node::LeavesAttachToRead(const Node* kid, int32_t mode, const Matrix* transfer) const {
    // A parent that is placed already (or is a world) is told at once, as
    // is a kid that moves from elsewhere.
    return ObjectStream::IsReading() && !parent && !kid->parent && !HasFlags(ComponentFlag::kContainer) &&
           mode == ParentMode::kKeepLocal && !transfer;
}

void Node::AttachWhileReading(Node* kid, bool put) {
    // The kid was read with no parent: its local placement is the one it
    // keeps. Its own world and owner are current at once, so that the
    // parent's bounds see where it is; what lies below it waits.
    kid->LocalMatrix();
    kid->parent = this;
    kid->RecomputeWorld();
    kid->TakeOwnerFromParent();
    kid->attachLeftToRead = true;
    KidsLinkedWhileReading().Append(Ref<Node>(kid));
    ObjectStream::AtReadEnd(&Node::FinishAttachesOfRead);
    Compound::AddComponent(kid, put);
}

void Node::FinishAttachesOfRead() {
    Array<Ref<Node>> kids = std::move(KidsLinkedWhileReading());
    // Latest first: the top of a tree was linked after everything below it,
    // and telling it tells them.
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
        Node* kid = kids[i];
        if (!kid->attachLeftToRead) {
            continue;
        }
        // A kid taken away since was told by its removal; one held by this
        // list alone is dropped with it.
        if (!kid->parent || kid->GetRefCount() == 1) {
            kid->attachLeftToRead = false;
            continue;
        }
        TellPlacedOneByOne(kid);
    }
}

void Node::TellPlacedOneByOne(Node* top) {
    const bool wasTelling = tellingOneByOne;
    tellingOneByOne = true;
    // Parents before kids, kids in list order; no recursion, as chains are
    // as deep as files make them.
    Array<Ref<Node>> waiting;
    waiting.Append(Ref<Node>(top));
    while (!waiting.IsEmpty()) {
        const Ref<Node> node = waiting[waiting.Count() - 1];
        waiting.SetCount(waiting.Count() - 1);
        node->attachLeftToRead = false;
        if (node->parent) {
            node->ParentChanged(node, node->parent, nullptr, ParentMode::kKeepLocal, nullptr);
        }
        // Only kids of its own: a portal shows the other side's parts.
        for (int32_t i = node->components.Count() - 1; i >= 0; --i) {
            Node* kid = ObjectCast<Node>(node->components[i].Get());
            if (kid && kid->parent == node) {
                waiting.Append(Ref<Node>(kid));
            }
        }
    }
    tellingOneByOne = wasTelling;
}

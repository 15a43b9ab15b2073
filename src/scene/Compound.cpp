/*
 * Keeps an ordered list of parts and makes them act as one: calls on the holder go on to the
 * parts, from the last to the first, and the parts' flags and radii are gathered into its own.
 * Parts come and go through AddComponent, RemoveComponent and the list property, which tell the
 * part through Attach and Detach. The list buffer may be shared with a copy, so it is made private
 * before a change in place. Registered cursors and the hashed index follow the list, so code that
 * changes it must keep both in step.
 */
#include "scene/Compound.h"

#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/PointerIndex.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "scene/MassProperties.h"
#include "scene/Node.h"
#include "scene/Physics.h"
#include "scene/Shape.h"

namespace {

// Set when StaticClass registers the record; the property methods compare their handle with it to
// recognise the parts list.
PropertyInfo* componentsInfo = nullptr;

// Whether the part, or a part anywhere below it, is the compound or a node
// the compound lies under. A node's own check walks its parents, but a node
// held inside a part that is no node has none to walk, so a part that is no
// node, or goes into one, is searched from above.
bool ClosesCycle(Component* part, Compound* compound) {
    // Null when the compound is no node; then only meeting the compound itself ends the search.
    Node* const below = compound->HasFlags(ComponentFlag::kNode) ? static_cast<Node*>(compound) : nullptr;
    // The compounds still to be searched, last in, first out. A part that is no compound leaves
    // this empty and can close no cycle.
    Array<Compound*> open;
    Compound* first = ObjectCast<Compound>(part);
    if (first) {
        open.Append(first);
    }
    while (!open.IsEmpty()) {
        Compound* at = open[open.Count() - 1];
        open.SetCount(open.Count() - 1);
        // Say node N holds plain compound P, and N is to go into P. N is taken first and is not P,
        // then its parts bring up P, which is the compound itself, so the answer is true.
        if (at == compound ||
            (below && at->HasFlags(ComponentFlag::kNode) && below->IsAncestorOrSelf(static_cast<Node*>(at)))) {
            return true;
        }
        for (const Ref<Component>& held : at->Components()) {
            if (Compound* inner = ObjectCast<Compound>(held.Get())) {
                open.Append(inner);
            }
        }
    }
    return false;
}

}  // namespace

// The parts of a list long enough to be worth hashing, and the list state
// it was made from: any other buffer or count means a change went past it,
// and it is made again.
struct Compound::PartIndex {
    // Shorter lists are scanned: 15 parts are compared one by one, 16 are looked up in the index.
    static constexpr int32_t kFrom = 16;

    PointerIndex parts;
    // Only compared as an address; it holds no reference to the buffer.
    const ByteBuffer* buffer = nullptr;
    // No list has this count, so a new index is filled on its first use.
    int32_t count = -1;
};

bool Compound::Lists(const Component* component) const {
    const int32_t n = components.Count();
    if (n < PartIndex::kFrom) {
        return IndexOf(component) >= 0;
    }
    if (!partIndex) {
        partIndex = new PartIndex;
    }
    // A change that leaves both buffer and count as they were goes unnoticed here, so code that
    // puts another part into an existing place must call ForgetParts.
    if (partIndex->buffer != components.GetBuffer() || partIndex->count != n) {
        partIndex->parts.Clear();
        for (const Ref<Component>& part : components) {
            partIndex->parts.Add(part.Get(), 0);
        }
        partIndex->buffer = components.GetBuffer();
        partIndex->count = n;
    }
    return partIndex->parts.Find(component) >= 0;
}

// The next Lists on a long list makes a new index.
void Compound::ForgetParts() {
    delete partIndex;
    partIndex = nullptr;
}

Compound::~Compound() {
    ReleaseComponents();
    // Last, because a Detach that reaches Lists would make the index anew.
    ForgetParts();
}

Class* Compound::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Compound", sizeof(Compound), Component::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        componentsInfo = new PropertyInfo("Components", PropertyType::kObjectList,
                                          PropertyFlag::kOwnsObjects | PropertyFlag::kElementwise |
                                              PropertyFlag::kGetter | PropertyFlag::kSetter,
                                          0, &record, Component::StaticClass());
    }
    return &record;
}

void Compound::ReleaseComponents() {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // Detach may take further parts out. If four parts shrink to two while place 3 is handled,
        // place 2 is skipped and the loop goes on at 1. The other loops with this test rely on the
        // same rule.
        if (i < components.Count()) {
            components[i]->Detach(this);
        }
    }
    components.Clear();
}

int32_t Compound::IndexOf(const Component* component) const {
    const int32_t n = components.Count();
    for (int32_t i = 0; i < n; ++i) {
        if (components[i].Get() == component) {
            return i;
        }
    }
    return -1;
}

// Copy can hand a whole list to another compound; without this step, a change in place here would
// show there too.
void Compound::MakePrivate() {
    const ByteBuffer* buffer = components.GetBuffer();
    if (buffer && buffer->GetRefCount() > 1) {
        // A shared buffer is copied element by element: each part gets one
        // more reference.
        components.Reserve(components.Capacity());
    }
}

// The cursor is linked in, not owned, so it must be unregistered before its storage goes away.
void Compound::RegisterCursor(LiveCursor& cursor) {
    cursor.list = &components;
    cursor.next = cursors;
    cursors = &cursor;
}

void Compound::UnregisterCursor(LiveCursor& cursor) {
    // link is the pointer that leads to the cursor, be it the head or another cursor's next, so
    // both are unlinked the same way. An unknown cursor changes nothing.
    for (LiveCursor** link = &cursors; *link; link = &(*link)->next) {
        if (*link == &cursor) {
            *link = cursor.next;
            cursor.next = nullptr;
            return;
        }
    }
}

// Keeps cursors on their parts when a place closes up. After place 1 is erased, a cursor at 3
// moves to 2. With inclusive, a cursor on the erased place falls back too, from 0 to -1 at the
// front, so that a step forward reaches the part that moved up.
void Compound::StepCursorsBack(int32_t place, bool inclusive) {
    for (LiveCursor* cursor = cursors; cursor; cursor = cursor->next) {
        if (cursor->list == &components && (cursor->position > place || (inclusive && cursor->position == place))) {
            --cursor->position;
        }
    }
}

void Compound::EraseAt(int32_t i) {
    MakePrivate();
    ForgetParts();
    // Done before the removal, which may give up the last reference and run the part's destructor.
    StepCursorsBack(i, true);
    components.RemoveAt(i);
}

// Without put, the list is left alone and the part is only told and counted, as Copy needs for
// entries it has already placed; the answer of Attach is ignored then. With put, null, a part
// already listed, a cycle and a refusal by Attach all give false.
bool Compound::AddComponent(Component* component, bool put) {
    if (!put) {
        if (component) {
            component->Attach(this);
            ComponentChanged(component, ChangeReason::kAdded);
        }
        return true;
    }
    if (!component || Lists(component)) {
        return false;
    }
    if ((!HasFlags(ComponentFlag::kNode) || !component->HasFlags(ComponentFlag::kNode)) &&
        ClosesCycle(component, this)) {
        Log() << "**ERR** " << "Compound::AddComponent a part cannot go under a part it holds" << EndLine;
        return false;
    }
    MakePrivate();
    // Asked before Append changes the count and perhaps the buffer. A current index then takes the
    // one new part instead of being filled again on each addition to a long list.
    const bool indexed = partIndex && partIndex->buffer == components.GetBuffer() &&
                         partIndex->count == components.Count();
    // Listed before Attach is asked, so the list's reference keeps the part alive and Attach
    // already finds it in place.
    components.Append(Ref<Component>(component));
    if (indexed) {
        partIndex->parts.Add(component, 0);
        partIndex->buffer = components.GetBuffer();
        partIndex->count = components.Count();
    }
    if (component->Attach(this)) {
        ComponentChanged(component, ChangeReason::kAdded);
        return true;
    }
    // Refused: the last entry takes its place.
    const int32_t place = IndexOf(component);
    // Attach may have taken the part out itself; then nothing is left to undo.
    if (place >= 0) {
        MakePrivate();
        ForgetParts();
        const int32_t last = components.Count() - 1;
        // Unless Attach added parts behind it, the refused part is itself the last and is simply
        // cut off.
        if (place != last) {
            components[place] = components[last];
        }
        components.SetCount(last);
        // A cursor on the place stays, since the entry moved there is yet to be seen.
        StepCursorsBack(place, false);
    }
    return false;
}

void Compound::RemoveComponent(Component* component) {
    if (IndexOf(component) < 0) {
        return;
    }
    // Alive until ComponentChanged has returned.
    Ref<Component> held(component);
    component->Detach(this);
    // Searched again, as Detach may have moved the part or taken it out.
    const int32_t place = IndexOf(component);
    if (place >= 0) {
        EraseAt(place);
    }
    // Told after the erasure, so that the flags and radius are gathered without the part.
    ComponentChanged(component, ChangeReason::kRemoved);
}

// An added part can only raise the radius, so it is merged in alone. Any other reason gathers
// everything again, because what a part gave cannot be taken back singly. The result tells whether
// the holder's own flags or radius changed, or that it was itself named as changed.
bool Compound::ComponentChanged(Component* component, int32_t reason) {
    using namespace ComponentFlag;
    const uint32_t before = flags;
    if (reason == ChangeReason::kAdded) {
        if (!component) {
            return false;
        }
        flags |= component->flags & kCollected;
        // A part's shadow bit counts only while the holder has kShadows.
        if (!(flags & kShadows)) {
            flags &= ~kCastsShadows;
        }
        if (component->HasFlags(kHasVolume)) {
            if (component->radius == 0.0f) {
                component->ComputeVolume();
            }
            if (component->radius > radius) {
                radius = component->radius;
                return true;
            }
        }
        return flags != before;
    }
    // Read before UpdateVolume overwrites it.
    const float oldRadius = radius;
    UpdateVolume(component);
    flags &= ~(kSolid | kSensor | kCastsShadows);
    // Without kFollowParts the modifier bit, once set, outlives the part that brought it; with it,
    // the bit goes when the last modifier part does.
    if (flags & kFollowParts) {
        flags &= ~kModifier;
    }
    uint32_t collected = 0;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        collected |= components[i]->flags;
    }
    flags |= collected & kCollected;
    if (!(flags & kShadows)) {
        flags &= ~kCastsShadows;
    }
    // The tolerance keeps rounding in a recomputed radius from counting as a change.
    return flags != before || (reason == ChangeReason::kChanged && component == this) ||
           std::fabs(radius - oldRadius) > 5e-8f;
}

// The part named does not matter: a maximum cannot be lowered from one part alone, so all are gone
// through again.
void Compound::UpdateVolume(Component*) {
    ComputeVolume();
}

// The parts' spheres share the holder's origin, so the largest encloses the rest: radii 1, 4 and 2
// give 4. An empty list gives 0, which also reads as not computed yet.
void Compound::ComputeVolume() {
    radius = 0.0f;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i >= components.Count()) {
            continue;
        }
        Component* part = components[i];
        if (part->radius == 0.0f && part->HasFlags(ComponentFlag::kHasVolume)) {
            part->ComputeVolume();
        }
        if (part->radius > radius) {
            radius = part->radius;
        }
    }
}

bool Compound::ComputeMassProperties(MassProperties& record, Node* node) {
    bool any = false;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i >= components.Count() || !components[i]->HasFlags(ComponentFlag::kSolid)) {
            continue;
        }
        // Fresh for each part, so a part that answers false leaves nothing in the caller's record.
        MassProperties scratch;
        if (components[i]->ComputeMassProperties(scratch, node)) {
            record.Add(scratch);
            any = true;
        }
    }
    return any;
}

// Looks at the direct parts only, and the last one listed wins; FindComponent also searches below
// them.
Component* Compound::GetComponent(const Class* base) const {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (components[i]->IsA(base)) {
            return components[i];
        }
    }
    return nullptr;
}

Component* Compound::FindShape() const {
    return GetComponent(Shape::StaticClass());
}

void Compound::SetProperty(const Property& handle, const void* value) {
    int32_t index = 0;
    if (!handle.ListIndex(componentsInfo, index)) {
        return;
    }
    // A negative index stands for the count. Only a count of 0 acts, by emptying the list; others
    // are passed over, since entries are set by index.
    if (index < 0) {
        int32_t count = 0;
        std::memcpy(&count, value, sizeof(count));
        if (count == 0) {
            ReleaseComponents();
        }
        return;
    }
    Object* given = *static_cast<Object* const*>(value);
    // An object of another class is ignored, while null goes on and means removal.
    if (given && !given->IsA(Component::StaticClass())) {
        return;
    }
    Component* part = static_cast<Component*>(given);
    // An index past the end leaves no gap: with three parts, index 7 appends at place 3.
    if (index >= components.Count()) {
        if (part) {
            AddComponent(part, true);
        }
        return;
    }
    if (!part) {
        RemoveComponent(components[index]);
        return;
    }
    if (components[index].Get() == part) {
        return;
    }
    // The former part stays alive until it has been detached, whatever
    // reference the list gave up.
    Ref<Component> former = components[index];
    const int32_t elsewhere = IndexOf(part);
    // A part already listed moves and is not attached again. In A B C D, setting index 1 to D
    // gives A D C D, and erasing place 3 leaves A D C. The old place is found before the
    // overwrite, while the part is listed only once.
    if (elsewhere >= 0) {
        MakePrivate();
        components[index] = part;
        EraseAt(elsewhere);
        former->Detach(this);
        return;
    }
    former->Detach(this);
    // Detach may have shifted the list, so the index passed in is no longer relied on.
    const int32_t place = IndexOf(former);
    if (place < 0) {
        return;
    }
    EraseAt(place);
    if (AddComponent(part, true)) {
        // From the end back to the former part's place.
        const int32_t added = IndexOf(part);
        // Setting index 1 of A B C to X: erasing B leaves A C, adding gives A C X, and X goes from
        // 2 back to 1, making A X C. A cursor on C then moves from 1 to 2.
        if (added > place) {
            Ref<Component> moved = components[added];
            components.RemoveAt(added);
            // The set of parts and the count end as they were, so the index, which knows no order,
            // still holds.
            components.Insert(place, moved);
            for (LiveCursor* cursor = cursors; cursor; cursor = cursor->next) {
                if (cursor->list == &components && cursor->position >= place && cursor->position < added) {
                    ++cursor->position;
                }
            }
        }
    }
}

Object* Compound::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    Object* made = Component::Copy(map, copyFlags, copy);
    // An object that came back as itself already has its parts.
    if (!made || made == this || components.IsEmpty()) {
        return made;
    }
    Compound* target = static_cast<Compound*>(made);
    const int32_t n = components.Count();
    // Counts the sharable parts at the front; they go into the copy as they are, while the search
    // for parts needing their own copy starts behind them.
    int32_t firstOwn = 0;
    while (firstOwn < n && components[firstOwn]->IsSharable()) {
        ++firstOwn;
    }
    if (firstOwn == n) {
        // With nothing to duplicate, the list is handed over whole and each part is then announced
        // without being put in again.
        target->components = components;
        for (int32_t i = 0; i < n; ++i) {
            target->AddComponent(components[i], false);
        }
        return made;
    }
    target->MakePrivate();
    // Reserve counts in bytes, so the number of parts is multiplied by the size of an entry.
    target->components.Reserve(target->components.Length() + n * static_cast<int32_t>(sizeof(Ref<Component>)));
    for (int32_t i = 0; i < firstOwn; ++i) {
        target->components.Append(components[i]);
        // Naming the class bypasses an override in a derived class; the part is already in the
        // list and is only announced.
        target->Compound::AddComponent(components[i], false);
    }
    for (int32_t i = firstOwn; i < components.Count(); ++i) {
        Component* part = components[i];
        if (!part || part->IsTransient()) {
            continue;
        }
        Object* result = part;
        if (!part->IsSharable()) {
            // A part already copied in this run is taken from the map, so references to one part
            // lead to one copy.
            result = map.Contains(part) ? map.Find(part) : part->Copy(map, copyFlags, nullptr);
        }
        if (result && result->IsA(Component::StaticClass())) {
            target->AddComponent(static_cast<Component*>(result), true);
        }
    }
    return made;
}

intptr_t Compound::GetProperty(const Property& handle, intptr_t* word) {
    int32_t index = 0;
    if (!handle.ListIndex(componentsInfo, index)) {
        return Component::GetProperty(handle, word);
    }
    if (index < 0) {
        return components.Count();
    }
    // Passed as an Object pointer, the type SetProperty reads back. An index past the end gives
    // null.
    return index < components.Count() ? reinterpret_cast<intptr_t>(static_cast<Object*>(components[index].Get())) : 0;
}

void Compound::TransformChanged(Component* source, int32_t kind) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // The part the change came from is not told again. The others get this compound as the
        // source, so a nested holder does not send it back up.
        if (i < components.Count() && components[i].Get() != source) {
            components[i]->TransformChanged(this, kind);
        }
    }
}

bool Compound::Play(Signal key, float speed, Object* recipient) {
    bool started = false;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // Play comes before the result is set and no hit ends the loop, so one key can start
        // several parts.
        if (i < components.Count() && components[i]->Play(key, speed, recipient)) {
            started = true;
        }
    }
    return started;
}

void Compound::Pause(Signal key) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count()) {
            components[i]->Pause(key);
        }
    }
}

void Compound::Stop(Signal key) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count()) {
            components[i]->Stop(key);
        }
    }
}

bool Compound::GetMotion(Signal key, MotionDelta& motion) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // The first part that answers ends the search, so later entries in the list take
        // precedence.
        if (i < components.Count() && components[i]->GetMotion(key, motion)) {
            return true;
        }
    }
    return false;
}

// The compound itself comes first, then each part with all below it, from the last to the first.
Component* Compound::FindComponent(const Class* base) {
    if (!base) {
        return nullptr;
    }
    if (IsA(base)) {
        return this;
    }
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (Component* found = components[i]->FindComponent(base)) {
            return found;
        }
    }
    return nullptr;
}

Component* Compound::FindComponentByName(const String& name) {
    if (GetName().Equals(name)) {
        return this;
    }
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (Component* found = components[i]->FindComponentByName(name)) {
            return found;
        }
    }
    return nullptr;
}

// Adds to what the list already holds, each holder ahead of its parts.
void Compound::FindComponents(const Class* base, Array<Component*>& list) {
    if (base && IsA(base)) {
        list.Append(this);
    }
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        components[i]->FindComponents(base, list);
    }
}

void Compound::SetPhysics(Physics* newPhysics, Physics* former, Node* node) {
    // Nothing is passed on when this compound is the new physics itself or when the physics stays
    // the same.
    if (newPhysics == this || newPhysics == former) {
        return;
    }
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count()) {
            components[i]->SetPhysics(newPhysics, former, node);
        }
    }
}

void Compound::Draw(Renderer& renderer, const Matrix& world) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count()) {
            components[i]->Draw(renderer, world);
        }
    }
}

void Compound::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count()) {
            components[i]->DrawTransformed(renderer, matrix, mode, extra);
        }
    }
}

// Runs at most one completed pass per clock value: at time 500 the first call sets the stamp to
// 500, a second one returns false even if the first modified something, and at 520 the parts run
// again.
bool Compound::RunModifierPass(bool (*modify)(Component& part, Compound& holder)) {
    const int32_t now = EngineClock()->Time;
    if (!HasFlags(ComponentFlag::kModifier) || stamp == now) {
        return false;
    }
    bool modified = false;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count() && components[i]->HasFlags(ComponentFlag::kModifier)) {
            // The call stands before the ||, so every modifier part runs even after one has
            // reported a change.
            modified = modify(*components[i], *this) || modified;
        }
    }
    stamp = now;
    return modified;
}

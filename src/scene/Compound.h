#pragma once

#include <cstdint>

#include "scene/Component.h"

// The record by which a walk over a list that may change during the walk
// keeps its place: the walker links it into the holder's chain, and every
// addition and removal moves the positions of the cursors on that list.
struct LiveCursor {
    int32_t position = 0;
    // The list walked (its address).
    const void* list = nullptr;
    LiveCursor* next = nullptr;
};

// A component that holds components: an ordered list of counted parts, kept
// in step with the holder's collected flags and radius. Most operations pass
// on to the parts, from the last to the first, so a part may remove itself
// (or one already visited) while the holder walks.
//
// The list may be shared copy-on-write between a compound and its copies; it
// is made private before any change.
class Compound : public Component {
public:
    Compound() = default;
    // A copy starts without parts: Copy adds them.
    Compound(const Compound& other) : Component(other) {}
    // Parts are added through AddComponent, never assigned over.
    Compound& operator=(const Compound&) = delete;
    // Detaches and releases the parts.
    ~Compound() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // The copy (made or found through the map) gets the parts: shared when
    // every part is sharable (the list buffer too), otherwise shared up to
    // the first part that is not and copied from there on.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;

    void TransformChanged(Component* source, int32_t kind) override;
    bool Play(Signal key, float speed, Object* recipient) override;
    void Pause(Signal key) override;
    void Stop(Signal key) override;
    bool GetMotion(Signal key, MotionDelta& motion) override;
    Component* FindComponent(const Class* base) override;
    Component* FindComponentByName(const String& name) override;
    void FindComponents(const Class* base, Array<Component*>& list) override;
    void SetPhysics(Physics* newPhysics, Physics* former, Node* node) override;
    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // The largest radius of the parts.
    void ComputeVolume() override;
    // The mass of the solid parts.
    bool ComputeMassProperties(MassProperties& record, Node* node) override;

    // With put, appends the part (refused when present or when its Attach
    // refuses); without, the part is taken to be in the list already.
    virtual bool AddComponent(Component* component, bool put);
    virtual void RemoveComponent(Component* component);
    // Collects the parts' flags and radius; true when the holder's changed.
    virtual bool ComponentChanged(Component* component, int32_t reason);
    // The volume after a change other than an addition: ComputeVolume, unless
    // the holder knows the change leaves the result as it was computed.
    virtual void UpdateVolume(Component* component);

    // The last part of the class (or derived), without recursion, or null.
    Component* GetComponent(const Class* base) const;
    // The last part that is a shape, or null.
    Component* FindShape() const;
    // Detaches every part and releases the list.
    void ReleaseComponents();

    int32_t ComponentCount() const { return components.Count(); }
    Component* GetComponentAt(int32_t i) const { return components[i].Get(); }
    int32_t IndexOf(const Component* component) const;
    const Array<Ref<Component>>& Components() const { return components; }

    // Links a walker's cursor on the component list into the chain, and out.
    void RegisterCursor(LiveCursor& cursor);
    void UnregisterCursor(LiveCursor& cursor);

protected:
    // The modifier pass, at most once per game-time tick: when the holder
    // carries the modifier flag, every modifying part, last to first, is
    // handed to the operation; then the stamp takes the clock's time. True
    // when any part modified the holder.
    bool RunModifierPass(bool (*modify)(Component& part, Compound& holder));
    // Gives the holder its own list buffer when it shares one.
    void MakePrivate();
    // Erases entry i, the later entries moving down; cursors at or after i
    // step back.
    void EraseAt(int32_t i);
    // Cursors on the component list at or after (or, not inclusive, after)
    // the place step back by one.
    void StepCursorsBack(int32_t place, bool inclusive);

    Array<Ref<Component>> components;
    LiveCursor* cursors = nullptr;

private:
    struct PartIndex;
    // Whether the part is in the list; a long list answers from a hashed
    // index of its parts, so adding many parts stays linear.
    bool Lists(const Component* component) const;
    // Drops the index after a change that does not keep it.
    void ForgetParts();
    mutable PartIndex* partIndex = nullptr;
};

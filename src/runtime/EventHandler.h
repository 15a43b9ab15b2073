#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "scene/Component.h"

// A part that turns a chosen message reaching its node into a fired "Out",
// so that a map's data reacts to events by connections alone. It records who
// caused the event ("Source") and, for touching contacts, where ("Position"),
// and can be limited to a number of firings. It never takes the message: the
// node goes on offering it to its other parts.
//
// "Event" is the message's name; it is kept as the message id.
//
// "Source" is counted, except when it is the node that holds the handler
// (the node itself on an update, the subject of its own touches): the node
// would keep itself alive through its own part. That source is cleared when
// the node lets the handler go.
class EventHandler : public Component {
public:
    EventHandler() = default;
    // The event and both counts; no source, no position.
    EventHandler(const EventHandler& other)
        : Component(other),
          MaxInvocations(other.MaxInvocations),
          NumInvocations(other.NumInvocations),
          event(other.event) {}
    ~EventHandler() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "Event" is written and read as a name, "Source" through SetSource.
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // Fires for the chosen message; always 0.
    int32_t Receive(Message* message) override;
    // For the "Update" event, fires once per modifier pass of the node;
    // always false (the node is not changed).
    bool ModifyNode(Node* node) override;
    bool Attach(Compound* owner) override;
    void Detach(Compound* owner) override;

    // Adds one to the count and fires Out, unless the limit is reached
    // (MaxInvocations 0 is no limit).
    void Fire();
    String EventName() const;
    // The id of the name; a name not known yet becomes a new message kind.
    void SetEvent(const String& name);
    int32_t Event() const { return event; }
    Object* GetSource() const { return source; }
    void SetSource(Object* object);

    // Left at zero until the first matching touch.
    Vector Position = ZeroVector;
    int32_t MaxInvocations = 0;
    int32_t NumInvocations = 0;

private:
    // Sets Source and tells its connections.
    void AnnounceSource(Object* object);

    int32_t event = 0;
    Object* source = nullptr;
    bool sourceCounted = false;
    // The compound that holds the handler; not counted.
    Compound* holder = nullptr;
};

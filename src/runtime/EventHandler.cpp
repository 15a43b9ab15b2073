/*
 * Turns one chosen message into a firing of "Out" and publishes the details of the event as
 * properties. Messages come in through Receive and modifier passes through ModifyNode; both
 * announce the source first and end in Fire, which applies the limit. Source, its counted flag and
 * the holder belong together: SetSource decides from the holder whether a reference is taken, and
 * Detach clears a source that was not counted.
 */
#include "runtime/EventHandler.h"

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "persist/ResourceManager.h"
#include "physics/Contact.h"
#include "scene/Message.h"
#include "scene/Node.h"

namespace {

PropertyInfo* eventInfo = nullptr;
PropertyInfo* outInfo = nullptr;
PropertyInfo* sourceInfo = nullptr;
PropertyInfo* positionInfo = nullptr;

// A map's data asks for a library's handlers by the event they wait for
// ("Reactions#Touching"), not by a name of their own.
String LibraryItemName(Object* item) {
    if (item->IsA(EventHandler::StaticClass())) {
        return static_cast<EventHandler*>(item)->EventName();
    }
    return item->GetName();
}

const bool kItemNamerSet = (ResourceManager::SetItemNamer(&LibraryItemName), true);

}  // namespace

Class* EventHandler::StaticClass() {
    ClassOrder::Ensure();
    static Class record("EventHandler", sizeof(EventHandler), Component::StaticClass(),
                        &CreateInstanceOf<EventHandler>, &CopyInstanceOf<EventHandler>);
    if (record.BeginRegistration()) {
        record.SetCategory("Actions");
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        // "Event" and "Source" have no member offset: their reads and writes go through
        // GetProperty and SetProperty, so that the name becomes an id and the reference count is
        // kept.
        eventInfo = new PropertyInfo("Event", T::kString, F::kGetter | F::kSetter | F::kElementwise, 0, &record);
        outInfo = PropertyInfo::DeclareSignal("Out", &record);
        new PropertyInfo("MaxInvocations", T::kInteger, 0, MemberOffset(&EventHandler::MaxInvocations), &record);
        new PropertyInfo("NumInvocations", T::kInteger, 0, MemberOffset(&EventHandler::NumInvocations), &record);
        sourceInfo = new PropertyInfo("Source", T::kObject, F::kGetter | F::kSetter, 0, &record,
                                      Object::StaticClass());
        positionInfo = new PropertyInfo("Position", T::kVector, 0, MemberOffset(&EventHandler::Position), &record);
    }
    return &record;
}

EventHandler::~EventHandler() {
    SetSource(nullptr);
}

void EventHandler::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(eventInfo)) {
        SetEvent(*static_cast<const String*>(value));
    } else if (handle.Is(sourceInfo)) {
        SetSource(*static_cast<Object* const*>(value));
    } else {
        Component::SetProperty(handle, value);
    }
}

intptr_t EventHandler::GetProperty(const Property& handle, intptr_t* word) {
    // The string is written into the caller's String, whose address arrives in the word; "Source"
    // below is instead returned directly as a pointer.
    if (handle.Is(eventInfo)) {
        *reinterpret_cast<String*>(*word) = EventName();
        return *word;
    }
    if (handle.Is(sourceInfo)) {
        return reinterpret_cast<intptr_t>(source);
    }
    return Component::GetProperty(handle, word);
}

bool EventHandler::Attach(Compound* owner) {
    holder = owner;
    return true;
}

void EventHandler::Detach(Compound* owner) {
    if (owner != holder) {
        return;
    }
    // A source that was set before this node became the holder was counted, so it stays here and
    // is released by a later SetSource or the destructor.
    if (source == holder && !sourceCounted) {
        source = nullptr;
    }
    holder = nullptr;
}

// The new object is counted before the former is released, so setting the same source again cannot
// destroy it: a count of 1 goes to 2 and back to 1. The former's own flag decides its release,
// since the holder may have changed since it was set.
void EventHandler::SetSource(Object* object) {
    Object* former = source;
    const bool formerCounted = sourceCounted;
    source = object;
    sourceCounted = object && object != holder;
    if (sourceCounted) {
        object->AddRef();
    }
    if (formerCounted) {
        former->Release();
    }
}

int32_t EventHandler::Receive(Message* message) {
    if (!message || message->id != event) {
        return 0;
    }
    // Whatever Out starts may drop this handler's node, and with it the
    // handler.
    KeepAlive held(this);
    AnnounceSource(message->subject);
    if (event == MessageIds::kTouching) {
        const ContactMessage* touch = dynamic_cast<const ContactMessage*>(message);
        // Only the first contact point is used. Without one, Position keeps its earlier value and
        // Out still fires.
        const ContactPoint* point = touch && touch->contact ? touch->contact->GetPoint(0) : nullptr;
        if (point) {
            Position = point->position;
            Property::ForInfo(this, positionInfo).Propagate(0);
        }
    }
    // Source and Position are announced before this, so whatever Out starts finds the new values.
    // They are announced even when the limit then holds Out back.
    Fire();
    return 0;
}

bool EventHandler::ModifyNode(Node* node) {
    if (event != MessageIds::kUpdate) {
        return false;
    }
    KeepAlive held(this);
    AnnounceSource(node);
    Fire();
    return false;
}

void EventHandler::Fire() {
    if (MaxInvocations != 0 && NumInvocations >= MaxInvocations) {
        return;
    }
    // Counted before Out is invoked, so a firing that leads back here already sees itself counted.
    // With MaxInvocations 2, the calls at counts 0 and 1 fire, and the one at 2 returns.
    ++NumInvocations;
    Property::ForInfo(this, outInfo).Invoke(0);
}

String EventHandler::EventName() const {
    return MessageName(event);
}

void EventHandler::SetEvent(const String& name) {
    event = MessageId(name);
}

void EventHandler::AnnounceSource(Object* object) {
    SetSource(object);
    Property::ForInfo(this, sourceInfo).Propagate(0);
}

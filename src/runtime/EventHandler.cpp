#include "runtime/EventHandler.h"

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "physics/Contact.h"
#include "scene/Message.h"
#include "scene/Node.h"

namespace {

PropertyInfo* eventInfo = nullptr;
PropertyInfo* outInfo = nullptr;
PropertyInfo* sourceInfo = nullptr;
PropertyInfo* positionInfo = nullptr;

bool Is(const Property& handle, const PropertyInfo* info) {
    return handle.info && handle.info->SameAs(info);
}

}  // namespace

Class* EventHandler::StaticClass() {
    ClassOrder::Ensure();
    static Class record("EventHandler", sizeof(EventHandler), Component::StaticClass(),
                        &CreateInstanceOf<EventHandler>, &CopyInstanceOf<EventHandler>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        eventInfo = new PropertyInfo("Event", T::kString, F::kGetter | F::kSetter | F::kElementwise, 0, &record);
        outInfo = PropertyInfo::DeclareSignal("Out", &record);
        new PropertyInfo("MaxInvocations", T::kInteger, 0, MemberOffset(&EventHandler::MaxInvocations), &record);
        new PropertyInfo("NumInvocations", T::kInteger, 0, MemberOffset(&EventHandler::NumInvocations), &record);
        sourceInfo = new PropertyInfo("Source", T::kObject, 0, MemberOffset(&EventHandler::Source), &record,
                                      Object::StaticClass());
        positionInfo = new PropertyInfo("Position", T::kVector, 0, MemberOffset(&EventHandler::Position), &record);
    }
    return &record;
}

void EventHandler::SetProperty(const Property& handle, const void* value) {
    if (Is(handle, eventInfo)) {
        SetEvent(*static_cast<const String*>(value));
        return;
    }
    Component::SetProperty(handle, value);
}

intptr_t EventHandler::GetProperty(const Property& handle, intptr_t* word) {
    if (Is(handle, eventInfo)) {
        *reinterpret_cast<String*>(*word) = EventName();
        return *word;
    }
    return Component::GetProperty(handle, word);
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
        const ContactPoint* point = touch && touch->contact ? touch->contact->GetPoint(0) : nullptr;
        if (point) {
            Position = point->position;
            Property::ForInfo(this, positionInfo).Propagate(0);
        }
    }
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
    ++NumInvocations;
    Property::ForInfo(this, outInfo).Invoke(0);
}

String EventHandler::EventName() const {
    return MessageName(event);
}

void EventHandler::SetEvent(const String& name) {
    event = MessageId(name);
}

void EventHandler::AnnounceSource(Object* source) {
    Source = source;
    Property::ForInfo(this, sourceInfo).Propagate(0);
}

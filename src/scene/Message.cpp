/*
 * Translates between message names and numbers, and delivers a message to its destination. Names
 * are looked up in a fixed table first and then in a list that grows while the program runs, so a
 * run-time name cannot take over a fixed one. An id given out stays valid because list positions
 * do not change. Sending hands the message to the destination's Receive and passes its answer
 * back.
 */
#include "scene/Message.h"

#include "object/ClassOrder.h"
#include "object/Property.h"

namespace {

struct NamedId {
    int32_t id;
    const char* name;
};

// Searched in this order, by name and by id; "INVALID" ends it.
const NamedId kFixedNames[] = {
    {0, "Null"},    {1, "Start"},    {3, "Enter"},    {4, "Exit"},          {5, "Update"},  {6, "Touching"},
    {9, "Above"},   {10, "Below"},   {12, "Pushing"}, {13, "Falling"},      {11, "Jolt"},   {15, "Action"},
    {16, "SpinAndSpeed"}, {17, "Delete"}, {18, "Resize"}, {25, "OperationComplete"}, {255, "INVALID"},
};

// The names given ids at run time: position i has id 26 + i. Only grows.
Array<String>& RunTimeNames() {
    static Array<String> names;
    return names;
}

int32_t SendMethod(const Property& handle, intptr_t) {
    return handle.object ? static_cast<Message*>(handle.object)->Send() : 0;
}

}  // namespace

Class* Message::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Message", sizeof(Message), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetPluralName("Messages");
        new PropertyInfo("Destination", PropertyType::kObject, PropertyFlag::kBackReference | PropertyFlag::kElsewhere,
                         MemberOffset(&Message::destination), &record, Object::StaticClass());
        PropertyInfo::DeclareMethod("Send", 0, &SendMethod, &record);
    }
    return &record;
}

String Message::GetName() const {
    return MessageName(id);
}

void Message::Delivered() {}

int32_t Message::Send() {
    // The receiver may drop what holds the destination.
    Ref<Object> receiver = destination;
    return receiver ? receiver->Receive(this) : 0;
}

void UberMessage::CopyFrom(const UberMessage& other) {
    id = other.id;
    subject = other.subject;
    destination = other.destination;
    std::memcpy(args, other.args, sizeof(args));
}

int32_t MessageId(const String& name) {
    for (const NamedId& entry : kFixedNames) {
        if (name.EqualsTextNoCase(entry.name)) {
            return entry.id;
        }
    }
    // Tested before the list is searched, so an empty name never takes up a position in it.
    if (name.IsEmpty()) {
        return MessageIds::kFirstRunTime;
    }
    Array<String>& names = RunTimeNames();
    for (int32_t i = names.Count() - 1; i >= 0; --i) {
        if (names[i].EqualsNoCase(name)) {
            return MessageIds::kFirstRunTime + i;
        }
    }
    // Append's result is used as the new name's position, so the second name registered gets 26 +
    // 1 = 27.
    return MessageIds::kFirstRunTime + names.Append(name);
}

String MessageName(int32_t id) {
    for (const NamedId& entry : kFixedNames) {
        if (id == entry.id) {
            return String::Wrap(entry.name);
        }
        // Ended events are stored as complements: -4 is ~3 and reads "-Enter".
        if (id == ~entry.id) {
            return String::TextConcat("-", String::Wrap(entry.name));
        }
    }
    const Array<String>& names = RunTimeNames();
    if (id >= MessageIds::kFirstRunTime && id - MessageIds::kFirstRunTime < names.Count()) {
        return names[id - MessageIds::kFirstRunTime];
    }
    // The same mapping for run-time names: -28 is ~27, so it reads "-" and the name at position 1.
    const int32_t ended = ~id;
    if (ended >= MessageIds::kFirstRunTime && ended - MessageIds::kFirstRunTime < names.Count()) {
        return String::TextConcat("-", names[ended - MessageIds::kFirstRunTime]);
    }
    // Fixed ids that have no table entry also end here, such as 8, which reads
    // "UNKNOWN_MESSAGE_8".
    return String::TextConcat("UNKNOWN_MESSAGE_", String::FromDecimal(id));
}

#pragma once

#include <cstdint>
#include <cstring>

#include "core/Ref.h"
#include "core/String.h"
#include "object/Object.h"

// Message ids. 0 to 25 are fixed (sixteen of them named), 255 is "INVALID",
// ids from 26 up are given to names at run time. The complement of an id
// (~id) says that the event of that id ended.
namespace MessageIds {
constexpr int32_t kNull = 0;
constexpr int32_t kStart = 1;
constexpr int32_t kEnter = 3;
constexpr int32_t kExit = 4;
constexpr int32_t kUpdate = 5;
constexpr int32_t kTouching = 6;
constexpr int32_t kSensorEnter = 8;
constexpr int32_t kAbove = 9;
constexpr int32_t kBelow = 10;
constexpr int32_t kJolt = 11;
constexpr int32_t kPushing = 12;
constexpr int32_t kFalling = 13;
constexpr int32_t kAction = 15;
constexpr int32_t kSpinAndSpeed = 16;
constexpr int32_t kDelete = 17;
constexpr int32_t kResize = 18;
constexpr int32_t kShapeShift = 19;
// The world was unloaded: the camera forgets its room.
constexpr int32_t kWorldGone = 20;
// The game's broadcasts: the scene is back after an unload, and textures
// were let go.
constexpr int32_t kReloaded = 21;
constexpr int32_t kUnloaded = 22;
constexpr int32_t kOperationComplete = 25;
constexpr int32_t kFirstRunTime = 26;
constexpr int32_t kInvalid = 255;
}  // namespace MessageIds

// A numbered notice about a subject for a destination. Senders usually build
// one on the stack and hand it to the destination's Receive; the delayed
// queue keeps copies. The destination is held, the subject is not.
class Message : public Object {
public:
    Message() = default;
    Message(int32_t id_, Object* subject_, Object* destination_)
        : id(id_), subject(subject_), destination(destination_) {}
    Message(const Message& other) : Object(other), id(other.id), subject(other.subject), destination(other.destination) {}
    ~Message() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // The name of the id.
    String GetName() const override;
    // Told after the message was handed over; nothing by default.
    virtual void Delivered();

    // Delivers at once: the destination's Receive answer, or 0 without one.
    int32_t Send();

    int32_t id = MessageIds::kNull;
    Object* subject = nullptr;
    Ref<Object> destination;
};

// A message with four argument words, each read as an integer or a float as
// sender and receiver agree (a size factor, a change-flags word, a time). The
// form in which messages are queued with a delay.
class UberMessage : public Message {
public:
    UberMessage() = default;
    UberMessage(int32_t id_, Object* subject_, Object* destination_) : Message(id_, subject_, destination_) {}
    UberMessage(const UberMessage& other) : Message(other) { std::memcpy(args, other.args, sizeof(args)); }

    int32_t GetInt(int32_t i) const { return args[i]; }
    float GetReal(int32_t i) const {
        float value = 0.0f;
        std::memcpy(&value, &args[i], sizeof(value));
        return value;
    }
    void SetInt(int32_t i, int32_t value) { args[i] = value; }
    void SetReal(int32_t i, float value) { std::memcpy(&args[i], &value, sizeof(value)); }
    // Copies the id, subject, destination and arguments of another message.
    void CopyFrom(const UberMessage& other);

    int32_t args[4] = {0, 0, 0, 0};
};

// The id of a name (case ignored), registering a name not known yet. The
// empty name gives 26 and registers nothing.
int32_t MessageId(const String& name);
// The text of an id: a fixed or registered name, "-" and the name for a
// complement, else "UNKNOWN_MESSAGE_" and the number.
String MessageName(int32_t id);

#pragma once

#include <cstdint>

#include "scene/Node.h"

class Contact;

// Kicks whatever touches it away along the contact's normal at the speed
// "Power", and plays "Activate" at every hit. It keeps kicking every update
// while the contact lasts, so a body resting on it is thrown off again and
// again.
class Bumper : public Node {
public:
    Bumper() = default;
    Bumper(const Bumper& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // A contact that begins restarts "Activate", asks the contact to report
    // to the bumper every update, and kicks; each report kicks again. Every
    // other message, Delete and Resize too, is dropped with 0.
    int32_t Receive(Message* message) override;

    float power = 10.0f;

private:
    // Kicks the subject of the contact's message; nothing for a subject
    // that is no node, a contact without points or a body-less node.
    void Push(Message* message, const Contact* contact) const;
};

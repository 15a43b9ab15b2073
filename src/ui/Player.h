#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "object/Object.h"
#include "scene/Node.h"

class InputDevice;
class Player;
class PlayerControl;

// The current game as players see it: its player list and the notices of
// control. The runtime installs it; without it there is no game.
class PlayerHost {
public:
    // The current game's "Players", or null without a current game.
    virtual const Array<Ref<Player>>* Players() = 0;
    virtual void OnControlGained(Node* node, Player* player) = 0;
    virtual void OnControlLost(Node* node, Player* player) = 0;

    static PlayerHost* Current();
    static void SetCurrent(PlayerHost* host);

protected:
    ~PlayerHost() = default;
};

// One player: its input devices, the control scheme that turns their input
// into control, and whether it is enabled; the kinds below hold what it
// controls. An unnamed player takes the first free name of 1up, 2up, ...
class Player : public Object {
public:
    // Named (uniquely when unnamed), holding every device of the System,
    // disabled, without a scheme.
    explicit Player(const String& name = String());
    // Shares the name, the devices, the scheme and what it controls.
    Player(const Player& other) = default;
    // An enabled player's scheme lets it go first.
    ~Player() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return Name; }
    // "ControlScheme" takes a scheme, or null for anything else.
    void SetProperty(const Property& handle, const void* value) override;

    // Appended without a check for repeats; an enabled player's scheme takes
    // it in a new layer.
    virtual void AddDevice(InputDevice* device);
    // An enabled player's scheme leaves it; its first entry goes, the last
    // entry taking its place.
    virtual void RemoveDevice(InputDevice* device);
    virtual void Enable();
    virtual void Disable();
    // Swaps schemes; an enabled player leaves the old one and joins the new.
    virtual void SetControlScheme(Object* scheme);
    virtual Array<Ref<Node>> ControlledObjects() const = 0;

    bool IsEnabled() const { return enabled; }
    const Array<InputDevice*>& Devices() const { return devices; }
    Object* ControlScheme() const { return controlScheme.Get(); }

    String Name;

protected:
    // The scheme's control part, or null.
    PlayerControl* Control() const;
    // The current game's notices, when there is a game.
    void TellControlGained(Node* node);
    void TellControlLost(Node* node);

private:
    void MakeUniqueName();

    // Not counted: the platform owns its devices.
    Array<InputDevice*> devices;
    Ref<Object> controlScheme;
    bool enabled = false;
};

// A player that controls one character node.
class SingleCharacterPlayer : public Player {
public:
    explicit SingleCharacterPlayer(const String& name = String()) : Player(name) {}
    SingleCharacterPlayer(const SingleCharacterPlayer& other) = default;
    // Tells the game it lost its character.
    ~SingleCharacterPlayer() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "Character" takes a node; anything else clears the character.
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    // The same node does nothing; another one loses the old character first.
    void SetCharacter(Node* node);
    Node* Character() const { return character.Get(); }
    Array<Ref<Node>> ControlledObjects() const override;

private:
    Ref<Node> character;
};

// A player that controls a list of character nodes, without repeats.
class MultiCharacterPlayer : public Player {
public:
    explicit MultiCharacterPlayer(const String& name = String()) : Player(name) {}
    MultiCharacterPlayer(const MultiCharacterPlayer& other) = default;
    // Tells the game it lost each character, the last first.
    ~MultiCharacterPlayer() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Writing any element of "Character" adds a node; other values are
    // ignored.
    void SetProperty(const Property& handle, const void* value) override;
    // "Character" reads as the count, its elements as the characters (null
    // past the end).
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    void AddCharacter(Node* node);
    // The last entry takes the removed one's place.
    void RemoveCharacter(Node* node);
    // The list itself, shared.
    Array<Ref<Node>> ControlledObjects() const override { return characters; }

private:
    Array<Ref<Node>> characters;
};

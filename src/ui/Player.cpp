/*
 * Ties input devices, a control scheme and the controlled characters together for each player. The
 * scheme is reached through its PlayerControl, which may be absent. Device changes are passed on
 * to it while the player is enabled, and Enable and Disable join and leave it. The derived players
 * hold the characters and report each gain or loss to the scheme or to the installed PlayerHost.
 * Properties are matched against the records that the StaticClass methods fill in, so registration
 * has to come before property access.
 */
#include "ui/Player.h"

#include <string>

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "ui/InputDevice.h"
#include "ui/InputServices.h"
#include "ui/PlayerControl.h"

namespace {

// A plain pointer that is not owned here; null means there is no game, and then the notices are
// dropped.
PlayerHost* host = nullptr;
PropertyInfo* schemeInfo = nullptr;
PropertyInfo* characterInfo = nullptr;
PropertyInfo* charactersInfo = nullptr;

// The scheme class is the runtime's: it is looked up by name, when it has
// registered, so that files name it; any object is checked when written.
Class* SchemeClass() {
    Class* found = Class::Find(String::Wrap("ControlScheme"), true);
    return found ? found : Object::StaticClass();
}

// Without a game or a player list no name counts as taken, so an unnamed player becomes 1up.
bool NameTaken(const String& name) {
    const Array<Ref<Player>>* players = host ? host->Players() : nullptr;
    if (!players) {
        return false;
    }
    for (int32_t i = players->Count() - 1; i >= 0; --i) {
        const Player* player = (*players)[i].Get();
        if (player && player->Name.Equals(name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

PlayerHost* PlayerHost::Current() {
    return host;
}

void PlayerHost::SetCurrent(PlayerHost* given) {
    host = given;
}

Player::Player(const String& name) : Name(name) {
    MakeUniqueName();
    // Appended one by one: the player keeps a list of its own.
    const Array<InputDevice*>& all = SystemDevices();
    for (int32_t i = 0; i < all.Count(); ++i) {
        devices.Append(all[i]);
    }
}

Player::~Player() {
    // The derived destructors have already run, so the characters are given up before the scheme
    // is told. After Disable there is nothing left to leave.
    if (enabled) {
        if (PlayerControl* control = Control()) {
            control->RemovePlayer(this);
        }
    }
}

Class* Player::StaticClass() {
    ClassOrder::Ensure();
    // No create or copy function is given, because ControlledObjects is pure virtual and a bare
    // Player cannot be built.
    static Class record("Player", sizeof(Player), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        new PropertyInfo("Name", PropertyType::kString, 0, MemberOffset(&Player::Name), &record);
        schemeInfo = new PropertyInfo("ControlScheme", PropertyType::kObject, PropertyFlag::kSetter,
                                      MemberOffset(&Player::controlScheme), &record, SchemeClass());
    }
    return &record;
}

void Player::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(schemeInfo)) {
        Object* given = *static_cast<Object* const*>(value);
        // An object without a PlayerControl becomes null, so writing one removes the present
        // scheme instead of keeping it.
        SetControlScheme(PlayerControl::Of(given) ? given : nullptr);
        return;
    }
    Object::SetProperty(handle, value);
}

void Player::MakeUniqueName() {
    if (!Name.IsEmpty()) {
        return;
    }
    // Takes the lowest free number: with 1up and 3up in the list the result is 2up.
    for (int32_t n = 1;; ++n) {
        const String candidate = String::Copy((std::to_string(n) + "up").c_str());
        if (!NameTaken(candidate)) {
            Name = candidate;
            return;
        }
    }
}

PlayerControl* Player::Control() const {
    return PlayerControl::Of(controlScheme.Get());
}

void Player::AddDevice(InputDevice* device) {
    devices.Append(device);
    if (enabled) {
        if (PlayerControl* control = Control()) {
            control->Attach(device, kNewLayer);
        }
    }
}

void Player::RemoveDevice(InputDevice* device) {
    // The scheme is told before the list is searched, so Detach is called even for a device the
    // list does not hold.
    if (enabled) {
        if (PlayerControl* control = Control()) {
            control->Detach(device, kRequest);
        }
    }
    const int32_t at = devices.Find(device);
    if (at < 0) {
        return;
    }
    const int32_t last = devices.Count() - 1;
    // Fills the gap with the last entry, so the order can change: removing A from A, B, C leaves
    // C, B. A device added twice keeps its other entry.
    devices[at] = devices[last];
    devices.RemoveAt(last);
    if (devices.IsEmpty()) {
        devices.Clear();
    }
}

void Player::Enable() {
    if (enabled) {
        return;
    }
    if (PlayerControl* control = Control()) {
        control->AddPlayer(this);
    }
    // Set after the scheme has been told, so IsEnabled still answers false during AddPlayer.
    // Disable mirrors this and answers true during RemovePlayer.
    enabled = true;
}

void Player::Disable() {
    if (!enabled) {
        return;
    }
    if (PlayerControl* control = Control()) {
        control->RemovePlayer(this);
    }
    enabled = false;
}

void Player::SetControlScheme(Object* scheme) {
    // Remembered because Disable clears the flag. Disable must run while the old scheme is still
    // stored, and Enable after the new one is, since both look it up through Control. A disabled
    // player just stores the scheme.
    const bool wasEnabled = enabled;
    if (wasEnabled) {
        Disable();
    }
    controlScheme = scheme;
    if (wasEnabled) {
        Enable();
    }
}

void Player::TellControlGained(Node* node) {
    if (host) {
        host->OnControlGained(node, this);
    }
}

void Player::TellControlLost(Node* node) {
    if (host) {
        host->OnControlLost(node, this);
    }
}

// The notice goes out while the character is still held, so the node is alive and Character still
// returns it.
SingleCharacterPlayer::~SingleCharacterPlayer() {
    if (character) {
        TellControlLost(character.Get());
        character = nullptr;
    }
}

Class* SingleCharacterPlayer::StaticClass() {
    ClassOrder::Ensure();
    static Class record("SingleCharacterPlayer", sizeof(SingleCharacterPlayer), Player::StaticClass(),
                        &CreateInstanceOf<SingleCharacterPlayer>, &CopyInstanceOf<SingleCharacterPlayer>);
    if (record.BeginRegistration()) {
        // The offset of 0 names no field: reads and writes are answered by the overrides below.
        characterInfo = new PropertyInfo("Character", PropertyType::kObject,
                                         PropertyFlag::kElsewhere | PropertyFlag::kSetter, 0, &record,
                                         Node::StaticClass());
    }
    return &record;
}

void SingleCharacterPlayer::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(characterInfo)) {
        SetCharacter(ObjectCast<Node>(*static_cast<Object* const*>(value)));
        return;
    }
    Player::SetProperty(handle, value);
}

intptr_t SingleCharacterPlayer::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(characterInfo)) {
        // Converted to Object first, so the word holds an Object pointer whatever the node's
        // layout is.
        return reinterpret_cast<intptr_t>(static_cast<Object*>(character.Get()));
    }
    return Player::GetProperty(handle, word);
}

void SingleCharacterPlayer::SetCharacter(Node* node) {
    if (character) {
        if (character.Get() == node) {
            return;
        }
        // A second reference keeps the node alive through the notice, even if the host's handler
        // changes the character.
        const Ref<Node> old = character;
        TellControlLost(old.Get());
        character = nullptr;
    }
    if (!node) {
        return;
    }
    character = node;
    // The scheme hears of the new character before the host does. Replacing A with B gives: A
    // lost, PlayerAdded, B gained. Clearing gives the loss alone.
    if (PlayerControl* control = Control()) {
        control->PlayerAdded(this);
    }
    TellControlGained(node);
}

Array<Ref<Node>> SingleCharacterPlayer::ControlledObjects() const {
    Array<Ref<Node>> objects;
    if (character) {
        objects.Append(character);
    }
    return objects;
}

MultiCharacterPlayer::~MultiCharacterPlayer() {
    // Without a game and its player list the characters are released with no notice.
    if (host && host->Players()) {
        for (int32_t i = characters.Count() - 1; i >= 0; --i) {
            TellControlLost(characters[i].Get());
        }
    }
    characters.Clear();
}

Class* MultiCharacterPlayer::StaticClass() {
    ClassOrder::Ensure();
    static Class record("MultiCharacterPlayer", sizeof(MultiCharacterPlayer), Player::StaticClass(),
                        &CreateInstanceOf<MultiCharacterPlayer>, &CopyInstanceOf<MultiCharacterPlayer>);
    if (record.BeginRegistration()) {
        namespace F = PropertyFlag;
        charactersInfo = new PropertyInfo("Character", PropertyType::kObjectList,
                                          F::kElsewhere | F::kElementwise | F::kSetter | F::kGetter, 0, &record,
                                          Node::StaticClass());
    }
    return &record;
}

void MultiCharacterPlayer::SetProperty(const Property& handle, const void* value) {
    // Element handles are checked apart from the list's own handle: an element write adds whatever
    // its index, and a value that is not a node becomes null, which AddCharacter ignores.
    if (handle.Is(charactersInfo->Element())) {
        AddCharacter(ObjectCast<Node>(*static_cast<Object* const*>(value)));
        return;
    }
    // A write to the whole list stops here and does not reach the base class.
    if (handle.Is(charactersInfo)) {
        return;
    }
    Player::SetProperty(handle, value);
}

intptr_t MultiCharacterPlayer::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(charactersInfo->Element())) {
        const int32_t i = handle.ElementIndex();
        // An index below 0 or past the end reads as 0, the null object.
        return i >= 0 && i < characters.Count() ? reinterpret_cast<intptr_t>(static_cast<Object*>(characters[i].Get()))
                                                : 0;
    }
    if (handle.Is(charactersInfo)) {
        return characters.Count();
    }
    return Player::GetProperty(handle, word);
}

void MultiCharacterPlayer::AddCharacter(Node* node) {
    if (!node) {
        return;
    }
    for (int32_t i = 0; i < characters.Count(); ++i) {
        if (characters[i].Get() == node) {
            return;
        }
    }
    // Appended first, so ControlledObjects already includes the node when the scheme and then the
    // host are told.
    characters.Append(Ref<Node>(node));
    if (PlayerControl* control = Control()) {
        control->PlayerAdded(this);
    }
    TellControlGained(node);
}

// A node that is not in the list leaves only the log line: neither scheme nor host is told.
void MultiCharacterPlayer::RemoveCharacter(Node* node) {
    Log() << "--DBG-- " << "Removing Character " << static_cast<const void*>(node) << " from player " << Name
          << EndLine;
    for (int32_t i = 0; i < characters.Count(); ++i) {
        if (characters[i].Get() != node) {
            continue;
        }
        // Keeps the node alive once its list entry is overwritten, until the host has been told.
        const Ref<Node> held = characters[i];
        const int32_t last = characters.Count() - 1;
        characters[i] = characters[last];
        characters.RemoveAt(last);
        if (characters.IsEmpty()) {
            characters.Clear();
        }
        // PlayerAdded serves for removals too. It comes after the list has shrunk, so
        // ControlledObjects no longer includes the node.
        if (PlayerControl* control = Control()) {
            control->PlayerAdded(this);
        }
        TellControlLost(node);
        // AddCharacter admits no repeats, so the first match is enough.
        return;
    }
}

/*
 * Checks how players get their names, characters, input devices and control schemes, mostly by
 * comparing an ordered record of calls with an expected list. TestScheme writes what it is told
 * into a journal, and TestHost stands in for the current game and notes when control of a node is
 * gained or lost. Both are reached through process-wide hooks, which the fixture installs before
 * each test and restores afterwards. The order of entries is part of what is checked.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "object/Property.h"
#include "ui/InputTesting.h"
#include "ui/Joystick.h"
#include "ui/Mouse.h"
#include "ui/Player.h"
#include "ui/PlayerControl.h"

namespace {

// Points at the running test's journal and is null otherwise, so a scheme used outside a test
// writes to no dead vector.
std::vector<std::string>* schemeJournal = nullptr;

// A scheme that notes what it is told; known to the players' cast while it
// lives.
class TestScheme : public Object, public PlayerControl {
public:
    // Registering in the constructor and leaving in the destructor keeps the list free of dead
    // schemes, so Cast() can compare addresses without touching the object it is given.
    TestScheme() { Live().push_back(this); }
    ~TestScheme() override { Live().erase(std::find(Live().begin(), Live().end(), this)); }

    void AddPlayer(Player* player) override {
        // Noted before the base does its work, so this entry comes ahead of any that the work
        // leads to, such as PlayerAdded.
        Note("AddPlayer " + std::string(player->Name.Text()));
        PlayerControl::AddPlayer(player);
    }
    void RemovePlayer(Player* player) override {
        Note("RemovePlayer " + std::string(player->Name.Text()));
        PlayerControl::RemovePlayer(player);
    }
    void PlayerAdded(Player* player) override { Note("PlayerAdded " + std::string(player->Name.Text())); }
    void UpdateJoystick(Joystick* joystick) override {
        Note(std::string("UpdateJoystick ") + joystick->Name.Text());
    }

    static PlayerControl* Cast(Object* object) {
        for (TestScheme* scheme : Live()) {
            // The comparison is made on the Object base. PlayerControl is a second base at another
            // address, so returning the scheme itself lets the compiler adjust the pointer, which
            // a raw cast from Object would not do.
            if (static_cast<Object*>(scheme) == object) {
                return scheme;
            }
        }
        return nullptr;
    }

private:
    static std::vector<TestScheme*>& Live() {
        // A local static is built at first use, so the list exists however early a scheme is made.
        static std::vector<TestScheme*> live;
        return live;
    }
    void Note(const std::string& what) {
        if (schemeJournal) {
            schemeJournal->push_back(what);
        }
    }
};

// The current game: its players and the notices of control.
class TestHost : public PlayerHost {
public:
    // Null means there is no game at all, which is a different case from a game with no players.
    const Array<Ref<Player>>* Players() override { return withGame ? &players : nullptr; }
    void OnControlGained(Node* node, Player*) override { told.push_back("Gained " + NameOf(node)); }
    void OnControlLost(Node* node, Player*) override { told.push_back("Lost " + NameOf(node)); }

    // Takes null as well, so a notice without a node shows up in the list instead of crashing the
    // test.
    std::string NameOf(Node* node) const { return node ? node->GetName().Text() : "null"; }

    bool withGame = true;
    Array<Ref<Player>> players;
    std::vector<std::string> told;
};

class Players : public ::testing::Test {
protected:
    void SetUp() override {
        formerHost = PlayerHost::Current();
        // The host has to be current before a player is made, because an unnamed player looks
        // through the host's players in its constructor.
        PlayerHost::SetCurrent(&host);
        // Installing a cast returns the former one, which TearDown() puts back.
        formerCast = PlayerControl::SetSchemeOf(&TestScheme::Cast);
        schemeJournal = &journal;
        formerPointer = CurrentPointerDevice();
    }
    void TearDown() override {
        // Players are released first, while the host is still current, since a dying player
        // reports the characters it loses. The host is a member of the fixture and must be
        // replaced before the fixture goes.
        host.players.Clear();
        CurrentPointerDevice() = formerPointer;
        schemeJournal = nullptr;
        PlayerControl::SetSchemeOf(formerCast);
        PlayerHost::SetCurrent(formerHost);
    }

    Ref<Node> MakeNode(const char* name) {
        Ref<Node> node = new Node();
        node->SetName(String::Wrap(name));
        return node;
    }

    TestHost host;
    PlayerHost* formerHost = nullptr;
    PlayerControl::SchemeOf formerCast = nullptr;
    Mouse* formerPointer = nullptr;
    std::vector<std::string> journal;
};

}  // namespace

TEST_F(Players, UnnamedPlayersTakeTheFirstFreeNumber) {
    Ref<Player> first = new SingleCharacterPlayer();
    // The list decides which numbers are taken, so the first player must be in it before the
    // second is made.
    host.players.Append(first);
    Ref<Player> second = new MultiCharacterPlayer();
    EXPECT_STREQ(first->Name.Text(), "1up");
    EXPECT_STREQ(second->Name.Text(), "2up");
    EXPECT_STREQ(second->GetName().Text(), "2up");

    host.players.Clear();
    host.players.Append(second);
    // The list now holds just 2up, and the new player takes 1up: the lowest gap is filled, not the
    // count plus one.
    EXPECT_STREQ(Ref<Player>(new SingleCharacterPlayer())->Name.Text(), "1up");
    // A named player keeps its name, taken or not; without a game 1up is free.
    EXPECT_STREQ(Ref<Player>(new SingleCharacterPlayer(String::Wrap("2up")))->Name.Text(), "2up");
    host.withGame = false;
    EXPECT_STREQ(Ref<Player>(new SingleCharacterPlayer())->Name.Text(), "1up");
}

TEST_F(Players, ASingleCharacterTellsTheGameOfEveryChange) {
    Ref<Node> ball = MakeNode("Ball");
    Ref<Node> other = MakeNode("Other");
    {
        Ref<SingleCharacterPlayer> player = new SingleCharacterPlayer();
        player->SetCharacter(ball);
        // Setting the same character again gives no notice, so the list below goes straight from
        // "Gained Ball" to "Lost Ball".
        player->SetCharacter(ball);
        player->SetCharacter(other);
        EXPECT_EQ(player->ControlledObjects().Count(), 1);
        EXPECT_EQ(player->ControlledObjects()[0].Get(), other.Get());
        // Anything but a node clears it.
        const Property character = Property::ForObject(player).Find(String::Wrap("Character"));
        character.SetObject(ball);
        EXPECT_EQ(player->Character(), ball.Get());
        Ref<Object> notNode = new Object();
        // SetProperty() takes the address of the value, here a Ref to an object that is not a
        // node. It clears the character, and the host hears "Lost Ball" with no gain after it.
        player->SetProperty(character, &notNode);
        EXPECT_EQ(player->Character(), nullptr);
        EXPECT_EQ(player->ControlledObjects().Count(), 0);
        player->SetCharacter(other);
    }
    EXPECT_EQ(host.told, (std::vector<std::string>{"Gained Ball", "Lost Ball", "Gained Other", "Lost Other",
                                                   "Gained Ball", "Lost Ball", "Gained Other", "Lost Other"}));
}

TEST_F(Players, AMultiCharacterListKeepsOneEntryPerNode) {
    Ref<Node> one = MakeNode("One");
    Ref<Node> two = MakeNode("Two");
    Ref<MultiCharacterPlayer> player = new MultiCharacterPlayer();
    const Property characters = Property::ForObject(player).Find(String::Wrap("Character"));
    // Writing to a child adds the node whatever the index. One goes in first, the write at 7 finds
    // it already there, and the second write at 0 appends Two instead of replacing One.
    characters.Child(0).SetObject(one);
    characters.Child(7).SetObject(one);
    characters.Child(0).SetObject(two);
    EXPECT_EQ(characters.Count(), 2);
    EXPECT_EQ(characters.Child(1).GetObject(), two.Get());
    // Reading past the end gives null rather than failing.
    EXPECT_EQ(characters.Child(5).GetObject(), nullptr);
    EXPECT_EQ(host.told, (std::vector<std::string>{"Gained One", "Gained Two"}));
    player->RemoveCharacter(one);
    // Removing a node that is no longer in the list changes nothing.
    player->RemoveCharacter(one);
    EXPECT_EQ(player->ControlledObjects().Count(), 1);
    host.told.clear();
    // Dropping the last reference destroys the player, which reports the loss of the one node it
    // still has.
    player = nullptr;
    EXPECT_EQ(host.told, std::vector<std::string>{"Lost Two"});
}

TEST_F(Players, RemovingADeviceMovesTheLastIntoItsPlace) {
    TestInputServices services;
    InputDevice first;
    InputDevice second;
    InputDevice third;
    // The devices are added before the player is made, which takes over those present at that time
    // into a list of its own.
    services.AddDevice(&first);
    services.AddDevice(&second);
    services.AddDevice(&third);
    Ref<Player> player = new SingleCharacterPlayer();
    ASSERT_EQ(player->Devices().Count(), 3);
    player->RemoveDevice(&first);
    ASSERT_EQ(player->Devices().Count(), 2);
    // The last entry fills the gap: [first, second, third] becomes [third, second]. The order is
    // not kept, so an index does not stay valid across a removal.
    EXPECT_EQ(player->Devices()[0], &third);
    EXPECT_EQ(player->Devices()[1], &second);
    // The System's list is left alone.
    EXPECT_EQ(services.devices.Count(), 3);
    // The device is already gone, and asking again must not take out another one.
    player->RemoveDevice(&first);
    EXPECT_EQ(player->Devices().Count(), 2);
}

TEST_F(Players, OnlyAnEnabledPlayerMovesBetweenSchemes) {
    Ref<TestScheme> a = new TestScheme();
    Ref<TestScheme> b = new TestScheme();
    Ref<Player> player = new SingleCharacterPlayer();
    // While the player is disabled a scheme is just remembered, and neither scheme hears of it.
    player->SetControlScheme(a);
    player->SetControlScheme(b);
    EXPECT_TRUE(journal.empty());
    player->Enable();
    // A second Enable() does nothing, or the journal would hold another AddPlayer.
    player->Enable();
    const Property scheme = Property::ForObject(player).Find(String::Wrap("ControlScheme"));
    // On an enabled player the old scheme loses the player before the new one gets it:
    // RemovePlayer from b, then AddPlayer and PlayerAdded for a.
    scheme.SetObject(a);
    EXPECT_EQ(player->ControlScheme(), static_cast<Object*>(a.Get()));
    Ref<Object> notScheme = new Object();
    // An object that the installed cast does not know counts as no scheme, so a loses the player.
    scheme.SetObject(notScheme);
    EXPECT_EQ(player->ControlScheme(), nullptr);
    // No scheme is left to tell, so this adds no entry; the last RemovePlayer comes from the step
    // above.
    player->Disable();
    EXPECT_EQ(journal, (std::vector<std::string>{"AddPlayer 1up", "PlayerAdded 1up", "RemovePlayer 1up",
                                                 "AddPlayer 1up", "PlayerAdded 1up", "RemovePlayer 1up"}));
}

TEST_F(Players, AnEnabledSchemeTakesEachDeviceInANewLayerAndGivesThemBack) {
    TestInputServices services;
    InputDevice pad{String::Wrap("Pad")};
    InputDevice keys{String::Wrap("Keys")};
    services.AddDevice(&pad);
    services.AddDevice(&keys);
    std::vector<std::string> below;
    NotingHandler system("system", below);
    // Attached before the player is enabled, so that it lies underneath and can notice being
    // covered.
    system.AttachToAll(kNewLayer);
    Ref<TestScheme> scheme = new TestScheme();
    Ref<Player> player = new SingleCharacterPlayer();
    player->SetControlScheme(scheme);
    player->Enable();
    EXPECT_EQ(journal, (std::vector<std::string>{"AddPlayer 1up", "PlayerAdded 1up"}));
    EXPECT_EQ(below, (std::vector<std::string>{"system:Covered", "system:Covered"}));
    for (const InputDevice* device : {&pad, &keys}) {
        // The system's single entry has become three, with the scheme last at index 2. Disabling
        // must take back both added entries, which leaves 1.
        EXPECT_EQ(device->EntryCount(), 3);
        EXPECT_EQ(device->Entry(2), static_cast<InputHandler*>(scheme.Get()));
    }
    below.clear();
    player->Disable();
    EXPECT_EQ(below, (std::vector<std::string>{"system:Uncovered", "system:Uncovered"}));
    EXPECT_EQ(pad.EntryCount(), 1);
    EXPECT_EQ(keys.EntryCount(), 1);
}

TEST_F(Players, ASchemeOnAMouseMakesThePointerRelativeAndHearsTheKeyboardAsAJoystick) {
    Mouse pointer;
    Mouse other;
    CurrentPointerDevice() = &pointer;
    TestScheme scheme;
    // The scheme is attached to one mouse while another is the current pointer, and it is the
    // current one that turns relative.
    scheme.Attach(&other, kNewLayer);
    EXPECT_TRUE(pointer.flags & Mouse::kRelative);
    EXPECT_FALSE(other.flags & Mouse::kRelative);

    Keyboard keyboard{String::Wrap("Keys")};
    scheme.Attach(&keyboard, kNewLayer);
    // Attaching left the journal empty; the poll is what brings the keyboard to the scheme as a
    // joystick update.
    keyboard.Poll();
    EXPECT_EQ(journal, std::vector<std::string>{"UpdateJoystick Keys"});
}

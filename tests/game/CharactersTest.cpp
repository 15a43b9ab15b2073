/*
 * Drives the game from written resource files to its list of characters, and from there to the
 * choice of the current one. WriteCharacters or WriteObjects puts the resources in place,
 * FindCharacters then builds the characters and the tee, and SetCharacter moves the role of
 * current character between them. FindCharacters has to come before a test reads the list, the tee
 * or a character. Many checks use list positions, and since the last item collected stands first,
 * a library written as Ada, Bo, Cy is listed as Cy, Bo, Ada.
 */
#include <string>
#include <vector>

#include "TumblequinceTesting.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "scene/Physics.h"

namespace {

// The names come in list order, so comparing the result also checks the order. A null text becomes
// "", because a std::string must not be built from a null pointer.
std::vector<std::string> CharacterNames(const Tumblequince* game) {
    std::vector<std::string> names;
    for (const Ref<WobbleTot>& character : game->Characters()) {
        names.push_back(character->OwnName().Text() ? character->OwnName().Text() : "");
    }
    return names;
}

}  // namespace

using CharactersTest = TumblequinceTest;

TEST_F(CharactersTest, EveryLoadedQuinceNodeBecomesACharacterTheLastCollectedFirst) {
    // The "Quince" library's items all carry its name; in another library
    // only an item whose own name holds "Quince", in that case, counts.
    WriteCharacters({"Ada", "Bo"}, {"BigQuince", "quincey", "Plain"});
    game->FindCharacters();
    const std::vector<std::string> expected = {"Bo", "Ada", "BigQuince"};
    EXPECT_EQ(CharacterNames(game), expected);
    // The first character in the list starts as the current one, here Bo.
    EXPECT_EQ(game->Character(), game->Characters()[0].Get());
    for (const Ref<WobbleTot>& character : game->Characters()) {
        EXPECT_EQ(character->game, game.Get());
        EXPECT_EQ(character->owner, character.Get());
        ASSERT_NE(character->OwnBody(), nullptr);
        EXPECT_EQ(character->bodies.Count(), 1);
        EXPECT_TRUE(character->OwnBody()->HasPhysicsFlags(PhysicsFlag::kLockZ));
        EXPECT_TRUE(std::isinf(character->spinOverride));
        EXPECT_TRUE(character->contacts.IsEmpty());
    }
    ASSERT_NE(game->GetTee(), nullptr);
    EXPECT_EQ(game->GetTee()->State(), Tee::kEmpty);
    EXPECT_EQ(game->GetTee()->game, game.Get());
}

// Neither name holds "Quince" with its capital, so nothing is collected and the fallback applies:
// one unnamed character that still has its body, and a tee as usual.
TEST_F(CharactersTest, WithoutQuinceResourcesThereIsOneCharacterWithoutANode) {
    WriteCharacters({}, {"quince", "Other"});
    game->FindCharacters();
    ASSERT_EQ(game->Characters().Count(), 1);
    EXPECT_TRUE(game->Character()->OwnName().IsEmpty());
    EXPECT_EQ(game->Character()->bodies.Count(), 1);
    EXPECT_NE(game->GetTee(), nullptr);
}

TEST_F(CharactersTest, TheTeeTakesTheCharacterCountsTheShotAndEmpties) {
    WriteCharacters({"Ada"});
    game->FindCharacters();
    Tee* tee = game->GetTee();
    WobbleTot* character = game->Character();
    tee->Load(character);
    EXPECT_EQ(tee->State(), Tee::kLoaded);
    // Read again after the second Load, this number shows that loading a loaded tee does not count
    // another shot.
    EXPECT_EQ(game->CurrentRun().shot, 2);
    // Loaded: a second load changes nothing.
    tee->Load(character);
    EXPECT_EQ(game->CurrentRun().shot, 2);
    tee->Unload();
    EXPECT_EQ(tee->State(), Tee::kEmpty);
    EXPECT_NE(character->GetParent(), tee);
}

// The file is written by hand because the item needs a kid: Ada holds Arm. A character that took
// over just the name would pass the first checks and fail the search for Arm.
TEST_F(CharactersTest, ACharacterTakesOverItsResourcesContent) {
    WriteObjects("Quince.cog",
                 "<Library id=\"0\">\n\t<Contents length=\"1\">\n\t\t<Node id=\"1\">\n\t\t\t<Name>Ada</Name>\n"
                 "\t\t\t<Components length=\"1\">\n\t\t\t\t<Node id=\"2\">\n\t\t\t\t\t<Name>Arm</Name>\n"
                 "\t\t\t\t</Node>\n\t\t\t</Components>\n\t\t</Node>\n\t</Contents>\n</Library>\n");
    LoadRootAndUser();
    game->FindCharacters();
    ASSERT_EQ(game->Characters().Count(), 1);
    WobbleTot* ada = game->Character();
    EXPECT_EQ(Text(ada->OwnName()), "Ada");
    Array<Component*> kids;
    ada->FindComponents(Node::StaticClass(), kids);
    bool hasArm = false;
    for (Component* kid : kids) {
        // The cast relies on FindComponents having been asked for Node's class.
        hasArm = hasArm || static_cast<Node*>(kid)->OwnName().EqualsText("Arm");
    }
    EXPECT_TRUE(hasArm);
}

TEST_F(CharactersTest, BlinkPlaysAndStopsTheBehaviour) {
    WriteCharacters({"Ada"});
    game->FindCharacters();
    const Ref<BehaviourProbe> probe = new BehaviourProbe();
    game->Character()->AddComponent(probe, true);
    game->Character()->Blink(0);
    game->Character()->Blink(1);
    // 0 stops the behaviour and 1 plays it, and the probe hears them in the order of the calls.
    const std::vector<std::string> expected = {"Stop Blink", "Play Blink"};
    EXPECT_EQ(probe->heard, expected);
}

TEST_F(CharactersTest, TheChosenCharacterTakesTheCurrentOnesPlace) {
    WriteCharacters({"Ada", "Bo", "Cy"});
    game->FindCharacters();
    // Cy, Bo, Ada: Cy stands under a parent at (2, 3, 0).
    const Ref<Node> place = new Node();
    WobbleTot* cy = game->Characters()[0];
    WobbleTot* ada = game->Characters()[2];
    cy->SetParent(place, ParentMode::kKeepLocal, nullptr);
    cy->PlaceLocal(nullptr, {2.0f, 3.0f, 0.0f});
    // Asking for the inverse here makes Cy compute it, so there is one to hand over. The copy is
    // kept to compare with what Ada holds after the change.
    const Matrix inverse = cy->InverseWorld();

    // The name matches whatever its case, and the answer is the position in the list: Ada, written
    // first of three, is at 2.
    EXPECT_EQ(game->SetCharacter(String::Wrap("ada")), 2);
    EXPECT_EQ(game->Character(), ada);
    EXPECT_EQ(ada->GetParent(), place.Get());
    EXPECT_EQ(cy->GetParent(), nullptr);
    // The comparison is exact, without a tolerance: Ada must hold the very numbers Cy holds. Cy
    // has lost its parent by now, yet its world matrix still has to show the old place.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ada->WorldMatrix().m[i], cy->WorldMatrix().m[i]) << i;
        EXPECT_EQ(ada->world.inverse.m[i], inverse.m[i]) << i;
    }
    // Elements 12 and 13 are the x and y of the translation, so the local placement (2, 3) came
    // along with the parent.
    EXPECT_FLOAT_EQ(ada->LocalMatrix().m[12], 2.0f);
    EXPECT_FLOAT_EQ(ada->LocalMatrix().m[13], 3.0f);

    // An inverse not computed yet is not taken over.
    ada->world.inverse.m[15] = 0.0f;
    EXPECT_EQ(game->SetCharacter(String::Wrap("Bo")), 1);
    WobbleTot* bo = game->Characters()[1];
    // A 0 in element 15 marks an inverse as not computed. Bo has to show that mark too, or it
    // would pass off numbers as the inverse of a place they don't belong to.
    EXPECT_EQ(bo->world.inverse.m[15], 0.0f);
    EXPECT_EQ(bo->GetParent(), place.Get());
    EXPECT_EQ(ada->GetParent(), nullptr);

    // The current one again changes nothing.
    EXPECT_EQ(game->SetCharacter(String::Wrap("BO")), 1);
    EXPECT_EQ(bo->GetParent(), place.Get());
}

TEST_F(CharactersTest, AnEmptyUnknownOrFirstNameSelectsTheFirst) {
    WriteCharacters({"Ada", "Bo"});
    game->FindCharacters();
    const struct {
        const char* name;
        // The cases run on one game, each starting from the choice before. "Ada" stands before
        // each case that expects 0, so that falling back to the first character is a real change
        // and not just the state left over.
        int32_t chosen;
    } cases[] = {{"Ada", 1}, {"", 0}, {"Ada", 1}, {"Nobody", 0}, {"Ada", 1}, {"Bo", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(game->SetCharacter(String::Wrap(c.name)), c.chosen) << c.name;
        EXPECT_EQ(game->Character(), game->Characters()[c.chosen].Get()) << c.name;
    }
}

TEST_F(CharactersTest, WithNoCharactersOrNoCurrentOneNothingIsReadFromIt) {
    // Before FindCharacters the list is empty, which gives -1 and leaves no current character.
    EXPECT_EQ(game->SetCharacter(String::Wrap("Ada")), -1);
    EXPECT_EQ(game->Character(), nullptr);

    WriteCharacters({"Ada", "Bo"});
    game->FindCharacters();
    WobbleTot* ada = game->Characters()[1];
    const Ref<Node> place = new Node();
    ada->SetParent(place, ParentMode::kKeepLocal, nullptr);
    ada->PlaceLocal(nullptr, {5.0f, 1.0f, 0.0f});
    // The list still holds both characters; just the current one is gone. Ada is then chosen with
    // no place to take over, so she must keep her own parent and her x of 5.
    game->character = nullptr;
    EXPECT_EQ(game->SetCharacter(String::Wrap("Ada")), 1);
    EXPECT_EQ(game->Character(), ada);
    EXPECT_EQ(ada->GetParent(), place.Get());
    EXPECT_FLOAT_EQ(ada->WorldPosition().x, 5.0f);
}

/*
 * Checks how a Hole sorts what is put under it, copies itself, lays out its grid, and is saved and
 * read back. Nodes go in through SetParent, AddKid or a read of file text, and the tests then look
 * at three places a part may land: the zone fields, the kid list and the token list. The token
 * list shadows the kid list, so tests that move kids check both. The plain tests build holes in
 * memory, while the HoleFiles ones need their template files written before LoadRootAndUser, since
 * SetTemplate finds templates by name. Reference counts are compared in places to prove that a
 * list or zone has let go of what it held.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CourseTesting.h"
#include "HoleTesting.h"
#include "LogCapture.h"
#include "geometry/Sphere.h"

using Names = std::vector<std::string>;

namespace {

Ref<Hole> NewHole() {
    return Ref<Hole>(new Hole());
}

}  // namespace

// Zone names match whatever their case, and "PlayArea" is a second name for Volume, whereas
// "playzone" fills the separate PlayZone. The hole takes the shape and not the node: the kid ends
// with no parent and the kid list stays empty.
TEST(Hole, NamedKidsCarryingAShapeBecomeZonesAndNoKids) {
    struct Case {
        const char* name;
        // A pointer to member, so that one loop can check a different zone field for each name.
        Ref<Shape> Hole::*zone;
    };
    const Case cases[] = {
        {"volume", &Hole::Volume},       {"VOLUME", &Hole::Volume},       {"PlayArea", &Hole::Volume},
        {"thumbnail", &Hole::Thumbnail}, {"AimZone", &Hole::AimZone},     {"playzone", &Hole::PlayZone},
    };
    for (const Case& c : cases) {
        const Ref<Hole> hole = NewHole();
        const Ref<Node> kid = BoxNode(c.name, {0.0f, 0.0f, 0.0f}, 4.0f, 2.0f);
        // Fetched before the kid is parented, so the zone can be compared with the very shape the
        // node carried rather than with an equal one.
        Shape* box = static_cast<Shape*>(kid->FindShape());
        kid->SetParent(hole, ParentMode::kKeepLocal, nullptr);
        EXPECT_EQ(((*hole).*(c.zone)).Get(), box) << c.name;
        EXPECT_EQ(hole->KidCount(), 0) << c.name;
        EXPECT_EQ(kid->GetParent(), nullptr) << c.name;
    }
}

// A zone name alone is not enough: the node must also carry the kind of part that zone takes, or
// it is kept as an ordinary kid.
TEST(Hole, ZoneNamesWithoutTheirPartStayKids) {
    const Ref<Hole> hole = NewHole();
    const Ref<Node> bare = NamedNode("FlyThrough", {}, hole);
    const Ref<Node> volume = NamedNode("Volume", {}, hole);
    EXPECT_EQ(hole->FlyThrough.Get(), nullptr);
    EXPECT_EQ(hole->Volume.Get(), nullptr);
    EXPECT_EQ(KidNames(hole), (Names{"FlyThrough", "Volume"}));

    // A curve makes the fly-through; a box is no curve.
    const Ref<Node> path = NamedNode("flythrough");
    Curve* curve = new Curve();
    path->AddComponent(curve, true);
    path->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(hole->FlyThrough.Get(), curve);
    // The box neither fills nor clears the zone, so the curve set before stays. The count of 3
    // below is the two bare nodes plus this one; the node that carried the curve never joined the
    // kids.
    BoxNode("FlyThrough", {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f)->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(hole->FlyThrough.Get(), curve);
    EXPECT_EQ(hole->KidCount(), 3);
}

TEST(Hole, ASecondZoneReplacesTheFirst) {
    const Ref<Hole> hole = NewHole();
    const Ref<Node> first = BoxNode("AimZone", {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
    const Ref<Node> second = BoxNode("AimZone", {5.0f, 0.0f, 0.0f}, 2.0f, 2.0f);
    first->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    // This handle keeps the first shape alive after the hole drops it, so its count can still be
    // read. The count must fall by exactly one, the zone's own share.
    const Ref<Shape> held = hole->AimZone;
    const int32_t before = held->GetRefCount();
    second->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(hole->AimZone.Get(), second->FindShape());
    EXPECT_EQ(held->GetRefCount(), before - 1);
}

TEST(Hole, TokensAreListedInFileOrderAndLeaveWithTheirKid) {
    const Ref<Hole> hole = ReadText<Hole>(TemplateText({"Token1", "Rock", "Token2", "Token3", "Tree"}));
    ASSERT_TRUE(hole);
    EXPECT_EQ(TokenNames(hole), (Names{"Token1", "Token2", "Token3"}));

    // Every road out takes the token out at once; the later ones move down,
    // so bit k stays with the k-th token the hole holds.
    Ref<Node> second = hole->Tokens()[1].Get();
    // The local handle keeps the token alive once the hole has let go of it.
    second->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(TokenNames(hole), (Names{"Token1", "Token3"}));
    Ref<Node> other = NamedNode("Other");
    // Moves straight to another parent with no stop at null, so the old hole must notice the
    // change of parent by itself.
    hole->Tokens()[0]->SetParent(other, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(TokenNames(hole), (Names{"Token3"}));
    // One count left means the hole's token list gave up its handle along with the kid.
    EXPECT_EQ(other->GetComponent(Token::StaticClass())->GetRefCount(), 1);

    // A kid added again is listed once; the list holds what it lists.
    Token* last = hole->Tokens()[0];
    EXPECT_TRUE(hole->AddKid(last, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_EQ(hole->Tokens().Count(), 1);
    // One count is the kid list's and one the token list's; the raw pointer adds none. A second
    // listing would make it more.
    EXPECT_EQ(last->GetRefCount(), 2);
    hole->RemoveAllKids();
    EXPECT_EQ(hole->Tokens().Count(), 0);
}

TEST(Hole, GridCellsSpanTheKidsAndNeverTurnInfinityIntoCells) {
    struct Case {
        Vector far;
        Vector centre;
        Vector size;
        // The cells expected along x and y. Along z there is one cell in every case.
        int32_t x, y;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // With one kid at the origin, the centre is halfway to the far one. A span of 30 by 100 in
    // cells of 10 gives 3 by 10; a span of 20 by 12 in cells of 6 gives 3.33, rounded up to 4, by
    // 2. An infinite span falls back to one cell of 6 a side about the origin.
    const Case cases[] = {
        {{30.0f, 100.0f, 0.0f}, {15.0f, 50.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, 3, 10},
        {{20.0f, 12.0f, 0.0f}, {10.0f, 6.0f, 0.0f}, {6.0f, 6.0f, 0.0f}, 4, 2},
        {{inf, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {6.0f, 6.0f, 6.0f}, 1, 1},
    };
    for (const Case& c : cases) {
        const Ref<Hole> hole = NewHole();
        NamedNode("Near", {}, hole);
        const Ref<Node> far = NamedNode("Far", {}, hole);
        far->PlaceLocal(nullptr, c.far);
        Vector centre;
        Vector size;
        float margin = 0.0f;
        // Starts at zero, as do y and z, so a call that left the counts unset would fail the
        // checks.
        int32_t x = 0;
        int32_t y = 0;
        int32_t z = 0;
        hole->GridBounds(centre, size, margin, x, y, z);
        EXPECT_EQ(Xyz(centre), Xyz(c.centre)) << c.far.x;
        EXPECT_EQ(Xyz(size), Xyz(c.size)) << c.far.x;
        EXPECT_EQ(margin, 2.0f);
        EXPECT_EQ(x, c.x) << c.far.x;
        EXPECT_EQ(y, c.y) << c.far.x;
        EXPECT_EQ(z, 1);
    }
    // No kid at all: the same single cell.
    const Ref<Hole> empty = NewHole();
    Vector centre;
    Vector size;
    float margin = 0.0f;
    int32_t x = 0, y = 0, z = 0;
    empty->GridBounds(centre, size, margin, x, y, z);
    EXPECT_EQ(Xyz(size), Xyz({6.0f, 6.0f, 6.0f}));
    EXPECT_EQ(x * y * z, 1);
}

TEST(Hole, ACopyTakesItsSettingsButNotItsCharacterZonesOrTokens) {
    const Ref<Hole> source = ReadText<Hole>(TemplateText({"Token1", "Rock"}));
    source->Character = String::Wrap("Plum");
    // Set as a plain field, which loads nothing; SetTemplate would go looking for the template's
    // file.
    source->Template = String::Wrap("Shared");
    source->Zoom = 3.0f;
    source->FrameZoom = 7.0f;
    source->WideShot = 1;
    BoxNode("Volume", {0.0f, 0.0f, 0.0f}, 4.0f, 4.0f)->SetParent(source, ParentMode::kKeepLocal, nullptr);
    const Ref<Node> path = NamedNode("FlyThrough");
    path->AddComponent(new Curve(), true);
    path->SetParent(source, ParentMode::kKeepLocal, nullptr);

    const Ref<Hole> copy(static_cast<Hole*>(Hole::CreateCopy(source)));
    EXPECT_EQ(Str(copy->Template), "Shared");
    // The curve is shared by pointer, not cloned, unlike Volume, which the copy leaves null.
    EXPECT_EQ(copy->FlyThrough.Get(), source->FlyThrough.Get());
    EXPECT_EQ(copy->Zoom, 3.0f);
    EXPECT_EQ(copy->FrameZoom, 7.0f);
    EXPECT_EQ(copy->WideShot, 1);
    EXPECT_TRUE(copy->Character.IsEmpty());
    EXPECT_EQ(copy->Volume.Get(), nullptr);
    EXPECT_EQ(copy->Tokens().Count(), 0);
    EXPECT_EQ(copy->KidCount(), 0);
    EXPECT_NE(&copy->facade, &source->facade);
    // The facade points back at its hole, so the copy's must name the copy; carried over as it
    // stood, it would lead to the source.
    EXPECT_EQ(copy->facade.hole, copy.Get());
    EXPECT_EQ(copy->facade.flags, 0x1002u);
}

TEST(Hole, AHoleRoundTripsThroughBothFileForms) {
    const Ref<Hole> hole = ReadText<Hole>(TemplateText({"Rock", "Token1"}));
    hole->Character = String::Wrap("Plum");
    hole->Zoom = 2.5f;
    hole->FrameZoom = 40.0f;
    hole->WideShot = 1;
    BoxNode("Volume", {2.0f, 3.0f, 0.0f}, 10.0f, 4.0f)->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    BoxNode("AimZone", {1.0f, 1.0f, 0.0f}, 3.0f, 2.0f)->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    const Ref<Node> path = NamedNode("FlyThrough");
    path->AddComponent(new Curve(), true);
    path->SetParent(hole, ParentMode::kKeepLocal, nullptr);

    const std::string text = WrittenText(hole);
    // The same checks run on a read of the text form and of the binary form.
    for (const Ref<Hole>& back : {ReadText<Hole>(text), ReadBinary<Hole>(WrittenBinary(hole, 0))}) {
        ASSERT_TRUE(back);
        EXPECT_EQ(Str(back->Character), "Plum");
        EXPECT_EQ(back->Zoom, 2.5f);
        EXPECT_EQ(back->FrameZoom, 40.0f);
        EXPECT_EQ(back->WideShot, 1);
        const Box* volume = ObjectCast<Box>(back->Volume.Get());
        ASSERT_TRUE(volume);
        EXPECT_EQ(Xyz(volume->centre), Xyz({2.0f, 3.0f, 0.0f}));
        // Box keeps half its extent, so the width of 10 given above reads as 5.
        EXPECT_EQ(volume->half.x, 5.0f);
        ASSERT_TRUE(ObjectCast<Box>(back->AimZone.Get()));
        EXPECT_EQ(back->Thumbnail.Get(), nullptr);
        EXPECT_TRUE(back->FlyThrough);
        // The zones come back as zones and do not turn up among the kids, while a token is in both
        // lists.
        EXPECT_EQ(KidNames(back), (Names{"Rock", "Token1"}));
        EXPECT_EQ(TokenNames(back), (Names{"Token1"}));
        // And it writes the same again.
        EXPECT_EQ(WrittenText(back), text);
    }
}

TEST_F(HoleFiles, TemplateKidsComeAndGoWithTheName) {
    WriteTemplate("Shared", TemplateText({"Ground", "Token1", "Wall"}));
    WriteTemplate("Other", TemplateText({"Pond"}));
    LoadRootAndUser();
    const Ref<Hole> hole = NewHole();
    NamedNode("Own", {}, hole);
    hole->SetTemplate(String::Wrap("Shared"));
    // The template's kids come last to first, marked as the template's.
    EXPECT_EQ(KidNames(hole), (Names{"Own", "Wall", "Token1", "Ground"}));
    EXPECT_EQ(TokenNames(hole), (Names{"Token1"}));
    EXPECT_TRUE(hole->KidAt(1)->flags & Hole::kTemplateNode);
    EXPECT_FALSE(hole->KidAt(0)->flags & Hole::kTemplateNode);

    // The same name again changes nothing.
    Node* wall = hole->KidAt(1);
    // Goes through the property, as data does, to show that this road also leaves the kids alone
    // when the name is unchanged. The same node at the same index means the template was not
    // loaded again.
    Property::ForObject(hole).Resolve(String::Wrap("Template")).SetText(String::Wrap("Shared"));
    EXPECT_EQ(hole->KidAt(1), wall);
    EXPECT_EQ(hole->KidCount(), 4);

    hole->SetTemplate(String::Wrap("Other"));
    EXPECT_EQ(KidNames(hole), (Names{"Own", "Pond"}));
    EXPECT_EQ(hole->Tokens().Count(), 0);
    hole->SetTemplate(String());
    EXPECT_EQ(KidNames(hole), (Names{"Own"}));
    EXPECT_TRUE(hole->Template.IsEmpty());

    // A template that cannot be read leaves none, under the new name.
    hole->SetTemplate(String::Wrap("Shared"));
    hole->SetTemplate(String::Wrap("Missing"));
    EXPECT_EQ(KidNames(hole), (Names{"Own"}));
    EXPECT_EQ(Str(hole->Template), "Missing");
}

TEST_F(HoleFiles, AHoleIsWrittenWithoutItsTemplateKidsAndReadsThemBack) {
    WriteTemplate("Shared", TemplateText({"Ground", "Token1"}));
    LoadRootAndUser();
    const Ref<Hole> hole = NewHole();
    NamedNode("Own", {}, hole);
    hole->SetTemplate(String::Wrap("Shared"));
    ASSERT_EQ(hole->KidCount(), 3);

    const std::string text = WrittenText(hole);
    EXPECT_NE(text.find("<Template>Shared</Template>"), std::string::npos);
    EXPECT_EQ(text.find("Ground"), std::string::npos);
    EXPECT_EQ(text.find("Token"), std::string::npos);
    // Leaving the template's kids out of the text must not take them out of the live hole.
    EXPECT_EQ(hole->KidCount(), 3);
    for (const Ref<Hole>& back : {ReadText<Hole>(text), ReadBinary<Hole>(WrittenBinary(hole, 0))}) {
        ASSERT_TRUE(back);
        // A read puts the template's kids ahead of the hole's own, last to first as before. In the
        // live hole "Own" came first only because it was added before the template was set.
        EXPECT_EQ(KidNames(back), (Names{"Token1", "Ground", "Own"}));
        EXPECT_EQ(TokenNames(back), (Names{"Token1"}));
    }
    // Without a template every kid is written.
    hole->SetTemplate(String());
    NamedNode("Second", {}, hole);
    EXPECT_EQ(KidNames(ReadText<Hole>(WrittenText(hole))), (Names{"Own", "Second"}));
}

// The found bits go by the order a read of the saved hole lists its
// tokens: the template's first, then its own in the order of its kids,
// which a kid taken out shuffles (the last kid takes its place) where the
// token list keeps the order they came in.
TEST_F(HoleFiles, TokensAsWrittenAreListedAsAReadOfTheWrittenHoleListsThem) {
    WriteTemplate("Shared", TemplateText({"Ground", "Token1", "Token2"}));
    LoadRootAndUser();
    const Ref<Hole> hole = NewHole();
    hole->SetTemplate(String::Wrap("Shared"));
    const Ref<Node> rock = NamedNode("Rock", {}, hole);
    // Made by hand because NamedNode makes plain nodes, which the token list would not take.
    for (const char* name : {"Token3", "Token4"}) {
        const Ref<Token> token = new Token();
        token->SetName(String::Wrap(name));
        token->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    }
    // The kids were Token2, Token1, Ground, Rock, Token3, Token4. Token4 now fills Rock's place,
    // ahead of Token3, while the token list still has Token3 first.
    rock->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    ASSERT_EQ(TokenNames(hole), (Names{"Token2", "Token1", "Token3", "Token4"}));

    Names written;
    for (const Ref<Token>& token : hole->TokensAsWritten()) {
        written.push_back(Str(token->GetName()));
    }
    EXPECT_EQ(written, (Names{"Token2", "Token1", "Token4", "Token3"}));
    EXPECT_EQ(TokenNames(ReadText<Hole>(WrittenText(hole))), written);
    // Without a template, every token as its kid stands.
    hole->SetTemplate(String());
    written.clear();
    for (const Ref<Token>& token : hole->TokensAsWritten()) {
        written.push_back(Str(token->GetName()));
    }
    // Only the number of tokens is fixed here, not their order; what matters is that the next
    // line's read agrees with TokensAsWritten.
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(TokenNames(ReadText<Hole>(WrittenText(hole))), written);
}

// A template may name another, whose kids are added after its own. When the chain is cut, the kids
// gathered so far stay and the error names the template that was refused.
TEST_F(HoleFiles, TemplateCyclesAndDeepChainsStopWithAnError) {
    WriteTemplate("Loop", TemplateText({"Stone"}, "Loop"));
    WriteTemplate("Ping", TemplateText({"Left"}, "Pong"));
    WriteTemplate("Pong", TemplateText({"Right"}, "Ping"));
    // Ten files are more than the limit allows, so the stop cannot come from a file that is
    // absent: Deep10, which Deep9 names, is never reached.
    for (int i = 0; i < 10; ++i) {
        WriteTemplate("Deep" + std::to_string(i), TemplateText({"Level" + std::to_string(i)},
                                                               "Deep" + std::to_string(i + 1)));
    }
    LoadRootAndUser();

    LogCapture log;
    const Ref<Hole> loop = NewHole();
    loop->SetTemplate(String::Wrap("Loop"));
    EXPECT_EQ(KidNames(loop), (Names{"Stone"}));
    EXPECT_EQ(log.Count("**ERR** Hole::SetTemplate template cycle at Loop"), 1);

    const Ref<Hole> chain = NewHole();
    chain->SetTemplate(String::Wrap("Ping"));
    // Ping gives Left, Pong gives Right, and Pong's call for Ping again is refused, so neither kid
    // comes twice.
    EXPECT_EQ(KidNames(chain), (Names{"Left", "Right"}));
    EXPECT_EQ(log.Count("**ERR** Hole::SetTemplate template cycle at Ping"), 1);

    // Eight templates deep, and no further.
    const Ref<Hole> deep = NewHole();
    deep->SetTemplate(String::Wrap("Deep0"));
    // Deep0 to Deep7 give one kid each. Deep8 is refused with the cycle message although no name
    // has repeated, since the depth limit reports the same error.
    EXPECT_EQ(deep->KidCount(), 8);
    EXPECT_EQ(log.Count("**ERR** Hole::SetTemplate template cycle at Deep8"), 1);
}

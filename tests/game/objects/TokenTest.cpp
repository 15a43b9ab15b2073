/*
 * Checks how Token objects behave when they are created and cloned, written out, matched to found
 * bits, and reached by a moving body. Tests that need several stars read a Hole from template text
 * and reach them through Tokens(), while the others build single tokens by hand. State and
 * visibility are mostly checked together, because restoring or collecting a star changes both. The
 * found bits run in a chain: each star takes its own index and hands back the next one.
 */
#include <sstream>
#include <string>
#include <vector>

#include "../CourseTesting.h"
#include "../GameTesting.h"
#include "../HoleTesting.h"
#include "core/BitField.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/objects/Token.h"
#include "object/Property.h"
#include "persist/ResourceManager.h"
#include "persist/XMLObjectStream.h"

namespace {

// Used both to set the two flags and as a mask in comparisons. Comparing against it fails if just
// one of the two bits is set, which a plain non-zero test would let through.
constexpr uint32_t kShown = ComponentFlag::kVisible | ComponentFlag::kSolid;

// An "Effects" library holding the particle type "Sparkle".
const char* const kEffects =
    "<Library id=\"0\">\n\t<Contents length=\"1\">\n\t\t<Particle id=\"1\">\n\t\t\t<Name>Sparkle</Name>\n"
    "\t\t\t<Channels>Position,Energy</Channels>\n\t\t</Particle>\n\t</Contents>\n</Library>\n";

class TokenTest : public GameTest {
protected:
    void LoadEffects() {
        // The library is written before the load, so that it is there to be found when the roots
        // are read.
        WriteObjects("Effects.cog", kEffects);
        LoadRootAndUser();
    }
};

// A record of n bits with those set.
BitField Bits(int32_t n, const std::vector<int32_t>& set) {
    BitField bits(n);
    // Clearing first makes the result depend on the listed indexes alone. They have to stay below
    // n: Bits(4, {3}) sets the last bit there is.
    bits.ClearAll();
    for (int32_t i : set) {
        bits.Set(i);
    }
    return bits;
}

// The text written for a token's "Components" alone, against the
// prototype's (or against none).
std::string ComponentsWritten(Token* token, Token* prototype) {
    std::ostringstream out;
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    const Property mine = Property::ForObject(token).Find(String::Wrap("Components"));
    if (prototype) {
        const Property theirs = Property::ForObject(prototype).Find(String::Wrap("Components"));
        token->Write(mine, stream.Get(), &theirs);
    } else {
        token->Write(mine, stream.Get(), nullptr);
    }
    // The text is taken only after the stream is closed and detached, so it is the output of a
    // finished stream, and the stream keeps no pointer to the local buffer.
    stream->Close();
    stream->SetOutput(nullptr, 0);
    return out.str();
}

}  // namespace

TEST_F(TokenTest, ANewTokenSparklesWithTheSharedEffectAndACopyKeepsOnlyItsReach) {
    LoadEffects();
    const Ref<Object> made = Class::CreateByName(String::Wrap("Token"));
    Token* token = ObjectCast<Token>(made.Get());
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->state, Token::kToCollect);
    EXPECT_EQ(token->pickupRadius, 0.3f);
    const Ref<Object> sparkle =
        ResourceManager::CreateNode(String::Wrap("Effects#Sparkle"), ResourceManager::kShared, true, false);
    ASSERT_NE(sparkle.Get(), nullptr);
    // Compares pointers, not contents: the token must hold the very node that the shared lookup
    // returns, not an equal copy of it.
    EXPECT_EQ(token->GetParticle(), sparkle.Get());
    EXPECT_EQ(token->rate.x, 0.25f);
    EXPECT_EQ(token->rate.y, 3.0f);
    EXPECT_EQ(token->energy.x, 1.0f);
    EXPECT_EQ(token->energy.y, 1.0f);
    EXPECT_EQ(token->duration, -1.0f);
    EXPECT_FLOAT_EQ(token->radii.x, 0.45f);
    EXPECT_FLOAT_EQ(token->radii.y, 0.45f);

    // Each of these values differs from the one a new token has, so the copy shows field by field
    // what is carried over. The radius 0.7 and the rate 6 arrive, while the state starts again at
    // kToCollect.
    token->state = Token::kCollected;
    token->pickupRadius = 0.7f;
    token->rate = {5.0f, 6.0f};
    const Ref<Object> copied = token->Clone(CopyFlag::kReal);
    const Token* copy = ObjectCast<Token>(copied.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->state, Token::kToCollect);
    EXPECT_EQ(copy->pickupRadius, 0.7f);
    EXPECT_EQ(copy->rate.y, 6.0f);
    EXPECT_EQ(copy->GetParticle(), sparkle.Get());
}

TEST_F(TokenTest, WritingMarksEveryStarToCollectAndKeepsItsVisibility) {
    const Ref<Hole> hole = ReadText<Hole>(TemplateText({"Token1", "Token2"}));
    ASSERT_EQ(hole->Tokens().Count(), 2);
    Token* collected = hole->Tokens()[0];
    Token* earlier = hole->Tokens()[1];
    collected->state = Token::kCollected;
    // One star is hidden and the other shown, so the checks below would notice if writing forced
    // visibility either way.
    collected->flags &= ~ComponentFlag::kVisible;
    earlier->state = Token::kFoundBefore;
    earlier->flags |= kShown;
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const Ref<Hole> back =
            binary ? ReadBinary<Hole>(WrittenBinary(hole.Get(), 0)) : ReadText<Hole>(WrittenText(hole.Get()));
        // These look at the tokens that were written, not at those read back: writing itself
        // resets the state of the source objects and leaves their flags alone.
        EXPECT_EQ(collected->state, Token::kToCollect);
        EXPECT_EQ(earlier->state, Token::kToCollect);
        EXPECT_FALSE(collected->HasFlags(ComponentFlag::kVisible));
        EXPECT_EQ(earlier->flags & kShown, kShown);
        ASSERT_NE(back.Get(), nullptr);
        EXPECT_EQ(back->Tokens().Count(), 2);
        // Writing has just reset both states, so they are set again for the binary pass. Otherwise
        // that pass would begin with stars already to collect and the checks would prove nothing.
        collected->state = Token::kCollected;
        earlier->state = Token::kFoundBefore;
    }
}

TEST_F(TokenTest, WrittenAgainstAPrototypeItsPartsAreLeftOut) {
    const Ref<Token> prototype = new Token();
    const Ref<Token> token = new Token();
    const Ref<Node> part = new Node();
    part->SetName(String::Wrap("Glow"));
    part->SetParent(token.Get(), ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(ComponentsWritten(token.Get(), prototype.Get()).find("Glow"), std::string::npos);
    // The counterpart to the check before it: the same part does appear when there is no
    // prototype, so its absence above comes from the prototype and not from a part that is never
    // written.
    EXPECT_NE(ComponentsWritten(token.Get(), nullptr).find("Glow"), std::string::npos);
}

TEST_F(TokenTest, RestoringAndSavingFoundBitsFollowTheState) {
    struct Case {
        bool bit;
        bool shown;
        int32_t state;
        uint32_t flags;
    };
    const Case cases[] = {
        {false, true, Token::kToCollect, kShown},
        {false, false, Token::kToCollect, 0},
        {true, true, Token::kFoundBefore, 0},
        {true, false, Token::kFoundBefore, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bit) + " shown " + std::to_string(c.shown));
        const Ref<Token> token = new Token();
        // The flags start out opposite to what shown asks for, so a restore that left them
        // untouched would fail for a star still to collect.
        token->flags = c.shown ? 0u : kShown;
        // Index 1 goes in and 2 comes out, the place of the next star. Only bit 1 is ever set, so
        // reading a neighbouring bit would give the wrong state.
        EXPECT_EQ(token->RestoreFound(Bits(3, c.bit ? std::vector<int32_t>{1} : std::vector<int32_t>{}), c.shown, 1),
                  2);
        EXPECT_EQ(token->state, c.state);
        // A found star ends up hidden whatever shown says. For one not found, shown alone decides.
        EXPECT_EQ(token->flags & kShown, c.flags);
    }

    // Saving sets the bit for a star no longer to collect and never clears.
    const int32_t states[] = {Token::kCollected, Token::kToCollect, Token::kFoundBefore};
    const bool setAfter[] = {true, false, true};
    for (int k = 0; k < 3; ++k) {
        const Ref<Token> token = new Token();
        token->state = states[k];
        // Bit 3, next to the one being saved, starts set, and must still be set after index 2 is
        // written.
        BitField bits = Bits(4, {3});
        EXPECT_EQ(token->SaveFound(bits, 2), 3);
        EXPECT_EQ(bits.Get(2), setAfter[k]) << states[k];
        EXPECT_TRUE(bits.Get(3));
    }
}

TEST_F(TokenTest, FortyStarsKeepTheirBitsBeyondTheInlineWord) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("Token" + std::to_string(i));
    }
    const Ref<Hole> hole = ReadText<Hole>(TemplateText(names));
    ASSERT_EQ(hole->Tokens().Count(), 40);
    const Ref<HoleInfo> record = new HoleInfo();
    record->incomplete = 0;
    record->starsTotal = 40;
    // Bit 2 lies within the first 32 and bit 35 beyond them, so a record that kept a single 32-bit
    // word would lose the second.
    record->tokens = Bits(40, {2, 35});
    hole->RestoreTokens(*record);
    for (int32_t i = 0; i < 40; ++i) {
        const bool found = i == 2 || i == 35;
        EXPECT_EQ(hole->Tokens()[i]->state, found ? Token::kFoundBefore : Token::kToCollect) << i;
        EXPECT_EQ(hole->Tokens()[i]->HasFlags(ComponentFlag::kVisible), !found) << i;
    }
    hole->Tokens()[38]->state = Token::kCollected;
    // The result counts the stars no longer to collect: 2 and 35 from the restore and 38 collected
    // since, which makes 3.
    EXPECT_EQ(hole->RecordTokens(*record), 3);
    for (int32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(record->tokens.Get(i), i == 2 || i == 35 || i == 38) << i;
    }
}

TEST_F(TokenTest, TryCollectTakesAStarWithinReachOfTheSegmentOnlyOnce) {
    struct Case {
        const char* name;
        Vector from;
        Vector to;
        bool collected;
    };
    // The star at (5, 1); the body's radius 1 gives a reach of 0.625.
    const Case cases[] = {
        {"passing by within reach", {0.0f, 0.5f, 0.0f}, {10.0f, 0.5f, 0.0f}, true},
        {"passing by out of reach", {0.0f, 0.3f, 0.0f}, {10.0f, 0.3f, 0.0f}, false},
        {"stopping short", {0.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}, false},
        {"ending within reach", {0.0f, 1.0f, 0.0f}, {4.5f, 1.0f, 0.0f}, true},
        {"starting beyond", {5.5f, 1.0f, 0.0f}, {9.0f, 1.0f, 0.0f}, true},
        {"leaving out of reach", {5.7f, 1.0f, 0.0f}, {9.0f, 1.0f, 0.0f}, false},
        {"depth is ignored", {0.0f, 1.0f, 30.0f}, {10.0f, 1.0f, -30.0f}, true},
        {"standing still within reach", {5.0f, 1.5f, 0.0f}, {5.0f, 1.5f, 0.0f}, true},
    };
    const Ref<Node> body = new Node();
    body->radius = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<Token> token = new Token();
        token->flags |= kShown;
        token->local.SetRow(3, {5.0f, 1.0f, 0.0f});
        const Ref<Node> room = new Node();
        token->SetParent(room.Get(), ParentMode::kKeepLocal, nullptr);
        EXPECT_EQ(token->TryCollect(*body, c.from, c.to), c.collected);
        EXPECT_EQ(token->state, c.collected ? Token::kCollected : Token::kToCollect);
        EXPECT_EQ(token->HasFlags(ComponentFlag::kVisible), !c.collected);
        // Collecting takes away kVisible alone, so a hidden star still carries kSolid.
        EXPECT_TRUE(token->HasFlags(ComponentFlag::kSolid));
        if (c.collected) {
            // The segment that has just collected the star is tried again and must now fail, so a
            // body lingering within reach cannot take it twice.
            EXPECT_FALSE(token->TryCollect(*body, c.from, c.to));
        }
    }
}

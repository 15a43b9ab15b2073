/*
 * Checks how a Particle's channel set fixes the layout of its records, and how the type keeps
 * shapes and operators. The set comes from text written to a Property, from TypeOf, or from
 * operators added later, and record size and offsets follow from it. Refs own the shapes, so the
 * raw pointers in the case table stay valid while the loop runs.
 */
#include <string>

#include "ParticleTesting.h"
#include "geometry/Sprite.h"
#include "object/Property.h"
#include "particles/ParticleOperators.h"
#include "particles/ParticleShapes.h"

namespace {

Property Prop(Object* object, const char* name) {
    return Property::ForObject(object).Find(String::Wrap(name));
}

std::string TextOf(const Property& p) {
    const String text = p.GetText();
    return std::string(text.IsEmpty() ? "" : text.Text(), static_cast<size_t>(text.Length()));
}

}  // namespace

using TypeTest = ParticleTest;

TEST_F(TypeTest, ChannelsTextSetsTheSetAndRecordSize) {
    struct Case {
        const char* text;
        uint32_t set;
        int32_t size;
        const char* back;
    };
    // Spaces and commas both part the names, and case does not matter: position 1, velocity 4 and
    // energy 16 make 21, in 12 + 12 + 4 = 28 bytes. The unknown Mass adds nothing, and the text
    // comes back in bit order.
    const Case cases[] = {
        {"Velocity Position, energy", 21, 28, "Position,Velocity,Energy"},
        {"Position Mass", 1, 12, "Position"},
        {"", 0, 0, ""},
        {"Position,Orientation,Velocity,Spin,Energy,Size,Colour,Shape", 255, 76,
         "Position,Orientation,Velocity,Spin,Energy,Size,Colour,Shape"},
    };
    for (const Case& c : cases) {
        Ref<Particle> type = new Particle();
        Prop(type, "Channels").SetText(String::Wrap(c.text));
        EXPECT_EQ(type->Channels(), c.set) << c.text;
        EXPECT_EQ(type->Size(), c.size) << c.text;
        EXPECT_EQ(TextOf(Prop(type, "Channels")), c.back) << c.text;
    }
}

TEST_F(TypeTest, OffsetsFollowTheLowerChannels) {
    Ref<Particle> all = TypeOf(ParticleChannel::kAll);
    // An offset is the total size of the channels in lower bits: four of 12 bytes, then 4, 4, 16
    // and 4, so the last starts at 72 and the record ends at 76.
    const int32_t expected[] = {0, 12, 24, 36, 48, 52, 56, 72};
    for (int32_t bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(all->ChannelOffset(1u << bit), expected[bit]) << bit;
    }
    // Absent channels take no room: without bits 2 and 8, colour moves from 56 down to 12 + 12 + 4
    // + 4 = 32.
    Ref<Particle> usual = TypeOf(1 | 4 | 16 | 32 | 64);
    EXPECT_EQ(usual->ChannelOffset(ParticleChannel::kColour), 32);
    EXPECT_EQ(usual->Size(), 48);
    // Bit 0x100 lies above the eight channels and adds no bytes.
    EXPECT_EQ(Particle::RecordSize(0x1FF), 76);
}

TEST_F(TypeTest, OperatorsWidenTheSetUntilChannelsIsWrittenAgain) {
    Ref<Particle> type = new Particle();
    Prop(type, "Channels").SetText(String::Wrap("Colour"));
    type->AddComponent(new ParticleDecay(), true);
    type->AddComponent(new ParticleMotion(), true);
    // Between them the two operators add 1, 4 and 16 to the written 64: 12 + 12 + 4 + 16 = 44
    // bytes.
    EXPECT_EQ(type->Channels(), 1u | 4u | 16u | 64u);
    EXPECT_EQ(type->Size(), 44);
    // A write replaces the whole set, so what the operators added goes and the 16 bytes of colour
    // are left.
    Prop(type, "Channels").SetText(String::Wrap("Colour"));
    EXPECT_EQ(type->Size(), 16);
}

TEST_F(TypeTest, ShapeListTakesOnlyParticleShapes) {
    Ref<Particle> type = new Particle();
    Ref<Sprite> sprite = new Sprite();
    type->AddShape(sprite);
    EXPECT_EQ(type->Shapes().Count(), 0);

    Ref<Object> a = new SpriteParticles();
    Ref<Object> b = new SpriteParticles();
    Ref<Object> c = new ShapeParticles();
    Ref<Object> d = new SpriteParticles();
    struct Case {
        int32_t element;  // -1: write the count
        Object* value;
        int32_t count;
        std::initializer_list<Object*> after;
    };
    // Writing element 0 drops the old shape and puts the new one last, null only drops, and a
    // count of 0 empties the list while 2 leaves all three.
    const Case cases[] = {
        {0, d, 0, {b, c, d}},
        {1, nullptr, 0, {a, c}},
        {-1, nullptr, 0, {}},
        {-1, nullptr, 2, {a, b, c}},
    };
    for (const Case& k : cases) {
        Ref<Particle> t = new Particle();
        t->AddShape(a);
        t->AddShape(b);
        t->AddShape(c);
        const Property list = Prop(t, "Shape");
        if (k.element < 0) {
            list.Resize(k.count);
        } else {
            list.Child(k.element).SetObject(k.value);
        }
        ASSERT_EQ(t->Shapes().Count(), static_cast<int32_t>(k.after.size()));
        int32_t i = 0;
        for (Object* expected : k.after) {
            EXPECT_EQ(t->Shapes()[i++].Get(), expected);
        }
        EXPECT_EQ(list.Child(5).GetObject(), nullptr);
    }
}

TEST_F(TypeTest, UnnamedTypeReadsItsClassName) {
    Ref<Particle> type = new Particle();
    EXPECT_EQ(TextOf(Prop(type, "Name")), "Particle");
    type->SetName(String::Wrap("Sparks"));
    EXPECT_EQ(TextOf(Prop(type, "Name")), "Sparks");
}

TEST_F(TypeTest, TypesMatchByTheirOperatorAndShapeObjects) {
    Ref<Component> decay = new ParticleDecay();
    Ref<Component> motion = new ParticleMotion();
    Ref<Object> shape = new SpriteParticles();
    Ref<Particle> a = TypeOf(ParticleChannel::kColour, {decay, motion});
    a->AddShape(shape);
    Ref<Particle> b = TypeOf(ParticleChannel::kSize, {decay, motion});
    b->AddShape(shape);
    b->SetName(String::Wrap("Other"));
    // Channels and name differ here, so neither counts in a match.
    EXPECT_TRUE(Particle::Matches(a, b));

    // Order counts, and so do an extra operator and a missing shape; two types with none of either
    // match.
    Ref<Particle> reordered = TypeOf(0, {motion, decay});
    reordered->AddShape(shape);
    EXPECT_FALSE(Particle::Matches(a, reordered));
    Ref<Particle> more = TypeOf(0, {decay, motion, new ParticleOscillator()});
    more->AddShape(shape);
    EXPECT_FALSE(Particle::Matches(a, more));
    Ref<Particle> unshaped = TypeOf(0, {decay, motion});
    EXPECT_FALSE(Particle::Matches(a, unshaped));
    EXPECT_TRUE(Particle::Matches(TypeOf(1), TypeOf(2)));
}

TEST_F(TypeTest, CopySharesNameAndShapesButNotOperators) {
    Ref<Particle> type = TypeOf(ParticleChannel::kSize, {new ParticleDecay()});
    type->AddShape(new SpriteParticles());
    type->SetName(String::Wrap("Sparks"));
    Ref<Particle> copy = new Particle(*type);
    // The same buffer address shows shared storage, not merely equal contents.
    EXPECT_EQ(copy->Shapes().GetBuffer(), type->Shapes().GetBuffer());
    EXPECT_EQ(copy->Channels(), type->Channels());
    EXPECT_EQ(copy->Size(), type->Size());
    EXPECT_EQ(copy->ComponentCount(), 0);
}

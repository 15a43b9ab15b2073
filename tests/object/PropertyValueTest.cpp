/*
 * Tests reading, writing and converting values through property handles, from numbers, angles and
 * bits to texts, references, arrays and values kept behind accessors. At makes a handle from an
 * object and a path; a set call converts to the stored type, or leaves the value alone when that
 * type does not take it. Connections on the property fire after the write, even if nothing was
 * stored. Many checks look at the object's own field and not at the getter, so that writing and
 * reading are tested apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestClasses.h"
#include "object/Connection.h"
#include "PropertyTesting.h"

namespace {

// Asks IsEmpty first because Text() may be null for an empty String, and a std::string must not be
// built from a null pointer.
std::string Text(const Property& handle) {
    const String text = handle.GetText();
    return text.IsEmpty() ? std::string() : std::string(text.Text(), static_cast<size_t>(text.Length()));
}

// Counts the updates that reach it; the order of firing is kept in a log.
class Recorder : public Connection {
public:
    // The base class ties the connection to its two ends, so a Recorder made with a bare new needs
    // nobody to keep its pointer. The log is only borrowed and has to exist for as long as the
    // source is still written to.
    Recorder(const Property& source, const Property& target, std::vector<int>* log_, int id_)
        : Connection(source, target), log(log_), id(id_) {}
    // Only the id is noted. The argument is ignored and the base class's Update is not called.
    void Update(intptr_t) override { log->push_back(id); }

private:
    std::vector<int>* log;
    int id;
};

}  // namespace

TEST(PropertyValue, AnglesConvertThroughDegrees) {
    Ref<Gadget> g = new Gadget();
    const Property angle = At(g, "Angle");
    // The stored value 32767 stands for 180 degrees, so 16384 is 16384 * 180 / 32767 = 90.0027
    // degrees. GetInt drops the fraction.
    g->angle = 16384;
    EXPECT_EQ(angle.GetInt(), 90);
    EXPECT_NEAR(angle.GetReal(), 90.0027f, 1e-4f);

    // Writing scales by 32767 / 180, and a half goes up: 90 gives 16383.5 and is stored as 16384,
    // while -90 gives -16383.5 and is stored as -16383. The two signs are therefore not mirror
    // images.
    const struct {
        int32_t degrees;
        Angle stored;
    } cases[] = {{90, 16384}, {-90, -16383}, {180, 32767}, {0, 0}};
    for (const auto& c : cases) {
        angle.SetInt(c.degrees);
        EXPECT_EQ(g->angle, c.stored) << c.degrees;
    }
    angle.SetReal(-90.0f);
    EXPECT_EQ(g->angle, -16383);
    g->angle = 32767;
    EXPECT_EQ(Text(angle), "180.000");
}

TEST(PropertyValue, ReadsEachTypeAsText) {
    Ref<Gadget> g = new Gadget();
    g->name = String::Wrap("Bob");
    g->count = -42;
    g->real = 2.5f;
    g->position = {1.0f, -0.5f, 2.0f};
    g->range = {1.5f, 2.0f};
    g->packed = 0xFF102030;
    // Colours are written with one decimal. 0.25 lies exactly between 0.2 and 0.3 and comes out as
    // 0.2.
    g->colour = {1.0f, 0.5f, 0.25f, 1.0f};
    g->mode = 2;
    // Lit is bit 19 of this field. It reads as 1 or 0, not as the value of the mask.
    g->bits = 1u << 19;
    g->cell[0] = 3;
    g->cell[1] = -4;
    // A link holds a handle, not a value, and reads as the path of that handle; "Bob" is the name
    // given above.
    g->link = At(g, "Count");
    Ref<Gadget> held = new Gadget();
    g->target = held.Get();
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"Name", "Bob"},
        {"Count", "-42"},
        {"Real", "2.500"},
        {"Position", "{ 1.0, -0.5, 2.0}"},
        {"Range", "{ 1.5, 2.0}"},
        {"Rotation", "{ 0.0, 0.0, 0.0, 1.0}"},
        {"Packed", "0xFF102030"},
        {"Colour", "{ 1.0, 0.5, 0.2, 1.0}"},
        {"Mode", "Mode_A"},
        {"Lit", "1"},
        {"Cell", "{ 3, -4}"},
        {"Link", "Bob.Count"},
        {"Target", "Gadget"},  // an unnamed object shows its class name
        {"Parent", ""},
        {"Numbers", ""},
        {"Matrix", ""},
    };
    // A null reference reads as an empty text, and so do the types without a text form, here the
    // array and the matrix.
    for (const auto& c : cases) {
        EXPECT_EQ(Text(At(g, c.path)), c.text) << c.path;
    }
    // There are three enumerators, so 7 names none of them and reads as empty.
    g->mode = 7;
    EXPECT_EQ(Text(At(g, "Mode")), "");
    EXPECT_EQ(Text(Property()), "");
}

TEST(PropertyValue, IntegersRealsAndBits) {
    Ref<Gadget> g = new Gadget();
    At(g, "Real").SetReal(2.9f);
    EXPECT_EQ(At(g, "Real").GetInt(), 2);
    At(g, "Real").SetReal(-2.9f);
    EXPECT_EQ(At(g, "Real").GetInt(), -2);
    // The results are those of adding one half and then cutting toward zero: 2.6 becomes 3.1 and
    // then 3, -2.6 becomes -2.1 and then -2. Reading a real as an integer, as above, only cuts.
    At(g, "Count").SetReal(2.6f);
    EXPECT_EQ(g->count, 3);
    At(g, "Count").SetReal(-2.6f);
    EXPECT_EQ(g->count, -2);
    At(g, "Real").SetInt(7);
    EXPECT_EQ(g->real, 7.0f);
    // The value is far beyond 32 bits and is held at the largest integer. A plain cast of such a
    // value is undefined in C++.
    At(g, "Real").SetReal(1e30f);
    EXPECT_EQ(At(g, "Real").GetInt(), INT32_MAX);

    // These bits belong to other flags in the same field and must come through both writes to Lit
    // unchanged.
    g->bits = 0x5;
    At(g, "Lit").SetInt(1);
    EXPECT_EQ(g->bits, 0x5u | (1u << 19));
    EXPECT_EQ(At(g, "Lit").GetInt(), 1);
    At(g, "Lit").SetInt(0);
    EXPECT_EQ(g->bits, 0x5u);

    // A bit past the end of a bit array grows it, as array elements do.
    At(g, "Flags[40]").SetInt(1);
    EXPECT_EQ(g->flags.Size(), 41);
    EXPECT_EQ(At(g, "Flags[40]").GetInt(), 1);
    EXPECT_EQ(At(g, "Flags[39]").GetInt(), 0);
    // Reading past the end does not grow a bit array: the result is 0 and the size stays 41.
    // Reading past the end of an integer array does grow it, as the test on Numbers[9] shows.
    EXPECT_EQ(At(g, "Flags[41]").GetInt(), 0);
    EXPECT_EQ(g->flags.Size(), 41);

    // Types that take no integer write nothing.
    g->position = {1.0f, 2.0f, 3.0f};
    At(g, "Position").SetInt(5);
    EXPECT_EQ(g->position.x, 1.0f);
    EXPECT_EQ(At(g, "Position").GetInt(), 0);
}

TEST(PropertyValue, TextsAndEnumerations) {
    Ref<Gadget> g = new Gadget();
    At(g, "Name").SetText(String::Wrap("Ann"));
    EXPECT_TRUE(g->name.EqualsText("Ann"));

    // Enumerator names are matched without regard to case, so this finds Mode_A, whose value is 2.
    At(g, "Mode").SetText(String::Wrap("MODE_a"));
    EXPECT_EQ(g->mode, 2);
    At(g, "Mode").SetText(String::Wrap("slow"));
    EXPECT_EQ(g->mode, 1);
    // No enumerator has this name, so the mode keeps the 1 from the write before.
    At(g, "Mode").SetText(String::Wrap("Fast"));
    EXPECT_EQ(g->mode, 1);

    // Texts are not parsed into numbers.
    g->real = 1.5f;
    At(g, "Real").SetText(String::Wrap("4.5"));
    EXPECT_EQ(g->real, 1.5f);
}

TEST(PropertyValue, ObjectReferencesCheckTheirClass) {
    Ref<Gadget> g = new Gadget();
    Ref<Gadget> first = new Gadget();
    Ref<Object> stranger = new Stranger();
    Ref<Widget> widget = new Widget();
    const Property target = At(g, "Target");

    target.SetObject(first);
    EXPECT_EQ(g->target.Get(), first.Get());
    // One reference from the test's Ref and one from the field. Once widget replaces first, the
    // field's share must be given back, which brings the count to 1.
    EXPECT_EQ(first->GetRefCount(), 2);
    // Stranger does not fit the class this reference is tied to, so the old object stays. Widget
    // is accepted because it derives from Gadget.
    target.SetObject(stranger);
    EXPECT_EQ(g->target.Get(), first.Get());
    target.SetObject(widget);
    EXPECT_EQ(g->target.Get(), widget.Get());
    EXPECT_EQ(first->GetRefCount(), 1);
    // An integer zero clears the reference, just as a null object does further down.
    target.SetInt(0);
    EXPECT_EQ(g->target.Get(), nullptr);
    target.SetObject(widget);
    target.SetObject(nullptr);
    EXPECT_EQ(g->target.Get(), nullptr);

    const Property kids = At(g, "Kid");
    // On an array of references SetObject appends where a single reference would be replaced. The
    // class check is the same, so stranger is left out and two entries remain. The array as a
    // whole gives no object back; its elements do.
    kids.SetObject(first);
    kids.SetObject(widget);
    kids.SetObject(stranger);
    ASSERT_EQ(g->kids.Count(), 2);
    EXPECT_EQ(g->kids[0].Get(), first.Get());
    EXPECT_EQ(g->kids[1].Get(), widget.Get());
    EXPECT_EQ(At(g, "Kid[1]").GetObject(), widget.Get());
    EXPECT_EQ(kids.GetObject(), nullptr);

    // Without a path finder installed, texts find no object.
    target.SetText(String::Wrap("Anything"));
    EXPECT_EQ(g->target.Get(), nullptr);
    SetObjectPathFinder([](const String& path) -> Object* {
        // The finder returns a bare pointer. The static Ref keeps the object alive until the field
        // has taken its own reference.
        static Ref<Object> found = new Gadget();
        return path.EqualsText("World.Ball") ? found.Get() : nullptr;
    });
    target.SetText(String::Wrap("World.Ball"));
    // The finder is global, so it has to be removed again or later tests would find objects by
    // text.
    SetObjectPathFinder(nullptr);
    EXPECT_NE(g->target.Get(), nullptr);
    target.SetObject(nullptr);
}

TEST(PropertyValue, ElementsPastTheEndReadAsZeroAndGrowTheArray) {
    Ref<Gadget> g = new Gadget();
    for (int32_t i = 1; i <= 3; ++i) {
        g->numbers.Append(i);
    }
    // Reading is enough to grow the array: index 9 brings the count from 3 to 10, and the new
    // elements are zero.
    EXPECT_EQ(At(g, "Numbers[9]").GetInt(), 0);
    ASSERT_EQ(g->numbers.Count(), 10);
    EXPECT_EQ(g->numbers[2], 3);
    EXPECT_EQ(g->numbers[9], 0);

    At(g, "Labels[2]").SetText(String::Wrap("third"));
    ASSERT_EQ(g->labels.Count(), 3);
    EXPECT_TRUE(g->labels[0].IsEmpty());
    EXPECT_TRUE(g->labels[2].EqualsText("third"));

    At(g, "Points[1]").SetVector(Vector{1.0f, 2.0f, 3.0f});
    ASSERT_EQ(g->points.Count(), 2);
    EXPECT_EQ(g->points[1].z, 3.0f);
}

TEST(PropertyValue, ResizeOnlyResizableArrays) {
    Ref<Gadget> g = new Gadget();
    At(g, "Data").Resize(4);
    EXPECT_EQ(g->data.Count(), 4);
    At(g, "Labels").Resize(3);
    At(g, "Labels[2]").SetText(String::Copy("kept until shrunk"));
    At(g, "Labels").Resize(1);
    EXPECT_EQ(g->labels.Count(), 1);
    At(g, "Numbers").Resize(5);  // not resizable: grows as written
    EXPECT_EQ(g->numbers.Count(), 0);
}

TEST(PropertyValue, AssignConverts) {
    Ref<Gadget> a = new Gadget();
    Ref<Gadget> b = new Gadget();
    for (int32_t i = 1; i <= 5; ++i) {
        a->numbers.Append(i);
    }
    b->numbers.Append(9);
    b->numbers.Append(9);
    // The whole array is replaced, not merged or appended: the two nines are gone and five
    // elements remain.
    At(b, "Numbers").Assign(At(a, "Numbers"));
    ASSERT_EQ(b->numbers.Count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(b->numbers[i], i + 1);
    }

    a->real = 2.9f;
    // Assigning a real to an integer cuts the fraction, so 2.9 gives 2. SetReal on an integer
    // rounds instead and turns 2.6 into 3.
    At(b, "Count").Assign(At(a, "Real"));
    EXPECT_EQ(b->count, 2);
    a->count = 7;
    At(b, "Real").Assign(At(a, "Count"));
    EXPECT_EQ(b->real, 7.0f);

    // Angles carry degrees; pairs copy between pairs.
    a->angle = 16384;
    At(b, "Angle").Assign(At(a, "Angle"));
    EXPECT_EQ(b->angle, 16384);
    // A real is taken as degrees, so -90 is stored as -16383. A text gives no angle, and the
    // assignment after that leaves the value alone.
    a->real = -90.0f;
    At(b, "Angle").Assign(At(a, "Real"));
    EXPECT_EQ(b->angle, -16383);
    At(b, "Angle").Assign(At(a, "Name"));
    EXPECT_EQ(b->angle, -16383);
    a->cell[0] = 5;
    a->cell[1] = -6;
    At(b, "Cell").Assign(At(a, "Cell"));
    EXPECT_EQ(b->cell[1], -6);
    // A single integer does not fill a pair, so the cell keeps the 5 it was given before, although
    // Count is 7.
    At(b, "Cell").Assign(At(a, "Count"));
    EXPECT_EQ(b->cell[0], 5);
    a->box[2] = 11;
    At(b, "Box").Assign(At(a, "Box"));
    EXPECT_EQ(b->box[2], 11);

    // The packed form has alpha in its top byte and red in the next. Here alpha is 0x80, or 128 /
    // 255, and red is 0xFF, or 1.
    a->packed = 0x80FF0000;
    At(b, "Colour").Assign(At(a, "Packed"));
    EXPECT_FLOAT_EQ(b->colour.r, 1.0f);
    EXPECT_FLOAT_EQ(b->colour.g, 0.0f);
    EXPECT_NEAR(b->colour.a, 128.0f / 255.0f, 1e-6f);
    At(b, "Colour").Assign(At(a, "Count"));
    EXPECT_FLOAT_EQ(b->colour.r, 1.0f);

    a->position = {1.0f, 2.0f, 3.0f};
    At(b, "Position").Assign(At(a, "Position"));
    EXPECT_EQ(b->position.y, 2.0f);
    // A vector does not convert to a rotation, so w keeps the 1 it has in a new object.
    At(b, "Rotation").Assign(At(a, "Position"));
    EXPECT_EQ(b->rotation.w, 1.0f);
    // A link takes the source handle itself and not the value behind it, so it now names Count of
    // a.
    At(b, "Link").Assign(At(a, "Count"));
    EXPECT_EQ(b->link, At(a, "Count"));
    a->matrix.m[3] = 4.0f;
    At(b, "Matrix").Assign(At(a, "Matrix"));
    EXPECT_EQ(b->matrix.m[3], 4.0f);
    // A matrix does not keep its old value when the source is no matrix: m[3] goes from 4 to 0.
    // The angle, the pair and the colour above stay as they were.
    At(b, "Matrix").Assign(At(a, "Count"));
    EXPECT_EQ(b->matrix.m[3], 0.0f);

    a->name = String::Wrap("copied");
    At(b, "Name").Assign(At(a, "Name"));
    EXPECT_TRUE(b->name.EqualsText("copied"));
    At(b, "Target").Assign(At(a, "Target"));
    EXPECT_EQ(b->target.Get(), nullptr);
}

TEST(PropertyValue, AccessorsCarryEveryValue) {
    Ref<Keeper> k = new Keeper();
    At(k, "Level").SetInt(12);
    EXPECT_EQ(k->level, 12);
    EXPECT_EQ(At(k, "Level").GetInt(), 12);
    EXPECT_EQ(Text(At(k, "Level")), "12");

    At(k, "Heading").SetVector(Vector{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(At(k, "Heading").GetVector().z, 3.0f);
    At(k, "Title").SetText(String::Wrap("Hello"));
    EXPECT_EQ(Text(At(k, "Title")), "Hello");

    At(k, "Values").Resize(3);
    ASSERT_EQ(k->values.size(), 3u);
    At(k, "Values[1]").SetInt(8);
    EXPECT_EQ(k->values[1], 8);
    EXPECT_EQ(At(k, "Values").Count(), 3);
    EXPECT_EQ(At(k, "Values[1]").GetInt(), 8);

    // A stored value with the notify flag: the owner hears a zero after each
    // write, also when the text changed nothing.
    k->sets.clear();
    At(k, "Notified").SetInt(4);
    At(k, "Notified").SetText(String::Wrap("5"));
    EXPECT_EQ(k->notified, 4);
    ASSERT_EQ(k->sets.size(), 2u);
    EXPECT_EQ(k->sets[0].name, "Notified");
    // The notice carries 0 and not the 4 that was written, so an owner that wants the new value
    // has to read the field.
    EXPECT_EQ(k->sets[0].value, 0);
}

TEST(PropertyValue, WritesFireConnectionsNewestFirst) {
    Ref<Gadget> source = new Gadget();
    Ref<Gadget> target = new Gadget();
    std::vector<int> fired;
    // Recorders 1 and 2 share a source, while 3 and 4 hang on others. A write to Count has to fire
    // 2 and then 1, the newest first, and leave the rest alone.
    new Recorder(At(source, "Count"), At(target, "Count"), &fired, 1);
    new Recorder(At(source, "Count"), At(target, "Real"), &fired, 2);
    new Recorder(At(source, "Real"), At(target, "Count"), &fired, 3);
    // An array has a single description for all its elements, so the index 1 in the handle is what
    // sets this connection apart from one on Numbers[0].
    new Recorder(At(source, "Numbers[1]"), At(target, "Count"), &fired, 4);

    At(source, "Count").SetInt(1);
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
    fired.clear();
    // A write that stores nothing still fires.
    At(source, "Count").SetText(String::Wrap("x"));
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
    fired.clear();
    // An element's connections fire for that element only.
    At(source, "Numbers[0]").SetInt(1);
    At(source, "Numbers[1]").SetInt(1);
    EXPECT_EQ(fired, (std::vector<int>{4}));
}

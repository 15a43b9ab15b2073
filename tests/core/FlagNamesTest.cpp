/*
 * Checks that bit masks turn into name lists and that name lists turn back into masks, with bit n
 * standing for the name at index n. One pair of functions works on a growable array that parsing
 * may extend. The other takes a fixed array and its count.
 */
#include "core/FlagNames.h"

#include <gtest/gtest.h>

namespace {

Array<String> Names(std::initializer_list<const char*> list) {
    Array<String> names;
    for (const char* n : list) {
        names.Append(String::Wrap(n));
    }
    return names;
}

// -2 has the bits of B and C set and still gives empty text, while 25 (1 + 8 + 16) keeps A and
// drops the two bits without a name.
TEST(FlagNames, FlagsToString) {
    const Array<String> names = Names({"A", "B", "C"});
    struct Case {
        int32_t flags;
        const char* text;
    } cases[] = {{5, "A|C"}, {-1, "*"}, {0, ""}, {-2, ""}, {2, "B"}, {1 | 8 | 16, "A"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(FlagsToString(names, c.flags).EqualsText(c.text)) << c.flags;
    }
}

TEST(FlagNames, StringToFlags) {
    Array<String> names = Names({"A", "B", "C"});
    struct Case {
        const char* text;
        int32_t flags;
    } cases[] = {{"a | c", 5}, {" C|a ", 5}, {"*", -1}, {"", 0}, {"b", 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(StringToFlags(names, String::Wrap(c.text)), c.flags) << c.text;
    }
    EXPECT_EQ(names.Count(), 3);
    // An unknown word is appended and takes the next bit: index 3, so 1 << 3 = 8.
    EXPECT_EQ(StringToFlags(names, String::Wrap("D")), 8);
    EXPECT_EQ(names.Count(), 4);
    EXPECT_TRUE(names[3].EqualsText("D"));
}

TEST(FlagNames, BitsBeyondThirtyTwoNamesGiveNoFlag) {
    Array<String> names;
    String text;
    for (int i = 0; i < 34; ++i) {
        text += String::FromDecimal(i);
        text += ' ';
    }
    // Numbers are words like any other.
    EXPECT_EQ(StringToFlags(names, text), -1);
    // Words 0 to 31 fill every bit, hence -1; the last two are still stored as names.
    EXPECT_EQ(names.Count(), 34);
}

}  // namespace

TEST(ChannelNames, MasksAndNamesBothWays) {
    const char* const names[] = {"Position", "Tangents", "Orientation", "Camera"};
    EXPECT_TRUE(MaskToNames(3, names, 4).EqualsText("Position,Tangents"));
    EXPECT_TRUE(MaskToNames(0x18, names, 4).EqualsText("Camera"));
    EXPECT_TRUE(MaskToNames(0, names, 4).IsEmpty());
    EXPECT_EQ(NamesToMask(String::Wrap("Tangents Position Camera"), 4, names), 11u);
    // Empty pieces and the unknown word add nothing, leaving 1 + 4 = 5.
    EXPECT_EQ(NamesToMask(String::Wrap(",Position,,Wings Orientation"), 4, names), 5u);
    EXPECT_EQ(NamesToMask(String(), 4, names), 0u);
}

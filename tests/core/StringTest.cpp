/*
 * Exercises String, a one-pointer handle to a reference-counted text buffer, through its public
 * calls. Tests about text run a table of cases through one loop and print the failing case; tests
 * about ownership compare GetBuffer() pointers, because equal text alone can't show whether a
 * buffer was shared, reused or copied. Two kinds of buffer matter throughout: a wrapper that
 * points at text owned elsewhere, and an inline one that can be changed in place while a single
 * String holds it. Str turns results into std::string by length, so that text without a closing
 * NUL compares correctly too.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The text as the String holds it, by its length (works for every String).
std::string Str(const String& s) {
    // The zero check comes first because an empty String may have no buffer at all, and then there
    // is no text to build from.
    return s.Length() ? std::string(s.Text(), static_cast<size_t>(s.Length())) : std::string();
}

// An inline buffer of its own with plenty of room.
String Owned(const char* text) {
    // Tests that expect writing in place start here rather than from Wrap, since a wrapped literal
    // must be left untouched and forces a move to another buffer.
    return String::Copy(text);
}

// ---------------------------------------------------------------------------
// Making and reading

TEST(StringTest, WrapSharesTheLiteralAndCopiesOwnTheirText) {
    // Wrap keeps this address instead of the characters, so the array has to outlive every String
    // made from it.
    static const char literal[] = "Node";
    const String a = String::Wrap(literal);
    const String b = String::Wrap(literal);
    // Both sides are pointers, so this compares addresses and not characters.
    EXPECT_EQ(a.Text(), literal);
    EXPECT_TRUE(a.GetBuffer()->IsWrapper());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Length(), 4);

    // Null text, empty text and a count of zero all end in the same form, a String with no buffer.
    // Callers can therefore meet a null GetBuffer() from any of these makers.
    EXPECT_EQ(String::Wrap(nullptr).GetBuffer(), nullptr);
    EXPECT_EQ(String::Wrap("").GetBuffer(), nullptr);
    EXPECT_EQ(String::Copy("abc", 0).GetBuffer(), nullptr);
    EXPECT_EQ(String::Copy(nullptr).GetBuffer(), nullptr);

    const String copy = String::Copy(literal);
    EXPECT_NE(copy.Text(), literal);
    EXPECT_FALSE(copy.GetBuffer()->IsWrapper());
    // The copy closes its own text: four characters at 0 to 3, then the NUL at index 4.
    EXPECT_EQ(copy.Text()[4], '\0');
    EXPECT_EQ(Str(String::Copy("abcdef", 3)), "abc");

    const String shared = copy;
    EXPECT_EQ(shared.GetBuffer(), copy.GetBuffer());
    // copy and shared are the two holders. A copied String adds a reference and duplicates no
    // text, which is why the changing methods must look at the count before they write.
    EXPECT_EQ(copy.GetBuffer()->GetRefCount(), 2);
    // The handle is no larger than a pointer, so length and reference count have to live with the
    // buffer.
    EXPECT_EQ(sizeof(String), sizeof(void*));
}

// Emptiness has two forms, no buffer and a buffer of length 0, and the comparisons must treat them
// as equal in both directions.
TEST(StringTest, AnEmptyBufferReadsAsTheEmptyText) {
    // Nothing to keep: the identifier filter still hands back a buffer.
    const String none = String::Wrap("!!").ToIdentifier();
    ASSERT_NE(none.GetBuffer(), nullptr);
    EXPECT_EQ(none.Length(), 0);
    EXPECT_TRUE(none.Equals(String::Empty));
    EXPECT_TRUE(String::Empty.Equals(none));
    EXPECT_TRUE(none.EqualsText(""));
    // Null text is where the two forms differ: it equals a String without a buffer but not one
    // that holds an empty buffer.
    EXPECT_FALSE(none.EqualsText(nullptr));
    EXPECT_TRUE(String::Empty.EqualsText(nullptr));
    EXPECT_TRUE(String::Empty.EqualsText(""));
    EXPECT_FALSE(String::Empty.EqualsText("a"));
}

TEST(StringTest, WrappedDataWithoutANulIsReadByItsLength) {
    // "abc" is followed by other text: nothing may read past its three chars.
    static const char data[] = "abcXYZ";
    // Index 3 of the data is 'X' and not a NUL, so every method below must stop by the stored
    // length.
    const String s = String::WrapData(data, 3);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_TRUE(s.EqualsNoCase(String::Wrap("ABC")));
    EXPECT_TRUE(s.Equals(String::Wrap("abc")));
    EXPECT_TRUE(s.EqualsText("abc"));
    // The bytes in memory do continue with 'X', so a comparison that ran past the length would
    // wrongly succeed here.
    EXPECT_FALSE(s.EqualsText("abcX"));
    // "cX" stands at index 2 of the array but crosses the end of the String, so it must not be
    // found.
    EXPECT_EQ(s.Find("cX"), -1);
    EXPECT_TRUE(s.MatchWildcard("*c"));
    // Joining copies the three characters into a buffer of the result's own, which gets the
    // closing NUL that the wrapped data lacks.
    String joined = s + "!";
    EXPECT_EQ(Str(joined), "abc!");
    EXPECT_EQ(joined.Text()[4], '\0');
    EXPECT_EQ(String::WrapData(data, 0).GetBuffer(), nullptr);
    EXPECT_EQ(String::WrapData(nullptr, 3).GetBuffer(), nullptr);
}

// A character counts as its code minus '0', with no check that it is a digit. For "4a" that is 4 *
// 10 + (97 - 48) = 89. The overlong 4294967297 is 2^32 + 1, so 1 remains after wrapping to 32
// bits.
TEST(StringTest, ToIntTakesEveryCharacterAsADigit) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"-42", -42}, {"4a", 89}, {"-", 0}, {"", 0}, {"0", 0}, {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        // Overlong text wraps around rather than overflowing.
        {"4294967297", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String::Wrap(c.text).ToInt(), c.value) << c.text;
    }
    EXPECT_EQ(String::Empty.ToInt(), 0);
}

// An empty or null needle is found at the start position itself, as long as that lies within the
// text: from 2 it gives 2, but from 6 in the five characters of "hello" it gives -1. A needle must
// fit between the start and the end, so "lo" from 4 fails with only "o" left.
TEST(StringTest, Find) {
    const String hello = String::Wrap("hello");
    const struct {
        const char* needle;
        int32_t start;
        int32_t found;
    } cases[] = {
        {"lo", 0, 3}, {"lo", 4, -1}, {"", 2, 2}, {"l", 3, 3}, {"hello", 0, 0}, {"hellos", 0, -1},
        {"h", -5, 0},  // a negative start searches from the beginning
        {"", 6, -1},   {nullptr, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hello.Find(c.needle, c.start), c.found) << (c.needle ? c.needle : "null") << " from " << c.start;
    }
    EXPECT_EQ(String::Empty.Find("a"), -1);
    // The empty needle is found at 0 even where there is no buffer to search.
    EXPECT_EQ(String::Empty.Find(""), 0);
}

// ---------------------------------------------------------------------------
// Comparing

TEST(StringTest, ComparisonsExactAndWithoutCase) {
    const struct {
        const char* a;
        const char* b;
        bool exact;
        // Ignoring case means accepting codes that differ by 32. "0" is 48 and "P" is 80, so they
        // match; as signed characters 0x10 is 16 and 0xF0 is -16, again 32 apart.
        bool noCase;
    } cases[] = {
        {"PLAYER1", "player1", false, true},
        {"Node", "Node", true, true},
        // Any two codes 32 apart match, letters or not.
        {"0", "P", false, true},
        {" ", "@", false, true},
        {"\x10", "\xF0", false, true},
        {"a", "b", false, false},
        {"abc", "ab", false, false},
        {"", "", true, true},
    };
    for (const auto& c : cases) {
        const String a = String::Wrap(c.a);
        const String b = String::Wrap(c.b);
        EXPECT_EQ(a.Equals(b), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(a.EqualsText(c.b), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(a.EqualsNoCase(b), c.noCase) << c.a << " / " << c.b;
        EXPECT_EQ(a.EqualsTextNoCase(c.b), c.noCase) << c.a << " / " << c.b;
        // The operands are swapped to show that the order doesn't matter, whichever side holds the
        // larger code.
        EXPECT_EQ(b.EqualsNoCase(a), c.noCase) << c.b << " / " << c.a;
    }
}

// The empty part begins and ends every text, the empty one included. A part longer than the text
// must be refused before comparing: for "abc" in "ab" a suffix would have to start at index -1.
TEST(StringTest, PrefixAndSuffix) {
    const struct {
        const char* text;
        const char* part;
        bool starts;
        bool ends;
        bool startsNoCase;
        bool endsNoCase;
    } cases[] = {
        {"Texture.png", "Texture", true, false, true, false},
        {"Texture.png", ".PNG", false, false, false, true},
        {"Texture.png", "texture", false, false, true, false},
        {"Texture.png", "", true, true, true, true},
        {"ab", "abc", false, false, false, false},
        {"", "", true, true, true, true},
        {"", "a", false, false, false, false},
        {"abc", "abc", true, true, true, true},
    };
    for (const auto& c : cases) {
        const String s = String::Wrap(c.text);
        const String part = String::Wrap(c.part);
        EXPECT_EQ(s.StartsWith(part), c.starts) << c.text << " / " << c.part;
        EXPECT_EQ(s.EndsWith(part), c.ends) << c.text << " / " << c.part;
        EXPECT_EQ(s.StartsWithNoCase(part), c.startsNoCase) << c.text << " / " << c.part;
        EXPECT_EQ(s.EndsWithNoCase(part), c.endsNoCase) << c.text << " / " << c.part;
    }
}

// The result is 1 when the first text sorts before the second, the opposite of strcmp, so a sort
// that uses it must allow for the sign. A text that is a prefix of the other sorts first, and null
// counts as empty text.
TEST(StringTest, CompareTextHasTheReversedSign) {
    const struct {
        const char* a;
        const char* b;
        // For the last row, 0xE9 as a signed character is -23, which is below the 97 of "a".
        int result;
    } cases[] = {
        {"abc", "abd", 1}, {"abd", "abc", -1}, {"ab", "abc", 1}, {"abc", "ab", -1},
        {"abc", "abc", 0}, {"", "", 0},       {nullptr, "", 0},  {"a", nullptr, -1},
        // Characters are signed: a byte above 0x7F sorts before "a".
        {"\xE9", "a", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareText(c.a, c.b), c.result) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    }
}

// The text after a wildcard is taken at its first occurrence and the match never goes back for a
// later one. "*o" on "foo" stops at index 1 and leaves an "o" over, while "*oo" uses up the whole
// text. In "abxbc" the pattern "a*bc" passes the b at index 1, because x follows it, and takes
// "bc" at index 3. A wildcard may also stand for nothing, as "a?c" on "ac" shows.
TEST(StringTest, MatchWildcard) {
    const struct {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"Node12", "node*", true},
        {"Node12", "N?2", true},  // "?" matches a run, like "*"
        {"Node12", "*1", false},  // text left over, no retry
        {"Node12", "", false},
        {"Node12", nullptr, false},
        {"Node12", "*", true},
        {"Node12", "NODE12", true},
        {"Node12", "Node1", false},
        {"Node12", "Node12*", true},
        {"Node12", "Node123", false},
        {"fo", "*o", true},
        {"foxo", "*o", false},  // the first "o" uses the pattern up: "xo" is left over
        {"foo", "*o", false},
        {"foo", "*oo", true},
        {"abc", "a?c", true},
        {"ac", "a?c", true},
        {"abxbc", "a*bc", true},
        {"", "*x", true},  // only the first pattern character counts
        {"", "", true},
        {"", nullptr, true},
        {"", "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String::Wrap(c.text).MatchWildcard(c.pattern), c.match)
            << c.text << " / " << (c.pattern ? c.pattern : "null");
    }
}

// ---------------------------------------------------------------------------
// Joining: operands are values

TEST(StringTest, ConcatenationLeavesHeldOperandsUnchanged) {
    String a = Owned("ab");
    // The raw pointer takes no reference, so it leaves the count at 1 and serves only to recognise
    // the buffer later.
    ByteBuffer* aBuffer = a.GetBuffer();
    const String x = Owned("x");

    // a is the only holder of a buffer with room, yet its text stays.
    const String c = a + x;
    EXPECT_EQ(Str(a), "ab");
    EXPECT_EQ(Str(x), "x");
    EXPECT_EQ(Str(c), "abx");
    EXPECT_EQ(a.GetBuffer(), aBuffer);
    EXPECT_NE(c.GetBuffer(), aBuffer);
    EXPECT_NE(c.GetBuffer(), x.GetBuffer());
    // Still one holder: the result neither shares a's buffer nor keeps a hidden reference to it.
    EXPECT_EQ(aBuffer->GetRefCount(), 1);

    // A shared left operand: both holders keep their text.
    const String b = a;
    // With b holding the same buffer, a write through a would show in b as well, so both are
    // checked.
    const String d = a + x;
    EXPECT_EQ(Str(a), "ab");
    EXPECT_EQ(Str(b), "ab");
    EXPECT_EQ(Str(d), "abx");

    // The right operand alone with room is not written either.
    const String wrapped = String::Wrap("lit");
    const String e = wrapped + x;
    EXPECT_EQ(Str(e), "litx");
    EXPECT_EQ(Str(x), "x");
    EXPECT_EQ(Str("pre" + x), "prex");
    EXPECT_EQ(Str(x), "x");
    EXPECT_EQ(Str(a + 'c'), "abc");
    EXPECT_EQ(Str(a + "cd"), "abcd");
    EXPECT_EQ(Str(a), "ab");
    // Both operands are the same buffer, so the text must be read twice from a source that stays
    // unchanged in between.
    EXPECT_EQ(Str(String::Concat(a, a)), "abab");
    EXPECT_EQ(Str(a), "ab");
}

TEST(StringTest, ConcatenationReusesTheBufferOfAnOperandGivenUp) {
    String a = Owned("ab");
    ByteBuffer* aBuffer = a.GetBuffer();
    // std::move marks a as given up, and only that allows the sum to write into its buffer.
    // Afterwards a holds no buffer, so there is still a single owner.
    const String c = std::move(a) + String::Wrap("x");
    EXPECT_EQ(c.GetBuffer(), aBuffer);
    EXPECT_EQ(Str(c), "abx");
    EXPECT_EQ(a.GetBuffer(), nullptr);

    // The right operand given up takes the left text in front.
    String b = Owned("yz");
    ByteBuffer* bBuffer = b.GetBuffer();
    // The left operand is a wrapped literal that can't be written, so b's buffer is the one to
    // reuse. "yz" has to end up behind "wx" within it, with the NUL now at index 4.
    const String d = String::Wrap("wx") + std::move(b);
    EXPECT_EQ(d.GetBuffer(), bBuffer);
    EXPECT_EQ(Str(d), "wxyz");
    EXPECT_EQ(d.Text()[4], '\0');

    String t = Owned("12");
    ByteBuffer* tBuffer = t.GetBuffer();
    const String e = "0" + std::move(t);
    EXPECT_EQ(e.GetBuffer(), tBuffer);
    EXPECT_EQ(Str(e), "012");

    // A chain builds in the first temporary's buffer.
    const String n = String::FromDecimal(7);
    // Every step yields a temporary, which the next + may take over. n is a named const String in
    // the middle of the chain, so it is only read and still says "7" afterwards.
    const String chain = String::FromDecimal(1) + "-" + n + '-' + String::Wrap("end");
    EXPECT_EQ(Str(chain), "1-7-end");
    EXPECT_EQ(Str(n), "7");
}

TEST(StringTest, AppendLeavesAHeldOperandAndTakesOverAGivenOne) {
    static const char literal[] = "left";
    String s = String::Wrap(literal);
    String t = Owned("right");
    ByteBuffer* tBuffer = t.GetBuffer();

    // Neither side may be written: s points at the literal and t is still held. The result
    // therefore needs a third buffer.
    s += t;
    EXPECT_EQ(Str(s), "leftright");
    EXPECT_EQ(Str(t), "right");
    EXPECT_NE(s.GetBuffer(), tBuffer);
    EXPECT_STREQ(literal, "left");

    String w = String::Wrap(literal);
    // Here t is given up, so its buffer takes "left" in front and w becomes its holder.
    w += std::move(t);
    EXPECT_EQ(w.GetBuffer(), tBuffer);
    EXPECT_EQ(Str(w), "leftright");
    EXPECT_EQ(t.GetBuffer(), nullptr);

    // Onto an empty String: it shares the other's buffer.
    String empty;
    const String held = Owned("x");
    empty += held;
    EXPECT_EQ(empty.GetBuffer(), held.GetBuffer());
    // empty and held share one buffer at this point, so the append must copy first or held would
    // turn into "xy".
    empty += 'y';
    EXPECT_EQ(Str(held), "x");
    EXPECT_EQ(Str(empty), "xy");

    String self = Owned("ab");
    // Source and target are the same buffer, so the number of characters to add must be fixed
    // before writing begins.
    self += self;
    EXPECT_EQ(Str(self), "abab");
    // The argument points into the buffer being extended. The first character written replaces the
    // NUL that ends the source, so a copy that looked for the NUL as it went would not stop at the
    // old four characters.
    self.AppendText(self.Text());
    EXPECT_EQ(Str(self), "abababab");
}

TEST(StringTest, AppendWritesInPlaceOnlyAnUnsharedInlineBuffer) {
    String s = Owned("ab");
    ByteBuffer* own = s.GetBuffer();
    s += "cd";
    s += 'e';
    s += Owned("f");
    // A text, a character and a String were appended, and none of the three ways changed the
    // buffer.
    EXPECT_EQ(s.GetBuffer(), own);
    EXPECT_EQ(Str(s), "abcdef");

    // AppendText on the empty String wraps, no copy.
    static const char literal[] = "lit";
    String wrapped;
    wrapped.AppendText(literal);
    EXPECT_EQ(wrapped.Text(), literal);
    // Appending nothing must leave the wrapper alone: Text() is still the literal's own address
    // afterwards.
    wrapped.AppendText(nullptr);
    wrapped.AppendText("");
    EXPECT_EQ(wrapped.Text(), literal);

    // A wrapped literal appended to moves to a pooled buffer.
    wrapped.AppendText("eral");
    EXPECT_FALSE(wrapped.GetBuffer()->IsWrapper());
    EXPECT_EQ(Str(wrapped), "literal");
    EXPECT_STREQ(literal, "lit");

    // Appending to a shared buffer leaves the other holder's text.
    String first = Owned("ab");
    const String second = first;
    // The buffer has room, but second holds it too. Being shared alone is reason enough to move.
    first += 'c';
    EXPECT_EQ(Str(second), "ab");
    EXPECT_EQ(Str(first), "abc");
    EXPECT_NE(first.GetBuffer(), second.GetBuffer());
}

TEST(StringTest, AFullBufferMovesBeforeItsNulWouldReachTheCapacity) {
    // Fill a buffer in place up to capacity - 1 characters: the NUL takes the
    // last byte, so one more character must move the text.
    String s = String::Copy(std::string(1000, 'a').c_str());
    ByteBuffer* full = s.GetBuffer();
    const int32_t capacity = full->Capacity();
    // With a capacity of 1024, say, this stops at 1022 characters. The "b" below makes 1023, and
    // the NUL then takes index 1023, the last byte.
    while (s.Length() < capacity - 2) {
        s += 'a';
    }
    s += "b";
    // The rest of the test only means something for a buffer filled to the brim in place, so a
    // failure here ends it.
    ASSERT_EQ(s.GetBuffer(), full);
    ASSERT_EQ(s.Length(), capacity - 1);
    EXPECT_EQ(s.Text()[capacity - 1], '\0');

    const String before = s;
    String byChar = before;
    byChar += 'c';
    String byText = before;
    byText += "c";
    String byString = before;
    byString += String::Wrap("c");
    for (const String* grown : {&byChar, &byText, &byString}) {
        EXPECT_NE(grown->GetBuffer(), full);
        EXPECT_EQ(grown->Length(), capacity);
        // The grown text has as many characters as the old capacity, and its NUL needs one byte
        // more, so an equal capacity would be too small.
        EXPECT_GT(grown->GetBuffer()->Capacity(), capacity);
        EXPECT_EQ(grown->Text()[capacity], '\0');
    }
    // The filled buffer alone also refuses the extra character.
    const String alone = std::move(s) + 'c';
    EXPECT_NE(alone.GetBuffer(), full);
    // The "b" at the end marks the last character that fitted, so an overwritten last place would
    // show up here.
    EXPECT_EQ(Str(before), std::string(capacity - 2, 'a') + "b");
}

// ---------------------------------------------------------------------------
// Changing in place and copy-on-write

TEST(StringTest, ChopAndRemoveCopyASharedOrWrappedBufferFirst) {
    static const char literal[] = "abcdef";
    String wrapped = String::Wrap(literal);
    wrapped.Chop(2);
    EXPECT_EQ(Str(wrapped), "abcd");
    EXPECT_STREQ(literal, "abcdef");
    // The first change already moved the text off the literal. Remove then works on "abcd" and
    // takes the two characters from index 1.
    wrapped.Remove(1, 2);
    EXPECT_EQ(Str(wrapped), "ad");

    String owned = Owned("abcdef");
    const String other = owned;
    // other shares the buffer, so this first change makes the copy; the Chop after it works on
    // owned's own text, giving "bcdef" and then "bcde".
    owned.Remove(0, 1);
    owned.Chop(1);
    EXPECT_EQ(Str(owned), "bcde");
    EXPECT_EQ(Str(other), "abcdef");

    // Since that copy owned is the only holder, so the next two changes must stay in this buffer:
    // "bcde" becomes "bcd" and then "bd".
    ByteBuffer* own = owned.GetBuffer();
    owned.Chop(1);
    owned.Remove(1, 1);
    EXPECT_EQ(owned.GetBuffer(), own);
    EXPECT_EQ(Str(owned), "bd");
    EXPECT_EQ(owned.Text()[2], '\0');
}

TEST(StringTest, ChopRemoveAndInsertEdges) {
    String s = Owned("abc");
    s.Chop(10);
    // Chopping more than there is drops the buffer altogether instead of leaving one of length 0.
    EXPECT_EQ(s.GetBuffer(), nullptr);

    // The count is compared with the whole length before the position matters: 5 of "abc" at 2
    // empties it, but 5 of "abcdef" at 4 removes only "ef". A position outside the text, or a
    // count of zero, changes nothing.
    const struct {
        const char* text;
        int32_t position;
        int32_t count;
        const char* result;
    } removals[] = {
        {"abc", 1, 1, "ac"},
        {"abc", 2, 5, ""},  // a count of at least the length empties, whatever the position
        {"abcdef", 4, 5, "abcd"},  // past the end: only what is there goes
        {"abc", 5, 1, "abc"},
        {"abc", -1, 1, "abc"},
        {"abc", 1, 0, "abc"},
    };
    for (const auto& r : removals) {
        String t = Owned(r.text);
        t.Remove(r.position, r.count);
        EXPECT_EQ(Str(t), r.result) << r.text << " at " << r.position << " count " << r.count;
    }

    String chopped = Owned("abc");
    chopped.Chop(0);
    chopped.Chop(-3);
    EXPECT_EQ(Str(chopped), "abc");

    const struct {
        const char* text;
        int32_t position;
        const char* result;
    } inserts[] = {
        {"ac", 1, "abc"}, {"bc", 0, "abc"}, {"ab", 2, "abc"}, {"", 0, "b"}, {"ab", 9, "abb"}, {"bc", -1, "abc"},
    };
    for (const auto& i : inserts) {
        String t = String::Wrap(i.text);
        // Reads the character to insert out of the expected result, at the place where it should
        // land. Position 9 is limited to 2 and gives 'b', which is appended; -1 becomes 0 and
        // gives 'a', which goes in front.
        const char c = i.result[i.position < 0 ? 0 : (i.position > 2 ? 2 : i.position)];
        t.InsertChar(c, i.position);
        EXPECT_EQ(Str(t), i.result) << i.text << " at " << i.position;
        EXPECT_EQ(t.Text()[t.Length()], '\0');
    }
}

// The end is exclusive, and an end before the start means the rest of the text: (4, 1) gives "ef"
// and (0, -1) everything. An equal start and end gives nothing, and a negative start counts as 0.
TEST(StringTest, SubString) {
    const String s = String::Wrap("abcdef");
    const struct {
        int32_t start;
        int32_t end;
        const char* result;
    } cases[] = {
        {2, 100, "cdef"}, {3, 3, ""}, {4, 1, "ef"}, {0, -1, "abcdef"}, {0, 2, "ab"},
        {6, 6, ""},  {9, 10, ""},  // a start past the text gives nothing
        {-2, 2, "ab"},
        // At the end of the text: end at the length and one past it, start
        // at the length.
        {0, 6, "abcdef"}, {0, 7, "abcdef"}, {5, 6, "f"}, {5, 7, "f"}, {6, 7, ""}, {6, -1, ""}, {6, 2, ""},
    };
    for (const auto& c : cases) {
        const String sub = s.SubString(c.start, c.end);
        EXPECT_EQ(Str(sub), c.result) << c.start << ".." << c.end;
        // An empty result can come without a buffer, so the NUL is looked for only when there is
        // text.
        if (sub.Length()) {
            EXPECT_EQ(sub.Text()[sub.Length()], '\0');
        }
    }
    EXPECT_EQ(s.SubString(3, 3).GetBuffer(), nullptr);
}

// The base name runs from the last slash to the last dot after it, but a leading dot is kept, as
// in ".hidden". Word separation puts a space before a capital even if one is there already, hence
// two in "12  Holes!", while a digit gets one after a letter but not after a space or another
// digit. The identifier drops spaces, punctuation and leading digits.
TEST(StringTest, DerivedTexts) {
    const struct {
        const char* text;
        const char* baseName;
        const char* words;
        const char* identifier;
    } cases[] = {
        {"a/b.c/name.ext", "name", "a/b.c/name.ext", "abcnameext"},
        {"dir/.hidden", ".hidden", "dir/.hidden", "dirhidden"},
        {"a.b/c", "c", "a.b/c", "abc"},
        {"WobbleCourse2", "WobbleCourse2", "Wobble Course 2", "WobbleCourse2"},
        {"ABC", "ABC", "A B C", "ABC"},
        {"x", "x", "x", "x"},
        {"dir/", "", "dir/", "dir"},
        {"12 Holes!", "12 Holes!", "12  Holes!", "Holes"},
        {"Hole 2-b", "Hole 2-b", "Hole 2-b", "Hole2b"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const String s = String::Wrap(c.text);
        EXPECT_EQ(Str(s.BaseName()), c.baseName) << c.text;
        EXPECT_EQ(Str(s.SeparateWords()), c.words) << c.text;
        EXPECT_EQ(Str(s.ToIdentifier()), c.identifier) << c.text;
    }
    const String mixed = String::Wrap("Mixed_Case-9z");
    EXPECT_EQ(Str(mixed.ToUpper()), "MIXED_CASE-9Z");
    EXPECT_EQ(Str(mixed.ToLower()), "mixed_case-9z");
    EXPECT_EQ(Str(mixed.ReplaceChar('-', '/')), "Mixed_Case/9z");
    // The conversions return new Strings, so the source still reads as it did.
    EXPECT_EQ(Str(mixed), "Mixed_Case-9z");
    EXPECT_EQ(String::Empty.ReplaceChar('a', 'b').GetBuffer(), nullptr);

    const String prefixed = String::Wrap("abc").LengthPrefixed();
    EXPECT_EQ(prefixed.Length(), 0);
    // Length() reports 0 for this form, so the raw bytes are compared: the count 3, the three
    // characters and the NUL make five.
    EXPECT_EQ(std::memcmp(prefixed.Text(), "\3abc", 5), 0);
}

// ---------------------------------------------------------------------------
// Numbers

TEST(StringTest, IntegersInEveryBase) {
    const struct {
        int32_t value;
        int32_t base;
        const char* text;
    } cases[] = {
        {255, 16, "0xFF"},
        {-1, 16, "0xFFFFFFFF"},
        {0, 16, "0x0"},
        {5, 2, "0b101"},
        {-5, 10, "-5"},
        {0, 10, "0"},
        {std::numeric_limits<int32_t>::min(), 10, "-2147483648"},
        {std::numeric_limits<int32_t>::max(), 10, "2147483647"},
        {4096, 0, "@1000"},
        {-1, 2, "0b11111111111111111111111111111111"},
        {35, 36, "Z"},
        {8, 8, "10"},
        {-1, 8, "37777777777"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(String::FromInteger(c.value, c.base)), c.text) << c.value << " base " << c.base;
    }
    EXPECT_EQ(Str(String::FromDecimal(-42)), "-42");
    // Bases without digits give nothing rather than looping or inventing characters.
    for (int32_t base : {1, -2, 37}) {
        EXPECT_EQ(String::FromInteger(10, base).GetBuffer(), nullptr) << base;
    }
    // Addresses keep every bit of the pointer.
    const void* address = reinterpret_cast<const void*>(static_cast<uintptr_t>(0xABCDu) << 32 | 0x1234u);
    EXPECT_EQ(Str(String::FromAddress(address)), sizeof(void*) == 8 ? "@ABCD00001234" : "@1234");
    EXPECT_EQ(Str(String::FromAddress(nullptr)), "@0");
}

// Decimals are cut off and not rounded: 1.25 gives "1.2" and 2.999 gives "2.99". The float nearest
// to 2.675 lies just below it, hence "2.674". The sign survives an integer part of 0, as in
// "-0.5", and the point stays even with no decimals.
TEST(StringTest, RealsHaveTruncatedDecimals) {
    const struct {
        float value;
        int32_t decimals;
        const char* text;
    } cases[] = {
        {-0.5f, 1, "-0.5"},   {1.25f, 1, "1.2"},  {-3.75f, 2, "-3.75"}, {7.0f, 0, "7."},   {-0.25f, 2, "-0.25"},
        {2.999f, 2, "2.99"},  {2.675f, 3, "2.674"}, {0.7f, 3, "0.700"}, {0.0f, 1, "0.0"},  {-0.0f, 1, "0.0"},
        {123456.0f, 1, "123456.0"},
        // Values outside the int range and NaN stay defined.
        {1e20f, 1, "2147483647.9"},
        {-1e20f, 0, "-2147483648."},
        {std::nanf(""), 2, "0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(String::FromReal(c.value, c.decimals)), c.text) << c.value << " / " << c.decimals;
    }
    const String many = String::FromReal(0.5f, 5000);
    // The 2 stands for the leading "0."; a larger request is limited to kMaxDecimals digits, and a
    // negative one counts as zero.
    EXPECT_EQ(many.Length(), 2 + String::kMaxDecimals);
    EXPECT_EQ(Str(String::FromReal(1.5f, -3)), "1.");
}

// The range is chosen after rounding: 59995 ms rounds to 60.00 seconds and so moves on to
// "1:00.0". Below a minute there are two decimals and an "s", above it one decimal. Minutes are
// padded to two digits only behind hours: 3725000 ms is 1 h, 2 min and 5 s.
TEST(StringTest, Times) {
    const struct {
        int32_t milliseconds;
        const char* text;
    } cases[] = {
        {1500, "1.50s"},      {59990, "59.99s"},   {59995, "1:00.0"},   {60000, "1:00.0"},
        {65000, "1:05.0"},    {754500, "12:34.5"}, {3600000, "1:00:00.0"}, {3725000, "1:02:05.0"},
        {4210000, "1:10:10.0"}, {0, "0.00s"},     {-1500, "-1.50s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(String::FromTime(c.milliseconds)), c.text) << c.milliseconds;
    }
}

// Words cover 0 to 99 and anything outside falls back to digits. A tens word is followed by its
// unit word even when that is zero, so 20 reads "Twenty Zero".
TEST(StringTest, NumberWords) {
    const struct {
        int32_t n;
        const char* text;
    } cases[] = {
        {0, "Zero"},          {7, "Seven"},         {19, "Nineteen"},    {20, "Twenty Zero"}, {35, "Thirty Five"},
        {42, "Fourty Two"},   {99, "Ninety Nine"},  {100, "100"},        {-3, "-3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(String::NumberInWords(c.n)), c.text) << c.n;
    }
    // The words are shared, not copied, and a caller changing its copy leaves them be.
    String seven = String::NumberInWords(7);
    EXPECT_EQ(seven.GetBuffer(), String::NumberInWords(7).GetBuffer());
    // seven shares its buffer with the stored word, so this append has to move to another buffer
    // or later calls would return the changed text.
    seven += "teen";
    EXPECT_EQ(Str(String::NumberInWords(7)), "Seven");
}

// The spacing is part of the format: one space after the opening brace and after each comma, none
// before the closing brace.
TEST(StringTest, IntTuples) {
    EXPECT_EQ(Str(String::FromIntPair(3, -4)), "{ 3, -4}");
    EXPECT_EQ(Str(String::FromIntTriple(1, 0, -20)), "{ 1, 0, -20}");
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <sstream>
#include <cmath>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "XMLTesting.h"

namespace {

// Reads one Item whose element holds the given lines.
Ref<Item> ReadItem(const std::string& body) {
    Ref<XMLObjectStream> stream = ReadingStream("<Item id=\"0\">\n" + body + "</Item>\n");
    Ref<Object> object = stream->ReadObject(Property::Empty());
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kEndOfStream);
    return ObjectCast<Item>(object.Get());
}

// The lines without the place each names (", at offset N").
std::vector<std::string> Unplaced(const std::vector<std::string>& lines) {
    std::vector<std::string> unplaced;
    for (const std::string& line : lines) {
        const size_t at = line.find(", at offset ");
        unplaced.push_back(at == std::string::npos ? line : line.substr(0, at));
    }
    return unplaced;
}

}  // namespace

TEST(XMLValues, IntegerForms) {
    // Every way a hand writes an integer reads as the number written.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"0x1F", 31},       {"-12", -12},       {"\"7\"", 7},          {"0xff", 255},
        {"0xFFFFFFFF", -1}, {"", 0},            {"+3", 3},             {"0X1F", 31},
        {"007", 7},         {"-0", 0},          {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"0x80000000", INT32_MIN}, {"\" 7 \"", 7}, {"0x0000000000FF", 255}};
    for (const auto& c : cases) {
        const LogCapture log;
        Ref<Item> item = ReadItem("\t<Count>" + c.first + "</Count>\n\t<Name>after</Name>\n");
        ASSERT_TRUE(item) << c.first;
        EXPECT_EQ(item->count, c.second) << c.first;
        EXPECT_EQ(Text(item->name), "after") << c.first;
        EXPECT_TRUE(log.Errors().empty()) << c.first << ::testing::PrintToString(log.Errors());
    }
}

TEST(XMLValues, RealForms) {
    // Read as the decimal written, rounded once: the nearest Real.
    const std::vector<std::pair<std::string, float>> cases = {
        {"0.5", 0.5f},        {"-3", -3.0f},          {"12.25", 12.25f},     {"1.23457e+06", 1234570.0f},
        {"1e-07", 1e-07f},    {"-2.5e2", -250.0f},    {"\"4\"", 4.0f},       {"1.5E2", 150.0f},
        {"7.5E-1", 0.75f},    {"+2", 2.0f},           {".5", 0.5f},          {"5.", 5.0f},
        {"7.00001e-36", 7.00001e-36f}, {"1.4e-45", 1.4e-45f}, {"3.4028235e+38", FLT_MAX}, {"0.1", 0.1f},
        {"0.30000001", 0.3f}, {"1e-38", 1e-38f},      {"0e999999", 0.0f},    {"16777217", 16777216.0f},
        {"16.777287", 16.777287f}, {"-167772.73", -167772.73f}};
    for (const auto& c : cases) {
        const LogCapture log;
        Ref<Item> item = ReadItem("\t<Real>" + c.first + "</Real>\n\t<Count>3</Count>\n");
        ASSERT_TRUE(item) << c.first;
        EXPECT_EQ(item->real, c.second) << c.first;
        EXPECT_EQ(item->count, 3) << c.first;
        EXPECT_TRUE(log.Errors().empty()) << c.first << ::testing::PrintToString(log.Errors());
    }
    // "-0" keeps its sign, which a sign alone has none of.
    EXPECT_TRUE(std::signbit(ReadItem("\t<Real>-0</Real>\n")->real));
}

TEST(XMLValues, ANumberItsFieldCannotHoldOrNoNumberIsToldAndReadAsTheNearest) {
    // Past what the field holds, the nearest value it holds, so that a play
    // count stays a count and never reads as "never played" (-1); a lone
    // Real past the largest, the largest. Text that holds no number reads
    // 0. Each is told, where it stands.
    const struct {
        const char* element;
        const char* body;
        const char* read;
        const char* line;
        size_t from = 0;  // where in the body what the line names begins
    } cases[] = {
        {"Count", "99999999999999999999", "2147483647",
         "ReadNumber the number \"99999999999999999999\" is past what 32 bits hold; read as 2147483647"},
        {"Count", "4294967299", "2147483647",
         "ReadNumber the number \"4294967299\" is past what 32 bits hold; read as 2147483647"},
        {"Count", "2147483648", "2147483647",
         "ReadNumber the number \"2147483648\" is past what 32 bits hold; read as 2147483647"},
        {"Count", "-2147483649", "-2147483648",
         "ReadNumber the number \"-2147483649\" is past what 32 bits hold; read as -2147483648"},
        {"Count", "0x100000000", "2147483647",
         "ReadNumber the number \"0x100000000\" is past what 32 bits hold; read as 2147483647"},
        {"Count", "0x1FFFFFFFF", "2147483647",
         "ReadNumber the number \"0x1FFFFFFFF\" is past what 32 bits hold; read as 2147483647"},
        {"Packed", "0x1FF00FF00", "2147483647",
         "ReadNumber the number \"0x1FF00FF00\" is past what 32 bits hold; read as 2147483647"},
        {"Count", "-", "0", "ReadNumber passing the text \"-\" in a number"},
        {"Count", "+", "0", "ReadNumber passing the text \"+\" in a number"},
        {"Count", "0x", "0", "ReadNumber passing the text \"x\" in a number", 1},
        {"Count", "-0x1F", "0", "ReadNumber passing the text \"x1F\" in a number", 2},
        {"Count", "\"\"", "0", "ReadNumber no number where one belongs", 1},
        {"Real", "-", "0", "ReadRealValue passing the text \"-\" in a number"},
        {"Real", "e", "0", "ReadRealValue passing the text \"e\" in a number"},
        {"Real", ".", "0", "ReadRealValue passing the text \".\" in a number"},
        {"Real", "1e", "1", "ReadRealValue passing the text \"e\" in a number", 1},
        {"Real", "1e+", "1", "ReadRealValue passing the text \"e+\" in a number", 1},
        {"Real", ".e5", "0", "ReadRealValue passing the text \".e5\" in a number"},
        {"Real", "eight", "0", "ReadRealValue passing the text \"eight\" in a number"},
        {"Real", "0x1F", "0", "ReadRealValue passing the text \"x1F\" in a number", 1},
        {"Real", "1e40", "3.40282e+38", "ReadRealValue the number \"1e40\" is past the largest Real"},
        {"Real", "-1e+40", "-3.40282e+38", "ReadRealValue the number \"-1e+40\" is past the largest Real"},
        {"Real", "3.4028236e+38", "3.40282e+38",
         "ReadRealValue the number \"3.4028236e+38\" is past the largest Real"},
        // An exponent longer than 32 bits hold.
        {"Real", "1e2147483648", "3.40282e+38", "ReadRealValue the number \"1e2147483648\" is past the largest Real"},
        {"Real", "1e-50", "0", "ReadRealValue the number \"1e-50\" is nearer 0 than the smallest Real; read as 0"},
        {"Real", "-7e-46", "-0",
         "ReadRealValue the number \"-7e-46\" is nearer 0 than the smallest Real; read as 0"},
        {"Real", "1e-2147483649", "0",
         "ReadRealValue the number \"1e-2147483649\" is nearer 0 than the smallest Real; read as 0"},
    };
    for (const auto& c : cases) {
        const std::string element = c.element;
        SCOPED_TRACE("<" + element + ">" + c.body);
        const LogCapture log;
        const std::string text = "<Item id=\"0\">\n\t<" + element + ">" + c.body + "</" + element +
                                 ">\n\t<Name>after</Name>\n</Item>\n";
        Ref<XMLObjectStream> stream = ReadingStream(text);
        Ref<Item> item = ObjectCast<Item>(stream->ReadObject(Property::Empty()).Get());
        ASSERT_TRUE(item);
        std::ostringstream read;
        if (element == "Count") {
            read << item->count;
        } else if (element == "Packed") {
            read << static_cast<int32_t>(item->packed);
        } else {
            read << item->real;
        }
        EXPECT_EQ(read.str(), c.read);
        EXPECT_EQ(Text(item->name), "after");
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"**ERR** XMLObjectStream::" + std::string(c.line) +
                                                        ", at offset " +
                                                        std::to_string(text.find(">" + std::string(c.body) + "<") + 1 +
                                                                       c.from)});
    }
    // A placement past the largest Real keeps its own: taken as the largest,
    // it made the node's every matrix infinite.
    const LogCapture log;
    Ref<Item> item = ReadItem("\t<Position>1e40,2,3</Position>\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->position.x, 0.0f);
    EXPECT_EQ(item->position.y, 0.0f);
    EXPECT_EQ(log.Count("is past the largest Real"), 1);
    EXPECT_EQ(log.Count("its value is not finite"), 1);
}

TEST(XMLValues, SeveralNumbersOnOneLine) {
    Ref<Item> item = ReadItem(
        "\t<Position>1.5, 2,-3e2</Position>\n\t<Range>0.5,-1</Range>\n\t<Rotation>0,0,1,0</Rotation>\n"
        "\t<Cell>3,-4</Cell>\n\t<Box>0,0,5</Box>\n\t<Packed>0xFF0000FF</Packed>\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->position.x, 1.5f);
    EXPECT_EQ(item->position.y, 2.0f);
    EXPECT_EQ(item->position.z, -300.0f);
    EXPECT_EQ(item->range.x, 0.5f);
    EXPECT_EQ(item->range.y, -1.0f);
    EXPECT_EQ(item->rotation.z, 1.0f);
    EXPECT_EQ(item->rotation.w, 0.0f);
    EXPECT_EQ(item->cell[1], -4);
    EXPECT_EQ(item->box[2], 5);
    EXPECT_EQ(item->packed, 0xFF0000FFu);
}

TEST(XMLValues, TextsListsAndBits) {
    Ref<Item> item = ReadItem(
        "\t<Name>  Bob  </Name>\n\t<Tokens length=\"5\">01001</Tokens>\n\t<Numbers length=\"3\">1,2,3</Numbers>\n"
        "\t<Labels length=\"3\">red,,green</Labels>\n\t<Reals length=\"2\">0.5, -1</Reals>\n"
        "\t<Points length=\"6\">1,2,3,4,5,6</Points>\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(Text(item->name), "Bob  ");
    ASSERT_EQ(item->tokens.Size(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(item->tokens.Get(i), i == 1 || i == 4) << i;
    }
    ASSERT_EQ(item->numbers.Count(), 3);
    EXPECT_EQ(item->numbers[2], 3);
    ASSERT_EQ(item->labels.Count(), 3);
    EXPECT_EQ(Text(item->labels[0]), "red");
    EXPECT_EQ(Text(item->labels[1]), "");
    EXPECT_EQ(Text(item->labels[2]), "green");
    ASSERT_EQ(item->reals.Count(), 2);
    EXPECT_EQ(item->reals[1], -1.0f);
    ASSERT_EQ(item->points.Count(), 2);
    EXPECT_EQ(item->points[1].z, 6.0f);
}

TEST(XMLValues, ListsThatDisagreeWithTheirLength) {
    // Values past the length are dropped; an empty list leaves the next
    // element to be read.
    Ref<Item> item = ReadItem(
        "\t<Numbers length=\"2\">1,2,3,4</Numbers>\n\t<Reals length=\"0\"/>\n\t<Tokens length=\"2\">1111</Tokens>\n"
        "\t<Count>9</Count>\n");
    ASSERT_TRUE(item);
    ASSERT_EQ(item->numbers.Count(), 2);
    EXPECT_EQ(item->numbers[1], 2);
    EXPECT_EQ(item->reals.Count(), 0);
    EXPECT_EQ(item->tokens.Size(), 2);
    EXPECT_EQ(item->count, 9);
}

TEST(XMLValues, EmptyBodiesWrongEndTagsAndAFirstLine) {
    Ref<XMLObjectStream> stream = ReadingStream(
        "<?xml version=\"1.0\"?>\n<Item id=\"0\">\n\t<Name></Name>\n\t<Count>5</Wrong>\n\t<Real>2</Real>\n</Item>\n");
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kElement);
    Ref<Object> object = stream->ReadObject(Property::Empty());
    ASSERT_TRUE(object);
    Item* item = static_cast<Item*>(object.Get());
    EXPECT_TRUE(item->name.IsEmpty());
    EXPECT_EQ(item->count, 5);
    EXPECT_EQ(item->real, 2.0f);
}

TEST(XMLValues, AnEmptyTextLastInItsObjectEndsOnlyItsOwnElement) {
    // Written either way, an empty text closes its element at once: the
    // read must not pass the end of the object around it as well.
    for (const std::string empty : {"<Name></Name>", "<Name/>", "<Name>\n\t\t</Name>"}) {
        Ref<Item> item = ReadItem("\t<Kids length=\"2\">\n\t\t<Item id=\"1\">\n\t\t\t<Count>1</Count>\n\t\t\t" + empty +
                                  "\n\t\t</Item>\n\t\t<Item id=\"2\">\n\t\t\t<Count>2</Count>\n\t\t</Item>\n"
                                  "\t</Kids>\n\t<Count>9</Count>\n");
        ASSERT_TRUE(item) << empty;
        ASSERT_EQ(item->kids.Count(), 2) << empty;
        const Item* first = static_cast<const Item*>(item->kids[0].Get());
        const Item* second = static_cast<const Item*>(item->kids[1].Get());
        ASSERT_TRUE(first && second) << empty;
        EXPECT_EQ(first->count, 1) << empty;
        EXPECT_TRUE(first->name.IsEmpty()) << empty;
        EXPECT_TRUE(first->kids.IsEmpty()) << empty;
        EXPECT_EQ(second->count, 2) << empty;
        EXPECT_EQ(item->count, 9) << empty;
    }
}

TEST(XMLScanner, ElementsAndAttributesOneByOne) {
    Ref<XMLObjectStream> stream =
        ReadingStream("<font>\n\t<Count>5</Count>\n\t<char id=\"65\" x=\"12\"/>\n\t<Name>Bob</Name>\n</font>\n");
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kElement);
    EXPECT_EQ(Text(stream->NextElement()), "font");
    EXPECT_EQ(Text(stream->NextElement()), "Count");
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kBody);
    EXPECT_EQ(stream->ReadInteger(), 5);
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kElement);
    EXPECT_EQ(Text(stream->NextElement()), "char");
    EXPECT_EQ(Text(stream->ReadAttributeName()), "id");
    EXPECT_EQ(stream->ReadInteger(), 65);
    EXPECT_EQ(Text(stream->ReadAttributeName()), "x");
    EXPECT_EQ(stream->ReadInteger(), 12);
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kElement);
    EXPECT_TRUE(stream->ReadAttributeName().IsEmpty());
    EXPECT_EQ(Text(stream->NextElement()), "Name");
    EXPECT_EQ(Text(stream->ReadString()), "Bob");
    EXPECT_TRUE(stream->NextElement().IsEmpty());
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kEndOfElement);
    stream->Advance();
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kEndOfStream);
}

TEST(XMLScanner, SkipsNestedElementsAndAttributes) {
    Ref<XMLObjectStream> stream = ReadingStream(
        "<Root>\n\t<Deep a=\"1\" b=\"x y\">\n\t\t<One>\n\t\t\t<Two c=\"2\">text</Two>\n\t\t\t<Three/>\n\t\t</One>\n"
        "\t</Deep>\n\t<After>7</After>\n</Root>\n");
    stream->NextElement();
    EXPECT_EQ(Text(stream->NextElement()), "Deep");
    stream->SkipElement();
    EXPECT_EQ(Text(stream->NextElement()), "After");
    EXPECT_EQ(stream->ReadInteger(), 7);
}

TEST(XMLScanner, DumpStateShowsTheNextBytesUpToTheEnd) {
    Ref<XMLObjectStream> stream = ReadingStream("<A>\n\t<B>body\ntext that goes on</B>\n</A>\n");
    stream->NextElement();
    stream->NextElement();
    LogCapture log;
    stream->DumpState(String::Wrap("here"));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"--DBG-- Stream in state BODY here, next: body\ntext th"}));

    // Bytes behind the 0 that ends the text are never shown.
    Ref<XMLObjectStream> cut = ReadingStream(std::string("<A>\n\t<B>ab", 10) + std::string(1, '\0') + "hidden");
    cut->NextElement();
    cut->NextElement();
    LogCapture second;
    cut->DumpState(String::Wrap("end"));
    EXPECT_EQ(second.Lines(), (std::vector<std::string>{"--DBG-- Stream in state BODY end, next: ab"}));
}

// The bits a body leaves out are clear, the set as long as its length says;
// only a length no text could mean is refused, and the record reads on.
TEST(XMLValues, BitSetsTakeTheirLengthWhateverTheBodyHolds) {
    const struct {
        const char* element;
        int32_t size;
        std::vector<int32_t> set;
        std::vector<std::string> lines;
    } cases[] = {
        {"<Tokens length=\"7\">010</Tokens>", 7, {1}, {}},
        {"<Tokens length=\"2\">1</Tokens>", 2, {0}, {}},
        {"<Tokens length=\"2\">0</Tokens>", 2, {}, {}},
        {"<Tokens length=\"5\">10011</Tokens>", 5, {0, 3, 4}, {}},
        {"<Tokens length=\"3\"/>", 3, {}, {}},
        {"<Tokens length=\"3\"></Tokens>", 3, {}, {}},
        // Eight bits for each of the 37 bytes of text from the body on, and
        // one more: no set any file could mean, so the bits the body holds.
        {"<Tokens length=\"296\">1</Tokens>", 296, {0}, {}},
        {"<Tokens length=\"297\">1</Tokens>", 1, {0},
         {"**ERR** XMLObjectStream::Read bit set length \"297\" is more than the 1 bits its body holds, at offset 31"}},
        // What damaged saves hold.
        {"<Tokens length=\"2147483647\">0101</Tokens>", 4, {1, 3},
         {"**ERR** XMLObjectStream::Read bit set length \"2147483647\" is more than the 4 bits its body holds, at "
          "offset 31"}},
        {"<Tokens length=\"99999999999999999999\">1</Tokens>", 1, {0},
         {"**ERR** XMLObjectStream::ReadNumber the number \"99999999999999999999\" is past what 32 bits hold; read as "
          "2147483647, at offset 31",
          "**ERR** XMLObjectStream::Read bit set length \"99999999999999999999\" is more than the 1 bits its body "
          "holds, at offset 31"}},
        // White space about the bits is none of them, in a CDATA section as
        // outside one; inside them it is a clear bit.
        {"<Tokens length=\"1\"><![CDATA[ 1]]></Tokens>", 1, {0}, {}},
        {"<Tokens length=\"3\"><![CDATA[\n\t\t101 ]]></Tokens>", 3, {0, 2}, {}},
        {"<Tokens length=\"3\">\n\t\t101\n\t</Tokens>", 3, {0, 2}, {}},
        {"<Tokens length=\"3\">1 1</Tokens>", 3, {0, 2}, {}},
        {"<Tokens length=\"+2\">11</Tokens>", 2, {0, 1}, {}},
        {"<Tokens length=\" 2 \">01</Tokens>", 2, {1}, {}},
        // More bits than the length.
        {"<Tokens length=\"2\">0111</Tokens>", 2, {1},
         {"**ERR** XMLObjectStream::Read passing \"11\" after the 2 bits it takes, at offset 36"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        LogCapture log;
        Ref<Item> item = ReadItem(std::string("\t") + c.element + "\n\t<Count>9</Count>\n");
        ASSERT_TRUE(item);
        EXPECT_EQ(log.Lines(), c.lines);
        ASSERT_EQ(item->tokens.Size(), c.size);
        std::vector<int32_t> set;
        for (int32_t i = 0; i < c.size; ++i) {
            if (item->tokens.Get(i)) {
                set.push_back(i);
            }
        }
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(item->count, 9);
    }
}

TEST(XMLValues, ListLengthsOutOfRangeAreRefused) {
    // No list has a length below 0: the list is refused whole, with one
    // line naming the length as written and where it stands.
    const struct {
        const char* element;
        const char* refusal;
    } cases[] = {
        {"<Numbers length=\"-1\">1,2</Numbers>", "**ERR** XMLObjectStream::Read list length \"-1\" is out of range"},
        {"<Reals length=\"-2\">1</Reals>", "**ERR** XMLObjectStream::Read list length \"-2\" is out of range"},
        {"<Points length=\"-3\">1,2,3</Points>",
         "**ERR** XMLObjectStream::ReadVectorArray list length \"-3\" is out of range"},
        {"<Labels length=\"-4\"/>", "**ERR** XMLObjectStream::ReadStringArray list length \"-4\" is out of range"},
        {"<Labels length=\"-4\">a,b</Labels>",
         "**ERR** XMLObjectStream::ReadStringArray list length \"-4\" is out of range"},
        {"<Kids length=\"-1\"/>",
         "**ERR** XMLObjectStream::ReadObject list length \"-1\" is out of range; its 0 records are read"},
        {"<Links length=\"-1\">0:Count</Links>", "**ERR** XMLObjectStream::Read list length \"-1\" is out of range"},
        {"<Tokens length=\"-5\">01</Tokens>", "**ERR** XMLObjectStream::Read bit set length \"-5\" is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        LogCapture log;
        Ref<Item> item = ReadItem(std::string("\t") + c.element + "\n\t<Count>9</Count>\n");
        ASSERT_TRUE(item);
        // The length's own place: the first character between its quotes.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string(c.refusal) + ", at offset " +
                                                        std::to_string(std::string(c.element).find('"') + 16)});
        EXPECT_EQ(item->numbers.Count() + item->reals.Count() + item->points.Count() + item->labels.Count() +
                      item->kids.Count() + item->links.Count() + item->tokens.Size(),
                  0);
        // The reading goes on after the refused list.
        EXPECT_EQ(item->count, 9);
    }
}

TEST(XMLValues, ListLengthsPastTheBodyReadWhatTheBodyHolds) {
    // Every value after the first needs its ",": the values the body holds
    // are read, and the length told as written. A value whose closing quote
    // is missing reads to the end of the text: its number is the digits
    // before "/Event", a length nothing follows, and what follows them is
    // told.
    const struct {
        const char* element;
        const char* passed;
        const char* refusal;
        int32_t held;
        bool textGoesOn;
    } cases[] = {
        {"<Numbers length=\"1/Event>", "/Event>",
         "**ERR** XMLObjectStream::Read list length \"1/Event\" is more than the 0 values its body holds", 0, false},
        {"<Numbers length=\"1/Event", "/Event",
         "**ERR** XMLObjectStream::Read list length \"1/Event\" is more than the 0 values its body holds", 0, false},
        {"<Reals length=\"1/Event", "/Event",
         "**ERR** XMLObjectStream::Read list length \"1/Event\" is more than the 0 values its body holds", 0, false},
        {"<Points length=\"3/Event", "/Event",
         "**ERR** XMLObjectStream::ReadVectorArray list length \"3/Event\" is more than the 0 values its body holds",
         0, false},
        {"<Kids length=\"1/Event", "/Event",
         "**ERR** XMLObjectStream::ReadObject list length \"1/Event\" is more than the 0 records its body holds", 0,
         false},
        {"<Numbers length=\"3\">1,2</Numbers>", nullptr,
         "**ERR** XMLObjectStream::Read list length \"3\" is more than the 2 values its body holds", 2, true},
        {"<Reals length=\"2\"/>", nullptr,
         "**ERR** XMLObjectStream::Read list length \"2\" is more than the 0 values its body holds", 0, true},
        {"<Points length=\"6\">1,2,3</Points>", nullptr,
         "**ERR** XMLObjectStream::ReadVectorArray list length \"6\" is more than the 3 values its body holds", 1,
         true},
        {"<Labels length=\"30384653\">red,green</Labels>", nullptr,
         "**ERR** XMLObjectStream::ReadStringArray list length \"30384653\" is more than the 2 values its body holds",
         2, true},
        // A CDATA section is one item's, the commas it holds too.
        {"<Labels length=\"2\"><![CDATA[red,green]]></Labels>", nullptr,
         "**ERR** XMLObjectStream::ReadStringArray list length \"2\" is more than the 1 values its body holds", 1,
         true},
        // White space is no number, in a section too.
        {"<Numbers length=\"2\"><![CDATA[ ]]></Numbers>", nullptr,
         "**ERR** XMLObjectStream::Read list length \"2\" is more than the 0 values its body holds", 0, true},
        // Lengths no buffer could hold, a few bytes of text never make.
        {"<Numbers length=\"1073741824\">1</Numbers>", nullptr,
         "**ERR** XMLObjectStream::Read list length \"1073741824\" is more than the 1 values its body holds", 1, true},
        {"<Points length=\"2147483646\">1,2,3</Points>", nullptr,
         "**ERR** XMLObjectStream::ReadVectorArray list length \"2147483646\" is more than the 3 values its body "
         "holds",
         1, true},
        {"<Tokens length=\"2147483520\">01</Tokens>", nullptr,
         "**ERR** XMLObjectStream::Read bit set length \"2147483520\" is more than the 2 bits its body holds", 2,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        LogCapture log;
        const std::string text = std::string("<Item id=\"0\">\n\t<Name>Run</Name>\n\t") + c.element;
        // The element after the list holds commas: the list's values are
        // counted up to its own end tag alone.
        Ref<XMLObjectStream> stream = ReadingStream(
            c.textGoesOn ? text + "\n\t<Position>7,8,9</Position>\n\t<Count>9</Count>\n</Item>\n" : text);
        Ref<Object> object = stream->ReadObject(Property::Empty());
        Item* item = ObjectCast<Item>(object.Get());
        ASSERT_TRUE(item);
        EXPECT_EQ(stream->GetState(), XMLObjectStream::kEndOfStream);
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), c.passed ? 2u : 1u) << ::testing::PrintToString(lines);
        if (c.passed) {
            const std::string offset = std::to_string(text.find(c.passed));
            EXPECT_EQ(lines[0], "**ERR** XMLObjectStream::ReadNumber passing the text \"" + std::string(c.passed) +
                                    "\" in a number, at offset " + offset);
        }
        EXPECT_EQ(lines.back(),
                  std::string(c.refusal) + ", at offset " + std::to_string(text.find("length=\"") + 8));
        EXPECT_EQ(Text(item->name), "Run");
        EXPECT_EQ(item->numbers.Count() + item->reals.Count() + item->points.Count() + item->kids.Count() +
                      item->labels.Count() + item->tokens.Size(),
                  c.held);
        EXPECT_EQ(item->count, c.textGoesOn ? 9 : 0);
        EXPECT_EQ(item->position.z, c.textGoesOn ? 9.0f : 0.0f);
    }
    // The values held are the body's.
    Ref<Item> item = ReadItem("\t<Numbers length=\"3\">1,2</Numbers>\n\t<Labels length=\"3\">red,green</Labels>\n");
    ASSERT_TRUE(item);
    ASSERT_EQ(item->numbers.Count(), 2);
    EXPECT_EQ(item->numbers[1], 2);
    ASSERT_EQ(item->labels.Count(), 2);
    EXPECT_EQ(Text(item->labels[1]), "green");
}

TEST(XMLValues, ListsOfRecordsReadEveryRecordTheirBodyHoldsAndTellALengthThatDiffers) {
    // A record is never dropped for a length that says fewer, and none is
    // made from a length alone: blank records took the place of a course's
    // holes.
    const struct {
        const char* length;
        int32_t records;
        const char* told;
    } cases[] = {
        {"2", 2, nullptr},
        {"1", 2, "is less than the 2 records its body holds"},
        {"3", 2, "is more than the 2 records its body holds"},
        {"-1", 2, "is out of range; its 2 records are read"},
        {"99999999999999999999", 2, "is more than the 2 records its body holds"},
        {"2", 0, "is more than the 0 records its body holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.length) + " over " + std::to_string(c.records));
        std::string kids;
        for (int32_t i = 0; i < c.records; ++i) {
            kids += "\t\t<Item id=\"" + std::to_string(i + 1) + "\">\n\t\t\t<Count>" + std::to_string(i + 1) +
                    "</Count>\n\t\t</Item>\n";
        }
        const std::string list = "\t<Kids length=\"" + std::string(c.length) + "\">\n" + kids + "\t</Kids>\n";
        const LogCapture log;
        Ref<Item> item = ReadItem(list + "\t<Count>9</Count>\n");
        ASSERT_TRUE(item);
        ASSERT_EQ(item->kids.Count(), c.records);
        for (int32_t i = 0; i < c.records; ++i) {
            const Item* kid = ObjectCast<Item>(item->kids[i].Get());
            ASSERT_TRUE(kid);
            EXPECT_EQ(kid->count, i + 1);
        }
        EXPECT_EQ(item->count, 9);
        const std::vector<std::string> told =
            c.told ? std::vector<std::string>{"**ERR** XMLObjectStream::ReadObject list length \"" +
                                              std::string(c.length) + "\" " + c.told}
                   : std::vector<std::string>();
        std::vector<std::string> errors = Unplaced(log.Errors());
        errors.erase(std::remove_if(errors.begin(), errors.end(),
                                    [](const std::string& line) { return line.find("32 bits") != std::string::npos; }),
                     errors.end());
        EXPECT_EQ(errors, told);
    }
}

TEST(XMLScanner, EnteredGroupsWithNothingInsideKeepTheParent) {
    const char* const groups[] = {
        "<Sampler length=\"1\"/>",         "<Sampler length=\"1\"></Sampler>",
        "<Sampler length=\"1\">\n</Sampler>", "<Sampler length=\"1\" />",
        "<Sampler/>",                        "<Sampler length=\"1\"><Loop>3</Loop></Sampler>",
    };
    for (const char* group : groups) {
        SCOPED_TRACE(group);
        for (const bool last : {false, true}) {
            const std::string after = last ? "" : "\t\t<After>7</After>\n";
            Ref<XMLObjectStream> stream = ReadingStream("<Root>\n\t<Curve>\n\t\t" + std::string(group) + "\n" + after +
                                                        "\t</Curve>\n\t<Next>8</Next>\n</Root>\n");
            stream->NextElement();
            ASSERT_EQ(Text(stream->NextElement()), "Curve");
            stream->EnterElement();
            ASSERT_EQ(Text(stream->NextElement()), "Sampler");
            EXPECT_EQ(stream->ReadInteger(), std::string(group) == "<Sampler/>" ? 0 : 1);
            stream->EnterElement();
            for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
                EXPECT_EQ(Text(name), "Loop");
                EXPECT_EQ(stream->ReadInteger(), 3);
            }
            stream->LeaveElement();
            if (!last) {
                EXPECT_EQ(Text(stream->NextElement()), "After");
                EXPECT_EQ(stream->ReadInteger(), 7);
            }
            EXPECT_TRUE(stream->NextElement().IsEmpty());
            stream->LeaveElement();
            EXPECT_EQ(Text(stream->NextElement()), "Next");
            EXPECT_EQ(stream->ReadInteger(), 8);
        }
    }
}

namespace {

// Reads an item whose first of two kids holds the body given, expecting the
// one line logged and that a damaged value in the kid leaves the second kid
// and the parent's own element after the list to be read as written.
void ExpectKidsReadAround(const std::string& firstBody, const std::vector<std::string>& refusals) {
    SCOPED_TRACE(firstBody);
    LogCapture log;
    Ref<Item> item = ReadItem("\t<Kids length=\"2\">\n\t\t<Item>\n\t\t\t" + firstBody +
                              "\n\t\t</Item>\n\t\t<Item>\n\t\t\t<Name>second</Name>\n"
                              "\t\t</Item>\n\t</Kids>\n\t<Name>after</Name>\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(Unplaced(log.Lines()), refusals);
    EXPECT_EQ(Text(item->name), "after");
    ASSERT_EQ(item->kids.Count(), 2);
    Item* first = ObjectCast<Item>(item->kids[0].Get());
    Item* second = ObjectCast<Item>(item->kids[1].Get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Text(first->name), "first");
    EXPECT_EQ(Text(second->name), "second");
}

}  // namespace

TEST(XMLValues, ValuesBeyondWhatThePropertyTakesAreLoggedAndPassed) {
    // Read as far as the value's form goes, the rest told in one line, and
    // the reading goes on from the value's own end tag: left in the body,
    // the rest was taken for stray text and the end tag for the end of the
    // object, and an element inside the value was read as the object's next.
    const struct {
        const char* element;
        std::vector<std::string> refusals;
    } cases[] = {
        {"<Range>0.5,1,0</Range>", {"**ERR** XMLObjectStream::ReadVector2 passing \"0\" after the 2 values it takes"}},
        {"<Position>1,2,3,4, 5</Position>",
         {"**ERR** XMLObjectStream::Read passing \"4, 5\" after the 3 values it takes"}},
        {"<Rotation>0,0,0,1,7</Rotation>", {"**ERR** XMLObjectStream::Read passing \"7\" after the 4 values it takes"}},
        {"<Cell>3,-4,5</Cell>", {"**ERR** XMLObjectStream::ReadIntegerPair passing \"5\" after the 2 values it takes"}},
        {"<Box>1,2,3,4</Box>", {"**ERR** XMLObjectStream::ReadIntegerTriple passing \"4\" after the 3 values it takes"}},
        {"<Real>0.5,2</Real>", {"**ERR** XMLObjectStream::ReadReal passing \"2\" after the 1 values it takes"}},
        // A second number in a field of one.
        {"<Count>5,6</Count>", {"**ERR** XMLObjectStream::ReadInteger passing \"6\" after the 1 values it takes"}},
        {"<Packed>0x12,3</Packed>",
         {"**ERR** XMLObjectStream::ReadInteger passing \"3\" after the 1 values it takes"}},
        // More items than the count, the likeliest hand edit of a list.
        {"<Labels length=\"1\">Aim,Spin</Labels>",
         {"**ERR** XMLObjectStream::ReadStringArray passing \"Spin\" after the 1 values it takes"}},
        {"<Numbers length=\"1\">1,2</Numbers>",
         {"**ERR** XMLObjectStream::Read passing \"2\" after the 1 values it takes"}},
        {"<Reals length=\"1\">1, 2,3</Reals>",
         {"**ERR** XMLObjectStream::Read passing \"2,3\" after the 1 values it takes"}},
        {"<Points length=\"3\">1,2,3,4</Points>",
         {"**ERR** XMLObjectStream::ReadVectorArray passing \"4\" after the 3 values it takes"}},
        {"<Tokens length=\"2\">1111</Tokens>", {"**ERR** XMLObjectStream::Read passing \"11\" after the 2 bits it takes"}},
        // An element inside a value.
        {"<Name>Sky<Real>2</Real></Name>",
         {"**ERR** XMLObjectStream::ReadString passing \"<Real>2</Real>\" after its text"}},
        {"<Count>3<Real>2</Real></Count>",
         {"**ERR** XMLObjectStream::ReadNumber passing \"<Real>2</Real>\" after a number"}},
        {"<Count>3,<Real>2</Real></Count>",
         {"**ERR** XMLObjectStream::ReadInteger passing \"<Real>2</Real>\" after the 1 values it takes"}},
        {"<Labels length=\"1\">Aim<Real>2</Real>,Spin</Labels>",
         {"**ERR** XMLObjectStream::ReadStringArray passing \"<Real>2</Real>,Spin\" after the 1 values it takes"}},
        {"<Labels length=\"1\"><Real>2</Real></Labels>",
         {"**ERR** XMLObjectStream::ReadStringArray passing \"<Real>2</Real>\" after the 1 values it takes"}},
        {"<Name><![CDATA[Sky]]><Real>2</Real></Name>",
         {"**ERR** XMLObjectStream::NextElement passing the text \"<![CDATA[Sky]]>\" where an element belongs",
          "**ERR** XMLObjectStream::ReadString passing \"<Real>2</Real>\" where its text belongs"}},
        {"<Name><!-- c --><Count>4</Count></Name>",
         {"**ERR** XMLObjectStream::NextElement passing the text \"<!-- c -->\" where an element belongs",
          "**ERR** XMLObjectStream::ReadString passing \"<Count>4</Count>\" where its text belongs"}},
    };
    for (const auto& c : cases) {
        // The over-full value sits in the first of two kids, before its name.
        ExpectKidsReadAround(std::string(c.element) + "\n\t\t\t<Name>first</Name>", c.refusals);
        // And last in the kid, before the end of the object around it (but
        // for a name, which the kid's own would take the place of).
        if (std::string(c.element).rfind("<Name>", 0) != 0) {
            ExpectKidsReadAround(std::string("<Name>first</Name>\n\t\t\t") + c.element, c.refusals);
        }
    }
    // The values taken are kept, and an element inside a value is none of
    // the object's.
    Ref<Item> item = ReadItem(
        "\t<Range>0.5,1,0</Range>\n\t<Cell>3,-4,5</Cell>\n\t<Labels length=\"1\">Aim,Spin</Labels>\n"
        "\t<Name><![CDATA[Sky]]><Real>2</Real></Name>\n\t<Count>5,6</Count>\n\t<Tokens length=\"2\">0111</Tokens>\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->range.x, 0.5f);
    EXPECT_EQ(item->range.y, 1.0f);
    EXPECT_EQ(item->cell[0], 3);
    EXPECT_EQ(item->cell[1], -4);
    ASSERT_EQ(item->labels.Count(), 1);
    EXPECT_EQ(Text(item->labels[0]), "Aim");
    EXPECT_EQ(item->real, 0.0f);
    EXPECT_EQ(item->count, 5);
    ASSERT_EQ(item->tokens.Size(), 2);
    EXPECT_FALSE(item->tokens.Get(0));
    EXPECT_TRUE(item->tokens.Get(1));
}

TEST(XMLValues, ValuesShortOfWhatThePropertyTakesEndWithTheirElement) {
    // The short value is the last element of the first kid: taking the rest
    // of its values from what follows ate the kid's end, and the second kid
    // and the parent's elements after the list were read as the first kid's.
    const struct {
        const char* element;
        const char* refusal;
    } cases[] = {
        {"<Cell>3</Cell>", "**ERR** XMLObjectStream::ReadIntegerPair the body ends 1 values short of the 2 it takes"},
        {"<Box>1,2</Box>", "**ERR** XMLObjectStream::ReadIntegerTriple the body ends 1 values short of the 3 it takes"},
        {"<Range>0.5</Range>", "**ERR** XMLObjectStream::ReadVector2 the body ends 1 values short of the 2 it takes"},
        {"<Position>1,2</Position>", "**ERR** XMLObjectStream::Read the body ends 1 values short of the 3 it takes"},
        {"<Rotation>0,0,1</Rotation>", "**ERR** XMLObjectStream::Read the body ends 1 values short of the 4 it takes"},
        {"<Position/>", "**ERR** XMLObjectStream::Read the body ends 3 values short of the 3 it takes"},
        {"<Count>5,</Count>", "**ERR** XMLObjectStream::ReadNumber passing a \",\" with no value after it"},
        {"<Labels>5</Labels>", "**ERR** XMLObjectStream::ReadStringArray a single integer 5 where a list belongs"},
        // Fewer items than the count: those there are read.
        {"<Labels length=\"2\"/>",
         "**ERR** XMLObjectStream::ReadStringArray list length \"2\" is more than the 1 values its body holds"},
        {"<Labels length=\"2\"></Labels>",
         "**ERR** XMLObjectStream::ReadStringArray list length \"2\" is more than the 1 values its body holds"},
        {"<Labels length=\"3\">a,b</Labels>",
         "**ERR** XMLObjectStream::ReadStringArray list length \"3\" is more than the 2 values its body holds"},
        {"<Numbers length=\"2\"/>", "**ERR** XMLObjectStream::Read list length \"2\" is more than the 0 values its body holds"},
        // Empty values: each ends its own element alone.
        {"<Count/>", nullptr},
        {"<Count></Count>", nullptr},
        {"<Real/>", nullptr},
        {"<Real></Real>", nullptr},
        {"<Links length=\"1\"/>", nullptr},
    };
    for (const auto& c : cases) {
        ExpectKidsReadAround(std::string("<Name>first</Name>\n\t\t\t") + c.element,
                             c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>());
    }
    // The values given are kept; the missing keep what they held.
    Ref<Item> item = ReadItem("\t<Cell>3</Cell>\n\t<Box>1,2</Box>\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->cell[0], 3);
    EXPECT_EQ(item->cell[1], 0);
    EXPECT_EQ(item->box[1], 2);
    EXPECT_EQ(item->box[2], 0);
}

// A count that ends its element in the start tag leaves nothing to pass: a
// reader refusing it must not pass the element after it.
TEST(XMLScanner, SkippingAnElementWhoseCountEndedItKeepsTheNext) {
    for (const char* group : {"<Bones length=\"-5\"/>", "<Bones length=\"-5\"></Bones>", "<Bones length=\"-5\">1,2</Bones>"}) {
        SCOPED_TRACE(group);
        Ref<XMLObjectStream> stream =
            ReadingStream("<Root>\n\t" + std::string(group) + "\n\t<Next>8</Next>\n</Root>\n");
        stream->NextElement();
        ASSERT_EQ(Text(stream->NextElement()), "Bones");
        EXPECT_EQ(stream->ReadInteger(), -5);
        EXPECT_TRUE(stream->ReadCountOfList());
        stream->SkipElement();
        EXPECT_EQ(Text(stream->NextElement()), "Next");
        EXPECT_EQ(stream->ReadInteger(), 8);
    }
}

// Text where only elements stand (a slip of a hand edit) is no end of the
// object: taken for one, it cost every element after it, the objects around
// it too, without a word.
TEST(XMLScanner, StrayTextAmongElementsIsPassedWithOneLine) {
    // Each place takes the stray text in turn: before the first element of
    // an object, a list and an object property, between elements, after an
    // empty element and after the last element of an object.
    const char* const places[] = {"first in the root",      "first in a list",        "between two list items",
                                  "after an item's last",   "after an empty element", "first in an object property",
                                  "first in a held object", "after the root's last"};
    const auto document = [&places](const std::string& at, const std::string& text) {
        const auto put = [&](const char* place) { return at == place ? text : std::string(); };
        return "<Item id=\"0\">\n" + put(places[0]) + "\t<Count>5</Count>\n\t<Kids length=\"2\">" + put(places[1]) +
               "\n\t\t<Item id=\"1\">\n\t\t\t<Count>1</Count>" + put(places[3]) + "\n\t\t</Item>\n" + put(places[2]) +
               "\t\t<Item id=\"2\">\n\t\t\t<Reals length=\"0\"/>" + put(places[4]) +
               "\n\t\t\t<Count>2</Count>\n\t\t</Item>\n\t</Kids>\n\t<Next>" + put(places[5]) +
               "\n\t\t<Item id=\"3\">" + put(places[6]) + "\n\t\t\t<Count>3</Count>\n\t\t</Item>\n\t</Next>\n"
               "\t<Name>after</Name>\n" + put(places[7]) + "</Item>\n";
    };
    // A "<" that opens no tag is such text too: taken for an element of no
    // name, it ended every object around it.
    // So is a "<" before a digit or punctuation, which begin no name.
    for (const std::string text : {"x", "some words", "&amp;", "words\n\t\tover two lines", "<", "< x", "<=",
                                   "<\n<", "x < y", "<1", "<-2> x", "<!-- note -->"}) {
        for (const char* place : places) {
            SCOPED_TRACE(std::string(place) + ": " + text);
            std::string written = document(place, "\x01");
            const size_t offset = written.find('\x01');
            written.replace(offset, 1, text);
            const LogCapture log;
            Ref<Item> item = ObjectCast<Item>(ReadingStream(written)->ReadObject(Property::Empty()).Get());
            ASSERT_TRUE(item);
            std::string shown = text;
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            std::replace(shown.begin(), shown.end(), '\t', ' ');
            EXPECT_EQ(log.Lines(), std::vector<std::string>{"**ERR** XMLObjectStream::NextElement passing the text \"" +
                                                            shown + "\" where an element belongs, at offset " +
                                                            std::to_string(offset)});
            EXPECT_EQ(item->count, 5);
            EXPECT_EQ(Text(item->name), "after");
            ASSERT_EQ(item->kids.Count(), 2);
            for (int32_t i = 0; i < 2; ++i) {
                const Item* kid = ObjectCast<Item>(item->kids[i].Get());
                ASSERT_TRUE(kid);
                EXPECT_EQ(kid->count, i + 1);
            }
            const Item* next = ObjectCast<Item>(item->next.Get());
            ASSERT_TRUE(next);
            EXPECT_EQ(next->count, 3);
        }
    }
    // Where the content is elements, a text alone is passed with its
    // element, and the object reads on.
    const LogCapture log;
    Ref<Item> item = ReadItem("\t<Next>x</Next>\n\t<Kids length=\"1\">y</Kids>\n\t<Count>4</Count>\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(log.Count("**ERR** XMLObjectStream::NextElement passing the text "), 2);
    EXPECT_EQ(item->next, nullptr);
    EXPECT_EQ(item->count, 4);
    // Right before an element's "<", a "<" is passed alone.
    const LogCapture doubled;
    item = ReadItem("\t<<Count>4</Count>\n\t<<Name>after</Name>\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(doubled.Lines(), (std::vector<std::string>{
                                   "**ERR** XMLObjectStream::NextElement passing the text \"<\" where an element "
                                   "belongs, at offset 15",
                                   "**ERR** XMLObjectStream::NextElement passing the text \"<\" where an element "
                                   "belongs, at offset 34"}));
    EXPECT_EQ(item->count, 4);
    EXPECT_EQ(Text(item->name), "after");
    // A long text is named by its first characters.
    const LogCapture longer;
    ReadItem("\t" + std::string(40, 'z') + "\n\t<Count>4</Count>\n");
    EXPECT_EQ(longer.Count("passing the text \"" + std::string(32, 'z') + "...\" where"), 1);
}

// An element no property has is passed whole, whatever its text holds: a
// "/" in it was taken for the end of an empty element, and the rest of the
// object went with it.
TEST(XMLScanner, ASkippedElementsTextIsPassedWhole) {
    for (const char* text : {"see a/b", "1/2 > 0.4"}) {
        SCOPED_TRACE(text);
        const LogCapture log;
        Ref<Item> item = ReadItem("\t<Unknown>" + std::string(text) + "</Unknown>\n\t<Count>4</Count>\n");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->count, 4);
        EXPECT_TRUE(log.Errors().empty());
    }
}

// A hand edit's comments and CDATA sections inside a value: the format has
// neither, and the value was read as what came before the first, or as
// nothing. Each value reads as its text, every comment left out with a line
// that names it, every CDATA section taken as the text it holds (a "<" or an
// end tag in it too), wherever it stands; the element after it is read. A
// "<!" that opens neither, or a comment never closed, is no section: it is
// passed as stray text, with its line, not read as the value's text.
TEST(XMLValues, AValueHoldingCommentsOrSectionsReadsAsItsText) {
    const struct {
        const char* start;
        const char* body;
        const char* text;
        int32_t comments;
        // Lines for text no number holds.
        int32_t passedText = 0;
        // What the one further line tells, if any: the text passed where an
        // element belongs, or in a value after its number.
        const char* told = nullptr;
    } cases[] = {
        {"<Count>", "<!-- x -->42", "42", 1},
        {"<Count>", "4<!-- x -->2", "42", 1},
        {"<Count>", "42<!-- x -->", "42", 1},
        {"<Count>", "<!-- <Count>9</Count> -->42", "42", 1},
        {"<Count>", "<![CDATA[42]]>", "42", 0},
        {"<Count>", "<![CDATA[4]]>2", "42", 0},
        {"<Count>", "4<![CDATA[2]]>", "42", 0},
        {"<Count>", "<!-- x --><![CDATA[4]]><!-- y -->2", "42", 2},
        // A "<" a section gives a number is no tag: the read passes what
        // it leaves of the value, an end tag in it too, and tells it.
        {"<Count>", "42<![CDATA[</Item>]]>", "42", 0, 1},
        {"<Real>", "<![CDATA[-2.5]]>", "-2.5", 0},
        {"<Name>", "First <!-- x -->Flight", "First Flight", 1},
        // White space after a section met past a text's start is the text's.
        {"<Name>", "First<!-- x --> Flight", "First Flight", 1},
        {"<Name>", "First<![CDATA[]]> Flight", "First Flight", 0},
        {"<Name>", "<![CDATA[First Flight]]>", "First Flight", 0},
        {"<Name>", "<![CDATA[a < b</x>]]>", "a < b</x>", 0},
        {"<Name>", "<![CDATA[a]]]]><![CDATA[>b]]>", "a]]>b", 0},
        // White space at the start of a text is no part of it, but a
        // section's own is.
        {"<Name>", " <!-- x --> words", "words", 1},
        {"<Name>", "<![CDATA[  padded]]>", "  padded", 0},
        {"<Name>", "<!-- x -->", "", 1},
        {"<Name>", "<![CDATA[]]>", "", 0},
        // A number's body of sections alone holds no number: 0, as empty.
        {"<Count>", "<![CDATA[]]>", "0", 0},
        {"<Real>", "<!-- x -->", "0.000000", 1},
        {"<Tokens length=\"3\">", "<!-- x -->101", "101", 1},
        {"<Tokens length=\"3\">", "1<![CDATA[0]]>1", "101", 0},
        {"<Numbers length=\"3\">", "1,<!-- x -->2,<![CDATA[3]]>", "1,2,3", 1},
        {"<Numbers length=\"2\">", "<![CDATA[1,2]]>", "1,2", 0},
        {"<Position>", "<![CDATA[1.5]]>,2,<!-- x -->-3", "1.5,2,-3", 1},
        {"<Labels length=\"2\">", "red,<![CDATA[g<b]]>", "red,g<b", 0},
        // An item's characters before its comment are its own.
        {"<Labels length=\"2\">", "red,gr<!-- x -->een", "red,green", 1},
        // A comment after the last item is none.
        {"<Labels length=\"1\">", "Aim,<!-- Spin -->", "Aim", 1},
        // No section: text where an element belongs, or after a number.
        {"<Name>", "<!x>", "", 0, 0, "NextElement passing the text \"<!x>\" where an element belongs"},
        {"<Name>", "<!-- x", "", 0, 0, "NextElement passing the text \"<!-- x\" where an element belongs"},
        {"<Count>", "4<!x>", "4", 0, 0, "ReadNumber passing \"<!x>\" after a number"},
    };
    for (const auto& c : cases) {
        const std::string start = c.start;
        const std::string name = start.substr(1, start.find_first_of(" >") - 1);
        SCOPED_TRACE(start + c.body);
        const LogCapture log;
        Ref<Item> item = ReadItem("\t" + start + c.body + "</" + name + ">\n\t<Packed>0x12</Packed>\n");
        ASSERT_TRUE(item);
        std::string text;
        if (name == "Count") {
            text = std::to_string(item->count);
        } else if (name == "Real") {
            text = item->real == -2.5f ? "-2.5" : std::to_string(item->real);
        } else if (name == "Name") {
            text = Text(item->name);
        } else if (name == "Tokens") {
            for (int32_t i = 0; i < item->tokens.Size(); ++i) {
                text += item->tokens.Get(i) ? '1' : '0';
            }
        } else if (name == "Numbers") {
            for (int32_t i = 0; i < item->numbers.Count(); ++i) {
                text += (i ? "," : "") + std::to_string(item->numbers[i]);
            }
        } else if (name == "Position") {
            text = item->position.x == 1.5f && item->position.y == 2.0f && item->position.z == -3.0f ? "1.5,2,-3" : "?";
        } else if (name == "Labels") {
            for (int32_t i = 0; i < item->labels.Count(); ++i) {
                text += (i ? "," : "") + Text(item->labels[i]);
            }
        }
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(item->packed, 0x12u);
        EXPECT_EQ(log.Count("**ERR** XMLObjectStream::NextElement passing the comment \""), c.comments);
        EXPECT_EQ(log.Count("**ERR** XMLObjectStream::ReadNumber passing the text \""), c.passedText);
        if (c.told) {
            EXPECT_EQ(log.Count("**ERR** XMLObjectStream::" + std::string(c.told)), 1);
        }
        EXPECT_EQ(static_cast<int32_t>(log.Errors().size()), c.comments + c.passedText + (c.told ? 1 : 0))
            << ::testing::PrintToString(log.Errors());
    }
    // The line names the comment and where it stands.
    const LogCapture log;
    ReadItem("\t<Count>4<!-- a note -->2</Count>\n");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"**ERR** XMLObjectStream::NextElement passing the comment "
                                                    "\"<!-- a note -->\" in a value, at offset 23"});
}

// A word without a value inside a start tag (a blank a hand edit put in an
// element's name) ends at the tag's end: the next "=" was looked for, and
// the elements up to it were lost.
TEST(XMLScanner, AWordWithoutAValueInAStartTagEndsThere) {
    const LogCapture log;
    Ref<Item> item = ReadItem("\t<Play Count>3</PlayCount>\n\t<Count>4</Count>\n\t<Numbers length=\"1\">7</Numbers>\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->count, 4);
    ASSERT_EQ(item->numbers.Count(), 1);
    EXPECT_EQ(item->numbers[0], 7);
    // Nor does such a word take the "/" of an element that ends in its start
    // tag: what follows it is no content of its.
    for (const char* ended : {"\t<Play Count/>\n", "\t<Kids length=\"1\">\n\t\t<Item x/>\n\t</Kids>\n"}) {
        SCOPED_TRACE(ended);
        item = ReadItem(std::string(ended) + "\t<Count>4</Count>\n");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->count, 4);
    }
    // Nor in the start tag of the root read into a held object (the saved
    // game's): the word took the id's value, and the root was bound to no
    // id, or the first element after the tag for its own, and that was lost.
    for (const char* root : {"<Item x id=\"0\">", "<Item id=\"0\" x>"}) {
        SCOPED_TRACE(root);
        const Ref<Item> into = new Item();
        const Ref<XMLObjectStream> stream =
            ReadingStream(std::string(root) + "\n\t<Count>4</Count>\n\t<Name>after</Name>\n</Item>\n");
        EXPECT_EQ(stream->ReadInto(into), 0);
        EXPECT_EQ(stream->TableObject(0), into.Get());
        EXPECT_EQ(into->count, 4);
        EXPECT_EQ(Text(into->name), "after");
    }
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST(XMLValues, AWordWithoutAValueInAValuesStartTagIsPassedWithALine) {
    // A hand edit's word in the start tag of a value: the value is read,
    // and so is every element after it.
    const struct {
        const char* body;
        const char* word;
    } cases[] = {
        {"\t<Count x>3</Count>\n", "x"},
        {"\t<Name x>First</Name>\n\t<Count>3</Count>\n", "x"},
        {"\t<Count x/>\n\t<Count>3</Count>\n", "x"},
        {"\t<Numbers length=\"2\" x>7,8</Numbers>\n\t<Count>3</Count>\n", "x"},
        {"\t<Tokens length=\"3\" x>101</Tokens>\n\t<Count>3</Count>\n", "x"},
        {"\t<Labels length=\"1\" x>first</Labels>\n\t<Count>3</Count>\n", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const LogCapture log;
        Ref<Item> item = ReadItem(std::string(c.body) + "\t<Labels length=\"1\">after</Labels>\n");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->count, 3);
        ASSERT_EQ(item->labels.Count(), 1);
        EXPECT_STREQ(item->labels[0].Text(), "after");
        const std::vector<std::string> errors = log.Errors();
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_NE(errors[0].find("passing the word \"" + std::string(c.word) + "\" without a value in a start tag"),
                  std::string::npos)
            << errors[0];
    }
    // The value itself, and the lists' items, as without the word.
    Ref<Item> named = ReadItem("\t<Name x>First</Name>\n\t<Numbers length=\"2\" x>7,8</Numbers>\n");
    ASSERT_TRUE(named);
    EXPECT_STREQ(named->name.Text(), "First");
    ASSERT_EQ(named->numbers.Count(), 2);
    EXPECT_EQ(named->numbers[1], 8);
    Ref<Item> bits = ReadItem("\t<Tokens length=\"3\" x>101</Tokens>\n");
    ASSERT_TRUE(bits);
    EXPECT_TRUE(bits->tokens.Get(0) && !bits->tokens.Get(1) && bits->tokens.Get(2));
}

// A number reads as the number written: white space around it (an indenting
// tool's line ends and tabs, a hand edit's blank) is no part of it, and a
// character that cannot stand in a number ends it rather than being taken
// as a digit (a blank made 3 of "3 " into 14). What follows it is passed with
// a line that names it, and the element after it is read.
TEST(XMLValues, ANumberReadsAsWrittenAndWhatNoNumberHoldsIsTold) {
    const struct {
        const char* element;
        const char* body;
        const char* read;
        const char* passed;  // the text told, or none
        int32_t comments = 0;
    } cases[] = {
        {"Count", "3 ", "3", nullptr},
        {"Count", " 3", "3", nullptr},
        {"Count", "\t3\t", "3", nullptr},
        {"Count", "\n\t\t\t3\n\t\t", "3", nullptr},
        {"Count", "\r\n3\r\n", "3", nullptr},
        {"Count", "5008 ", "5008", nullptr},
        {"Count", "-12 ", "-12", nullptr},
        {"Count", "<![CDATA[ 3]]>", "3", nullptr},
        {"Count", "<![CDATA[3 ]]>", "3", nullptr},
        {"Count", "3 <!-- was 2 -->", "3", nullptr, 1},
        {"Count", "5008 <!-- ms -->", "5008", nullptr, 1},
        {"Count", "<!-- was 2 --> 3", "3", nullptr, 1},
        {"Count", "three", "0", "three"},
        {"Count", "3x4", "3", "x4"},
        {"Count", "3 4", "3", "4"},
        {"Count", "1.5", "1", ".5"},
        {"Count", "0x1F ", "31", nullptr},
        {"Count", " 0x1G", "1", "G"},
        {"Real", " 1.5 ", "1.5", nullptr},
        {"Real", "2.5e1\n", "25", nullptr},
        {"Real", "1.5x", "1.5", "x"},
        {"Real", "1.5 <!-- m -->", "1.5", nullptr, 1},
        {"Numbers length=\"3\"", "1 , 2 ,\n3\n", "1,2,3", nullptr},
        {"Numbers length=\"3\"", "1,2x,3", "1,2,3", "x"},
        {"Numbers length=\" 3 \"", "1,2,3", "1,2,3", nullptr},
        {"Position", " 1.5 , 2 ,-3 ", "1.5,2,-3", nullptr},
        {"Position", "1.5,2a,-3", "1.5,2,-3", "a"},
        // A ":" ends an integer in a property text alone.
        {"Position", "1.5:2,3,4", "1.5,3,4", ":2"},
        {"Cell", "3:4,5", "3,5", ":4"},
        {"Cell", "3 ,-4 ", "3,-4", nullptr},
        {"Packed", " 0xFF0000FF\n", "4278190335", nullptr},
        // What follows a number's quote, a "," in a count, and a "</" that
        // a CDATA section gave a list are no end of it.
        {"Count", "\"3\"x", "3", "x"},
        {"Numbers length=\"2,3\"", "1,2", "1,2", ",3"},
        {"Numbers length=\"2\"", "<![CDATA[1,2</x>]]>", "1,2", "</x>"},
    };
    for (const auto& c : cases) {
        const std::string element = c.element;
        const std::string name = element.substr(0, element.find(' '));
        SCOPED_TRACE("<" + element + ">" + c.body);
        const LogCapture log;
        Ref<Item> item =
            ReadItem("\t<" + element + ">" + c.body + "</" + name + ">\n\t<Labels length=\"1\">after</Labels>\n");
        ASSERT_TRUE(item);
        std::ostringstream read;
        if (name == "Count") {
            read << item->count;
        } else if (name == "Real") {
            read << item->real;
        } else if (name == "Numbers") {
            for (int32_t i = 0; i < item->numbers.Count(); ++i) {
                read << (i ? "," : "") << item->numbers[i];
            }
        } else if (name == "Position") {
            read << item->position.x << "," << item->position.y << "," << item->position.z;
        } else if (name == "Cell") {
            read << item->cell[0] << "," << item->cell[1];
        } else if (name == "Packed") {
            read << item->packed;
        }
        EXPECT_EQ(read.str(), c.read);
        ASSERT_EQ(item->labels.Count(), 1);
        EXPECT_EQ(Text(item->labels[0]), "after");
        const std::vector<std::string> errors = log.Errors();
        EXPECT_EQ(log.Count("passing the comment"), c.comments);
        ASSERT_EQ(errors.size(), (c.passed ? 1u : 0u) + static_cast<size_t>(c.comments))
            << ::testing::PrintToString(errors);
        if (c.passed) {
            EXPECT_EQ(log.Count("passing the text \"" + std::string(c.passed) + "\" in a number, at offset "), 1)
                << ::testing::PrintToString(errors);
        }
    }
    // The line names the operation, the text and where it stands.
    const LogCapture log;
    ReadItem("\t<Count>3 <!-- c --> 4</Count>\n");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "**ERR** XMLObjectStream::NextElement passing the comment \"<!-- c -->\" in a value, at offset 24",
                  "**ERR** XMLObjectStream::ReadNumber passing the text \"4\" in a number, at offset 35"}));
}

// White space before an attribute's "=" (a hand edit's <Tokens length ="3">)
// is no word without a value: the list is read as without it, with no line.
TEST(XMLValues, WhiteSpaceBeforeAnAttributesEqualsSignLeavesTheAttributeWhole) {
    for (const std::string gap : {" ", "\t", "\r\n", "  "}) {
        SCOPED_TRACE(::testing::PrintToString(gap));
        const LogCapture log;
        Ref<Item> item = ReadItem("\t<Tokens length" + gap + "=\"3\">101</Tokens>\n\t<Labels length" + gap +
                                  "=\"2\">a,b</Labels>\n\t<Numbers length" + gap +
                                  "=\"2\">7,8</Numbers>\n\t<Count>3</Count>\n");
        ASSERT_TRUE(item);
        ASSERT_EQ(item->tokens.Size(), 3);
        EXPECT_TRUE(item->tokens.Get(0) && !item->tokens.Get(1) && item->tokens.Get(2));
        ASSERT_EQ(item->labels.Count(), 2);
        EXPECT_STREQ(item->labels[1].Text(), "b");
        ASSERT_EQ(item->numbers.Count(), 2);
        EXPECT_EQ(item->numbers[1], 8);
        EXPECT_EQ(item->count, 3);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    }
}

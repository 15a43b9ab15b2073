/*
 * Loads a font from a description file through a HeadlessSystem and checks the draw calls which
 * that system records instead of drawing. OneFontFile resolves the font's name to a scratch file,
 * the system builds the Font from it, and the font's text calls come back as DrawCall records with
 * text, position, colour or matrix. A font without its texture still has to measure and draw.
 */
#include "RuntimeTesting.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchFolder.h"
#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/Matrix.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"
#include "render/Font.h"

namespace {

// Serves one font description file, under the "Fonts" name "Mono.fnt".
class OneFontFile : public ResourceServices {
public:
    explicit OneFontFile(const std::string& path_) : path(path_) {}
    void SetModuleFolders(Module*) override {}
    void ResetModule(Module*) override {}
    // The test asks for "Mono" but the match is on "Mono.fnt", so the extension is already in
    // place when the name arrives here. Letter case is ignored.
    bool ResolveResource(Resource& record, int32_t) override {
        if (record.kind != &ResourceKind::Fonts || !record.name.EqualsTextNoCase("Mono.fnt")) {
            return false;
        }
        record.path = String::Copy(path.c_str());
        // Not the real length, which is greater; the font is read in full all the same.
        record.size = 1;
        return true;
    }
    void ListResources(Resource&, Array<Resource>&, bool) override {}
    bool CopyResource(Resource&, Resource&) override { return false; }
    bool RenameResource(Resource&, const String&) override { return false; }
    bool DeleteResource(Resource&, int32_t) override { return false; }

    std::string path;
};

const char* const kMono =
    "<Font>\n"
    "\t<Info Size=\"16\"/>\n"
    "\t<Common ScaleW=\"64\" ScaleH=\"64\"/>\n"
    "\t<Pages>\n\t\t<Page File=\"mono.png\"/>\n\t</Pages>\n"
    "\t<Chars>\n\t\t<Char id=\"72\" x=\"0\" y=\"0\" width=\"8\" height=\"16\" xAdvance=\"8\"/>\n\t</Chars>\n"
    "</Font>\n";

}  // namespace

using HeadlessFontTest = RuntimeTest;

TEST_F(HeadlessFontTest, CreateFontReadsTheDescriptionAndRecordsWhatItDraws) {
    const std::string file = ScratchPath("Mono.fnt");
    std::ofstream(file) << kMono;
    OneFontFile files(file);
    LogCapture log;
    system = new HeadlessSystem(String(), String::Wrap("logs/"), &files);

    EXPECT_FALSE(system->CreateFont(String::Wrap("Absent"), 0, 0));
    const Ref<Font> font = system->CreateFont(String::Wrap("Mono"), 16, 0);
    // Stops the test on failure, as the lines below dereference font.
    ASSERT_TRUE(font);
    EXPECT_EQ(font->size, 16);
    EXPECT_EQ(font->Advance('H'), 8);
    // No texture class can be made here: the font says so and goes on.
    EXPECT_EQ(log.Count("**ERR** Unable to resolve Font texture: mono.png"), 1);

    // Characters without a glyph are not drawn.
    const char text[] = {'H', 'i', '\x01', '\n', '\x7f', static_cast<char>(0xC8), '!', 0};
    font->DrawText(text, 5, 6, 0xFF00FF00u);
    const HeadlessSystem::DrawCall* drawn = system->LastCall("DrawText");
    ASSERT_NE(drawn, nullptr);
    // 'i' and '!' are kept though the description lists just id 72, 'H'. Dropped are 0x01, the
    // newline, 0x7F and 0xC8.
    EXPECT_STREQ(drawn->text, "Hi!");
    EXPECT_EQ(drawn->subject, font.Get());
    EXPECT_EQ((std::vector<int32_t>(drawn->values, drawn->values + 2)), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(drawn->words[0], 0xFF00FF00u);

    // Lines each recorded where their offsets place them (line step 18).
    system->ClearDrawCalls();
    // Read in blocks of a y offset followed by an x offset per line, parted by 0. From (10, 20),
    // block one gives "HH" at (10+2, 20+1) and "H!" at (10+3, 21+18). The \x81 in the text starts
    // block two, which counts from the base again: (10+50, 20+40).
    const int32_t offsets[] = {1, 2, 3, 0, 40, 50};
    font->DrawTextLines("HH\nH!\x81H", 10, 20, 0xFFFFFFFFu, offsets, 6);
    std::vector<std::string> lines;
    for (const HeadlessSystem::DrawCall& call : system->DrawCalls()) {
        lines.push_back(std::string(call.operation) + " " + call.text + " " + std::to_string(call.values[0]) + " " +
                        std::to_string(call.values[1]));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"DrawText HH 12 21", "DrawText H! 13 39", "DrawText H 60 60"}));

    Matrix3 turn = {{0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 7.0f, 8.0f, 1.0f}};
    font->QueueTextTransformed("H\x01H", turn, 0xFF0000FFu);
    const HeadlessSystem::DrawCall* queued = system->LastCall("DrawTextTransformed");
    ASSERT_NE(queued, nullptr);
    EXPECT_STREQ(queued->text, "HH");
    // Six of the nine values are recorded, the first two of each row; the last column, 0 0 1, is
    // left out.
    EXPECT_EQ((std::vector<float>(queued->reals, queued->reals + queued->realCount)),
              (std::vector<float>{0.0f, 1.0f, -1.0f, 0.0f, 7.0f, 8.0f}));
    EXPECT_EQ(queued->words[0], 0xFF0000FFu);
    // Null text must be accepted; returning from the call is the whole check.
    font->QueueTextTransformed(nullptr, turn, 0);
    // The system was given the address of files, a local of this test, so it is let go before
    // files is destroyed.
    system = nullptr;
    CurrentSystem() = nullptr;
}

// The game's start-up, as the program runs it, over the content module as
// the build made it.
#include "ContentTesting.h"

#include "runtime/System.h"

namespace {

using StartUp = StartUpContentTest;

TEST_F(StartUp, TheGameStartsOnTheTitleWithoutAnError) {
    platform->QueueFrames(60, 16);
    game->Run(ProgramArguments());
    EXPECT_EQ(ui->Mode(), WobbleUI::kTitle);
    EXPECT_EQ(game->courses.Count(), 2);
    EXPECT_TRUE(game->hole);
    EXPECT_EQ(log->Count("++LOG++ Running Module init script init"), 1);
    // Every particle system notes, by design, that its volume is not
    // worked out; nothing else is an error.
    std::vector<std::string> errors;
    for (const std::string& line : Errors()) {
        if (line.find("ParticleSystem volume") == std::string::npos) {
            errors.push_back(line);
        }
    }
    EXPECT_EQ(errors, std::vector<std::string>());
}

}  // namespace

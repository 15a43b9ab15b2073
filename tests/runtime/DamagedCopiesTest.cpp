#include "runtime/DamagedCopies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchFolder.h"

namespace {

// A folder of the test's own, standing for the save's folder.
class DamagedCopiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        games = ScratchPath("Games/");
        std::filesystem::remove_all(games);
        std::filesystem::create_directories(games);
    }
    void TearDown() override { std::filesystem::remove_all(games); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(games + name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(games + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The names below the folder, sorted, with their bytes.
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(games)) {
            if (entry.is_regular_file()) {
                const std::string name = entry.path().string().substr(games.size());
                files.push_back(name + "=" + Read(name));
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    String Path(const std::string& name) const { return String::Copy((games + name).c_str()); }
    static std::string Text(const String& text) { return text.IsEmpty() ? std::string() : text.Text(); }

    std::string games;
};

}  // namespace

TEST_F(DamagedCopiesTest, CopiesAreNumberedNeverWrittenOverAndTheSameBytesAreKeptOnce) {
    const String stem = String::Wrap("Tumblequince");
    Write("Tumblequince.cog", "first");
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, true)),
              games + "Damaged/Tumblequince.damaged.cog");
    Write("Tumblequince.cog", "second");
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, false)),
              games + "Damaged/Tumblequince.damaged2.cog");
    // Read in part once more before it was written: no second copy.
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, false)),
              games + "Damaged/Tumblequince.damaged2.cog");
    // Refused whole with bytes kept already: the copy stands for it.
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, true)),
              games + "Damaged/Tumblequince.damaged2.cog");
    Write("Tumblequince.cog", "");
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, true)),
              games + "Damaged/Tumblequince.damaged3.cog");
    EXPECT_EQ(Files(), (std::vector<std::string>{"Damaged/Tumblequince.damaged.cog=first",
                                                 "Damaged/Tumblequince.damaged2.cog=second",
                                                 "Damaged/Tumblequince.damaged3.cog="}));
    // A file that cannot be kept is left where it is.
    EXPECT_TRUE(DamagedCopies::Keep(Path("Missing.cog"), String::Wrap("Missing"), true).IsEmpty());
}

TEST_F(DamagedCopiesTest, CopiesBesideTheSaveMoveIntoTheFolderUnderTheirNamesWhereFree) {
    Write("Tumblequince.cog", "save");
    Write("Tumblequince.damaged.cog", "old one");
    Write("Tumblequince.damaged2.cog", "old two");
    Write("Tumblequince.damaged.damaged.cog", "refused twice");
    Write("Other.damaged.cog", "another save's");
    std::filesystem::create_directories(games + "Damaged");
    Write("Damaged/Tumblequince.damaged.cog", "new one");
    const LogCapture log;
    DamagedCopies::MoveOldCopies(Path("Tumblequince.cog"));
    EXPECT_EQ(Files(), (std::vector<std::string>{"Damaged/Tumblequince.damaged.cog=new one",
                                                 "Damaged/Tumblequince.damaged.damaged.cog=refused twice",
                                                 "Damaged/Tumblequince.damaged2.cog=old one",
                                                 "Damaged/Tumblequince.damaged3.cog=old two",
                                                 "Other.damaged.cog=another save's", "Tumblequince.cog=save"}));
    EXPECT_EQ(log.Count("++LOG++ System::LoadObject moved the damaged copy " + games), 3);
    EXPECT_EQ(log.Count("**ERR** "), 0);
    // Once moved, nothing is left to move.
    const LogCapture again;
    DamagedCopies::MoveOldCopies(Path("Tumblequince.cog"));
    EXPECT_TRUE(again.Empty());
}

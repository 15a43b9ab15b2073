#include "runtime/DamagedCopies.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FileTrouble.h"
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
    void TearDown() override {
        Unmake(games);
        std::filesystem::remove_all(games);
    }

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
    bool Exists(const std::string& name) const {
        std::error_code ignored;
        return std::filesystem::exists(games + name, ignored);
    }
    String Path(const std::string& name) const { return String::Copy((games + name).c_str()); }
    static std::string Text(const String& text) { return text.IsEmpty() ? std::string() : text.Text(); }

    std::string games;
};

}  // namespace

TEST_F(DamagedCopiesTest, CopiesAreNumberedNeverWrittenOverAndTheSameBytesAreKeptOnce) {
    const String stem = String::Wrap("Tumblequince");
    String trouble;
    Write("Tumblequince.cog", "first");
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, true, trouble)),
              games + "Damaged/Tumblequince.damaged.cog");
    Write("Tumblequince.cog", "second");
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, false, trouble)),
              games + "Damaged/Tumblequince.damaged2.cog");
    // Read in part once more before it was written: no second copy.
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, false, trouble)),
              games + "Damaged/Tumblequince.damaged2.cog");
    EXPECT_TRUE(Exists("Tumblequince.cog"));
    // Refused whole with bytes kept already: the copy stands for it, and
    // the file goes as a move would take it.
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, true, trouble)),
              games + "Damaged/Tumblequince.damaged2.cog");
    EXPECT_FALSE(Exists("Tumblequince.cog"));
    Write("Tumblequince.cog", "");
    EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, true, trouble)),
              games + "Damaged/Tumblequince.damaged3.cog");
    EXPECT_EQ(Files(), (std::vector<std::string>{"Damaged/Tumblequince.damaged.cog=first",
                                                 "Damaged/Tumblequince.damaged2.cog=second",
                                                 "Damaged/Tumblequince.damaged3.cog="}));
    EXPECT_EQ(Text(trouble), "");
    // A file that cannot be kept is left where it is.
    EXPECT_TRUE(DamagedCopies::Keep(Path("Missing.cog"), String::Wrap("Missing"), true, trouble).IsEmpty());
}

// Where the folder of copies cannot take the bytes, they stay beside the
// file under a name no resource name reaches, and move into the folder at a
// later start that it can; where neither can take them, the file stays as
// it was. The trouble names the system's reasons.
TEST_F(DamagedCopiesTest, WhereTheFolderCannotTakeACopyItIsKeptBesideOrTheFileStays) {
    const String stem = String::Wrap("Tumblequince");
    const std::string beside = ".Tumblequince.damaged.cog.tmp";
    const struct {
        CopyTrouble cause;
        // Where a copy and a move keep the bytes; empty: nowhere.
        const char* copied;
        const char* moved;
    } cases[] = {
        {CopyTrouble::kFileNamedDamaged, ".Tumblequince.damaged.cog.tmp", ".Tumblequince.damaged.cog.tmp"},
        {CopyTrouble::kReadOnlyFolder, ".Tumblequince.damaged.cog.tmp", ".Tumblequince.damaged.cog.tmp"},
        {CopyTrouble::kEveryNameTaken, ".Tumblequince.damaged.cog.tmp", ".Tumblequince.damaged.cog.tmp"},
        // A rename takes no room.
        {CopyTrouble::kFullDisk, "", "Damaged/Tumblequince.damaged.cog"},
        {CopyTrouble::kFileNamedDamagedInReadOnlyFolder, "", ""},
    };
    for (const auto& c : cases) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(std::string(Describe(c.cause)) + (move ? ", moved" : ", copied"));
            std::filesystem::remove_all(games);
            std::filesystem::create_directories(games);
            Write("Tumblequince.cog", "damaged");
            Make(c.cause, games);
            String trouble;
            String kept;
            {
                const WithoutOverride lowered;
                std::unique_ptr<FileSizeLimit> limit;
                if (c.cause == CopyTrouble::kFullDisk) {
                    limit = std::make_unique<FileSizeLimit>(4);
                }
                kept = DamagedCopies::Keep(Path("Tumblequince.cog"), stem, move, trouble);
            }
            chmod(games.c_str(), 0755);
            const std::string expected = move ? c.moved : c.copied;
            EXPECT_EQ(Text(kept), expected.empty() ? "" : games + expected);
            // The system's reasons: the folder's, and the save's own
            // folder's where that could not take it either.
            if (expected.rfind("Damaged/", 0) == 0) {
                EXPECT_EQ(Text(trouble), "");
            } else {
                EXPECT_EQ(Text(trouble).find(games + "Damaged/ cannot take it: " + Reason(c.cause)), 0u)
                    << Text(trouble);
                EXPECT_EQ(Text(trouble).find("; nor can " + games + ": ") != std::string::npos, expected.empty())
                    << Text(trouble);
            }
            if (!expected.empty()) {
                EXPECT_EQ(Read(expected), "damaged");
            }
            EXPECT_EQ(Exists("Tumblequince.cog"), !move || expected.empty());
            if (Exists("Tumblequince.cog")) {
                EXPECT_EQ(Read("Tumblequince.cog"), "damaged");
            }
            if (expected != beside) {
                EXPECT_FALSE(Exists(beside));
                continue;
            }
            // Refused again before anything was written: the copy beside
            // stands for it.
            Write("Tumblequince.cog", "damaged");
            {
                const WithoutOverride lowered;
                EXPECT_EQ(Text(DamagedCopies::Keep(Path("Tumblequince.cog"), stem, move, trouble)), games + beside);
            }
            EXPECT_EQ(Exists("Tumblequince.cog"), !move);
            // A start that the folder still cannot take it leaves it.
            {
                const WithoutOverride lowered;
                const LogCapture log;
                DamagedCopies::MoveOldCopies(Path("Tumblequince.cog"));
                EXPECT_TRUE(log.Empty()) << log.Lines()[0];
            }
            EXPECT_EQ(Read(beside), "damaged");
            // Once it can, the copy moves in.
            Unmake(games);
            std::filesystem::remove_all(games + "Damaged");
            const LogCapture log;
            DamagedCopies::MoveOldCopies(Path("Tumblequince.cog"));
            EXPECT_EQ(log.Count("++LOG++ System::LoadObject moved the damaged copy " + games + beside + " to " + games +
                                "Damaged/Tumblequince.damaged.cog"),
                      1);
            EXPECT_FALSE(Exists(beside));
            EXPECT_EQ(Read("Damaged/Tumblequince.damaged.cog"), "damaged");
        }
    }
}

TEST_F(DamagedCopiesTest, CopiesBesideTheSaveMoveIntoTheFolderUnderTheirNamesWhereFree) {
    Write("Tumblequince.cog", "save");
    Write("Tumblequince.damaged.cog", "old one");
    Write("Tumblequince.damaged2.cog", "old two");
    Write("Tumblequince.damaged.damaged.cog", "refused twice");
    Write("Other.damaged.cog", "another save's");
    // Kept beside the save while the folder could not take it, and what a
    // cut-off write left, which is no copy.
    Write(".Tumblequince.damaged.cog.tmp", "kept beside");
    Write(".Tumblequince.cog.3.tmp", "cut off");
    std::filesystem::create_directories(games + "Damaged");
    Write("Damaged/Tumblequince.damaged.cog", "new one");
    const LogCapture log;
    DamagedCopies::MoveOldCopies(Path("Tumblequince.cog"));
    EXPECT_EQ(Files(), (std::vector<std::string>{".Tumblequince.cog.3.tmp=cut off",
                                                 "Damaged/Tumblequince.damaged.cog=new one",
                                                 "Damaged/Tumblequince.damaged.damaged.cog=refused twice",
                                                 "Damaged/Tumblequince.damaged2.cog=old one",
                                                 "Damaged/Tumblequince.damaged3.cog=old two",
                                                 "Damaged/Tumblequince.damaged4.cog=kept beside",
                                                 "Other.damaged.cog=another save's", "Tumblequince.cog=save"}));
    EXPECT_EQ(log.Count("++LOG++ System::LoadObject moved the damaged copy " + games), 4);
    EXPECT_EQ(log.Count("**ERR** "), 0);
    // Once moved, nothing is left to move.
    const LogCapture again;
    DamagedCopies::MoveOldCopies(Path("Tumblequince.cog"));
    EXPECT_TRUE(again.Empty());
}

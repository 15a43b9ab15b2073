// Files replaced whole or not at all: saves, courses and user modules are
// written through ReplacingFile.
#include <sys/time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <streambuf>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "XMLTesting.h"
#include "persist/ReplacingFile.h"
#include "persist/StreamTranslator.h"

namespace {

// A folder of the test's own holding one target file with old contents.
class ReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::string("replacing_") + info->name() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        target = folder + "Progress.cog";
        std::ofstream(target, std::ios::binary) << kOld;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Contents() const {
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The names in the folder: the target alone once a write is over.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // The temporary file the next write of the target goes to: writes number
    // theirs in turn, so one begun and dropped just before tells the number.
    std::string NextTemporaryFile() const {
        ReplacingFile probe;
        EXPECT_TRUE(probe.Open(String::Copy((folder + "Probe.cog").c_str())));
        const std::string lead = ".Probe.cog.";
        std::string number;
        for (const std::string& name : Entries()) {
            if (name.compare(0, lead.size(), lead) == 0) {
                number = name.substr(lead.size(), name.size() - lead.size() - 4);
            }
        }
        probe.Abandon();
        return folder + ".Progress.cog." + std::to_string(std::atoi(number.c_str()) + 1) + ".tmp";
    }
    // Written piece by piece as the object writers do, so that the last
    // pieces are still buffered when Commit begins.
    static void WritePieces(std::ostream& stream, const std::string& bytes) {
        for (size_t at = 0; at < bytes.size(); at += 100) {
            stream.write(bytes.data() + at, static_cast<std::streamsize>(std::min<size_t>(100, bytes.size() - at)));
        }
    }
    // More than any stream buffer holds.
    static std::string Large() {
        std::string bytes(1 << 20, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>('a' + i * 7 % 26);
        }
        return bytes;
    }

    static constexpr const char* kOld = "<Game id=\"0\">\n</Game>\n";
    std::string folder;
    std::string target;
};

// A buffer that takes no byte and fails to sync: the disk that fills while
// the rest of a file is flushed.
class FullDisk : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    int sync() override { return -1; }
};

}  // namespace

TEST_F(ReplacingFileTest, ACommittedWriteReplacesTheFileWhole) {
    const std::string bytes = Large();
    ReplacingFile file;
    ASSERT_TRUE(file.Open(String::Copy(target.c_str())));
    WritePieces(file.Stream(), bytes);
    // Nothing shows at the target until the commit.
    EXPECT_TRUE(Contents() == kOld);
    EXPECT_TRUE(file.Commit());
    // Read while the file object lives: every buffered byte is in place.
    const std::string written = Contents();
    EXPECT_EQ(written.size(), bytes.size());
    EXPECT_TRUE(written == bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Progress.cog"});
}

TEST_F(ReplacingFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    FullDisk full;
    const struct {
        const char* failure;
        void (*fail)(std::ostream& stream, std::streambuf* full);
    } cases[] = {
        {"a write that went bad", [](std::ostream& stream, std::streambuf*) { stream.setstate(std::ios::badbit); }},
        {"a flush that fails", [](std::ostream& stream, std::streambuf* disk) { stream.rdbuf(disk); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        const std::string bytes = Large();
        ReplacingFile file;
        ASSERT_TRUE(file.Open(String::Copy(target.c_str())));
        WritePieces(file.Stream(), bytes);
        c.fail(file.Stream(), &full);
        EXPECT_FALSE(file.Commit());
        EXPECT_TRUE(Contents() == kOld);
        EXPECT_EQ(Entries(), std::vector<std::string>{"Progress.cog"});
    }
    // A file that cannot be begun changes nothing either.
    ReplacingFile nowhere;
    EXPECT_FALSE(nowhere.Open(String::Copy((folder + "Missing/Progress.cog").c_str())));
    EXPECT_FALSE(nowhere.Commit());
    EXPECT_EQ(Entries(), std::vector<std::string>{"Progress.cog"});
}

TEST_F(ReplacingFileTest, ADiskThatFillsDuringASaveIsNamedAndTheOldFileStays) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full to write to";
    }
    // Filled when the written object is flushed, or while it is written.
    for (const size_t nameBytes : {size_t{0}, size_t{1} << 17}) {
        SCOPED_TRACE(nameBytes);
        // The save's bytes go to a device that is always full.
        std::filesystem::create_symlink("/dev/full", NextTemporaryFile());
        Ref<StreamTranslator> stream =
            StreamTranslator::CreateNamed(String::Copy(target.c_str()), ObjectStream::kWrite, true);
        ASSERT_TRUE(stream);
        Ref<Item> item = new Item();
        item->count = 5;
        item->name = String::Copy(std::string(nameBytes, 'n').c_str());
        LogCapture log;
        stream->WriteObject(item);
        stream->Close();
        EXPECT_TRUE(stream->WriteFailed());
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"**ERR** ObjectStream::Close: Unable to write file " +
                                                        target + ": the disk is full"});
        EXPECT_TRUE(Contents() == kOld);
        EXPECT_EQ(Entries(), std::vector<std::string>{"Progress.cog"});
    }
}

TEST_F(ReplacingFileTest, LeftoversOfKilledWritesOfTheTargetAloneAreRemoved) {
    // What a write cut off by a killed process leaves, beside files that
    // only look alike.
    const std::vector<std::string> leftovers = {".Progress.cog.1.tmp", ".Progress.cog.27.tmp"};
    const std::vector<std::string> others = {".Progress.cog.x.tmp", ".Other.cog.1.tmp", "Progress.cog.1.tmp",
                                             ".Progress.cog..tmp", ".Progress.cog.1.tmp.keep"};
    for (const std::vector<std::string>* names : {&leftovers, &others}) {
        for (const std::string& name : *names) {
            std::ofstream(folder + name) << "half";
        }
    }
    EXPECT_EQ(ReplacingFile::RemoveLeftovers(String::Copy(target.c_str()), false), 2);
    std::vector<std::string> expected = others;
    expected.push_back("Progress.cog");
    std::vector<std::string> left = Entries();
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(Contents() == kOld);
    // Writes after the sweep go on as ever.
    ReplacingFile file;
    ASSERT_TRUE(file.Open(String::Copy(target.c_str())));
    file.Stream() << "new";
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(Contents() == "new");
}

TEST_F(ReplacingFileTest, WhereOthersMayWriteOnlyLeftoversUntouchedForADayAreRemoved) {
    const time_t now = std::time(nullptr);
    const int64_t day = ReplacingFile::kWriterlessAge;
    struct Case {
        const char* name;
        int64_t age;
        bool removed;
    };
    const Case cases[] = {
        {".Progress.cog.1.tmp", 0, false},
        {".Progress.cog.2.tmp", day - 60, false},
        {".Progress.cog.3.tmp", day + 60, true},
        {".Progress.cog.4.tmp", 30 * day, true},
        // Dated ahead of this clock, as a network disk's may be.
        {".Progress.cog.5.tmp", -3600, false},
    };
    for (const Case& c : cases) {
        std::ofstream(folder + c.name) << "half";
        struct timeval times[2] = {};
        times[0].tv_sec = times[1].tv_sec = now - static_cast<time_t>(c.age);
        ASSERT_EQ(utimes((folder + c.name).c_str(), times), 0) << c.name;
    }
    EXPECT_EQ(ReplacingFile::RemoveLeftovers(String::Copy(target.c_str()), true), 2);
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(folder + c.name), !c.removed) << c.name;
    }
    // Where no other writes, every one goes.
    EXPECT_EQ(ReplacingFile::RemoveLeftovers(String::Copy(target.c_str()), false), 3);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Progress.cog"});
}

TEST_F(ReplacingFileTest, ARenameThatFindsItsTemporaryFileGoneSaysSo) {
    struct Case {
        const char* gone;
        void (*remove)(const std::string& folder, const std::string& temporary);
        const char* why;
    };
    const Case cases[] = {
        {"the temporary file, removed by another process",
         [](const std::string&, const std::string& temporary) { std::filesystem::remove(temporary); },
         "its temporary file was removed before it could take the file's place"},
        {"the whole folder",
         [](const std::string& folder, const std::string&) { std::filesystem::remove_all(folder); },
         "its folder does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gone);
        std::filesystem::create_directories(folder);
        const std::string temporary = NextTemporaryFile();
        ReplacingFile file;
        ASSERT_TRUE(file.Open(String::Copy(target.c_str())));
        file.Stream() << "new";
        ASSERT_TRUE(std::filesystem::exists(temporary));
        c.remove(folder, temporary);
        EXPECT_FALSE(file.Commit());
        EXPECT_TRUE(file.FailureKnown());
        EXPECT_STREQ(file.FailureText(), c.why);
    }
}

// A copy of the program holds its runtime folder and its working folder
// for as long as it runs; each test's second copy is a child process that
// starts as the program does.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModuleTree.h"
#include "PersistTesting.h"
#include "backend/platform/Blackberry.h"
#include "backend/platform/FolderLock.h"
#include "persist/ReplacingFile.h"

namespace {

// The test's folder is the runtime folder of the copy started from
// "<folder>tumblequince"; its working folder is "work/" below it, with the
// "logs/" folder the program's log goes to.
class HeldFoldersTest : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        work = folder + "work/";
        std::filesystem::create_directories(work + "logs");
    }

    // The folder's name as the program's lines give it.
    static std::string Named(const std::string& path) { return std::filesystem::canonical(path).string(); }

    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
                  : std::string("<missing>");
    }

    static std::vector<std::string> ErrorLines(const std::string& path) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 8, "**ERR** ") == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Runs a copy in a child process started in the working folder, its
    // terminal's error stream kept in "work/terminal.txt"; the copy's exit
    // status, or -1 when it did not end by itself.
    int RunCopy(const std::function<int()>& copy) const {
        const pid_t child = fork();
        if (child == 0) {
            int status = 99;
            const int terminal = open((work + "terminal.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (terminal >= 0 && chdir(work.c_str()) == 0 && dup2(terminal, STDERR_FILENO) >= 0) {
                // The log the test program may have open is not the copy's.
                Log().CloseLogFile();
                status = copy();
            }
            // Without the test program's exit handlers, which would remove
            // its scratch folder.
            _exit(status);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) {
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The program's start from the path: 0 when it runs on with its runtime
    // folder shared, 2 when it runs on holding it, the program's status when
    // another copy holds a folder. A lock that cannot be taken fails with
    // the error (0: none forced).
    static int Start(const std::string& program, int32_t lockError) {
        FolderLock::FailTakesWith(lockError);
        char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        Ref<Blackberry> system = Blackberry::CreateHolding(1, arguments);
        if (!system) {
            return Blackberry::kFoldersInUse;
        }
        return system->RuntimeFolderShared() ? 0 : 2;
    }

    std::string work;
};

}  // namespace

TEST_F(HeldFoldersTest, AStartOnFoldersThatCannotBeLockedRunsOnWithOneLineNamingEachFolderOnce) {
    const std::string unable = "Unable to lock the folder \"";
    const std::string why = "\" (" + std::string(std::strerror(ENOLCK)) +
                            "): a second copy of the program started on it is not stopped";
    struct Case {
        std::string program;
        std::string line;
    };
    const Case cases[] = {
        // Started from its own folder: the two folders are one.
        {"./tumblequince", "**ERR** " + unable + Named(work) + why},
        {folder + "tumblequince", "**ERR** " + unable + Named(folder) + why + "; " + unable + Named(work) + why},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(RunCopy([&c] { return Start(c.program, ENOLCK); }), 0) << Contents(work + "terminal.txt");
        EXPECT_EQ(ErrorLines(work + "logs/Console.txt"), std::vector<std::string>{c.line});
        // The terminal shows only what the user must act on.
        EXPECT_EQ(Contents(work + "terminal.txt"), "");
    }
}

TEST_F(HeldFoldersTest, ACopyOnAFolderAnotherCopyHoldsEndsWithStatusOneLeavingItsLogWhole) {
    const std::string log = work + "logs/Console.txt";
    const std::string ends = "; this copy ends without touching it (one copy at a time in a folder: close the other first)";
    struct Case {
        // The folder the running copy holds.
        std::string held;
        std::string line;
    };
    const Case cases[] = {
        // The running copy's working folder, where a copy from another
        // runtime folder is started.
        {work, "**ERR** Another copy of the program is running in \"" + Named(work) +
                   "\", the working folder, where this copy's log would go" + ends},
        {folder, "**ERR** Another copy of the program is running in \"" + Named(folder) +
                     "\", the runtime folder, which holds this copy's saved game" + ends},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        std::ofstream(log, std::ios::binary) << "++LOG++ the first copy's log\n";
        FolderLock running;
        ASSERT_EQ(running.Take(c.held.c_str()), FolderLock::Result::kTaken);
        const std::string program = folder + "tumblequince";
        EXPECT_EQ(RunCopy([&program] { return Start(program, 0); }), Blackberry::kFoldersInUse);
        EXPECT_EQ(Contents(log), "++LOG++ the first copy's log\n");
        EXPECT_EQ(Contents(work + "terminal.txt"), c.line + "\n");
    }
}

TEST_F(HeldFoldersTest, AStartWithoutALockLeavesTheSaveAnotherCopyIsWritingAndRemovesOldLeftovers) {
    const std::string games = "data/User/Games/";
    const std::string save = folder + games + "Tumblequince.cog";
    const std::string old = games + ".Tumblequince.cog.3.tmp";
    for (const bool locks : {false, true}) {
        SCOPED_TRACE(locks ? "the folder locked" : "no lock");
        std::filesystem::remove(save);
        // What a killed write left two days ago.
        Write(old, "half a save");
        struct timeval twoDaysAgo[2] = {};
        twoDaysAgo[0].tv_sec = twoDaysAgo[1].tv_sec = time(nullptr) - 2 * ReplacingFile::kWriterlessAge;
        ASSERT_EQ(utimes((folder + old).c_str(), twoDaysAgo), 0);
        // Another copy's save, about to be put in place.
        ReplacingFile writing;
        ASSERT_TRUE(writing.Open(String::Copy(save.c_str())));
        writing.Stream() << "the save after";
        writing.Stream().flush();

        const int status = RunCopy([this, locks] {
            const int started = Start(folder + "tumblequince", locks ? 0 : ENOLCK);
            LoadRootAndUser();
            Ref<Counter> progress = new Counter;
            CurrentSystem()->LoadObject(String::Wrap("Tumblequince"), progress);
            return started;
        });
        EXPECT_EQ(status, locks ? 2 : 0) << Contents(work + "terminal.txt");
        EXPECT_FALSE(Exists(old));
        if (locks) {
            // Holding the folder, the copy knows that no other writes there.
            EXPECT_FALSE(writing.Commit());
            EXPECT_STREQ(writing.FailureText(), "its temporary file was removed before it could take the file's place");
            EXPECT_FALSE(Exists(games + "Tumblequince.cog"));
        } else {
            EXPECT_TRUE(writing.Commit());
            EXPECT_EQ(Read(games + "Tumblequince.cog"), "the save after");
        }
    }
}

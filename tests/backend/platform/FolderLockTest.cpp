/*
 * These tests check that a folder can be held by one FolderLock at a time, within a process and
 * across processes, and when that hold ends. Each test works in a scratch folder made before it
 * and removed after it. Where the end of a process matters, the test forks a child, learns its
 * state through a pipe, /proc or its exit code, and then takes the folder itself to see whether it
 * is free. Children leave through _exit, exec or a kill, so they never run the fixture's clean-up
 * or return into the test runner.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "backend/platform/FolderLock.h"

namespace {

// A folder of the test's own in the scratch folder, removed with what it
// holds at the test's end.
class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override {
        // With an error code passed in, a failed removal does not throw out of the tear-down.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A child that takes the folder and waits to be killed; its pid, once it
    // holds the folder (or has failed to), or -1.
    pid_t StartHolder() {
        // The child sends one byte through this pipe after its attempt, so the caller never races
        // it for the folder.
        int ready[2];
        if (pipe(ready) != 0) {
            return -1;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            FolderLock lock;
            const char taken = lock.Take(folder.c_str()) == FolderLock::Result::kTaken ? 1 : 0;
            if (write(ready[1], &taken, 1) != 1 || !taken) {
                _exit(1);
            }
            // pause returns after any handled signal, so the loop keeps the lock object alive
            // until the kill.
            for (;;) {
                pause();
            }
        }
        // The parent's copy of the write end must be closed before the read. Otherwise a child
        // that died without writing would leave the read waiting for ever instead of meeting the
        // end of the pipe.
        close(ready[1]);
        char taken = 0;
        const bool told = child > 0 && read(ready[0], &taken, 1) == 1;
        close(ready[0]);
        // A failed fork skips this branch and is returned below as the -1 it already is.
        if (child > 0 && (!told || !taken)) {
            Stop(child);
            return -1;
        }
        return child;
    }

    // Waiting after the kill does more than reap the child: once it returns the process has ended,
    // so callers may try the folder at once.
    static void Stop(pid_t child) {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }

    // The closing slash matters, as file names are appended directly. This member must stay ahead
    // of otherPath, which is built from it: /tmp/runtime/ gives /tmp/runtime/../runtime.
    const std::string folder = ScratchPath("runtime/");
    // The same folder by another path.
    const std::string otherPath = folder + "../" + std::filesystem::path(folder).parent_path().filename().string();
};

// Two lock objects in one process exclude each other just as two processes do. A refused object
// can be used again, and a later success sets its error back to 0.
TEST_F(FolderLockTest, ASecondTakerIsRefusedWhileTheFirstHoldsAndTakesTheFolderOnceItIsLetGo) {
    std::ofstream(folder + "Console.txt") << "the first copy's log\n";
    FolderLock first;
    ASSERT_EQ(first.Take(folder.c_str()), FolderLock::Result::kTaken);
    EXPECT_TRUE(first.Held());
    FolderLock second;
    EXPECT_EQ(second.Take(folder.c_str()), FolderLock::Result::kHeldElsewhere);
    EXPECT_EQ(second.Error(), EWOULDBLOCK);
    EXPECT_FALSE(second.Held());
    // By another path to the same folder too.
    EXPECT_EQ(second.Take(otherPath.c_str()), FolderLock::Result::kHeldElsewhere);
    // The lock lives on the folder itself: nothing was made in it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename(), "Console.txt");
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_EQ(second.Take(folder.c_str()), FolderLock::Result::kTaken);
    EXPECT_EQ(second.Error(), 0);
}

// The killed child gets no chance to call Release or run a destructor, so the lock has to end with
// the process.
TEST_F(FolderLockTest, AHolderKilledWithSigkillLeavesTheFolderFree) {
    const pid_t holder = StartHolder();
    ASSERT_GT(holder, 0);
    FolderLock lock;
    EXPECT_EQ(lock.Take(folder.c_str()), FolderLock::Result::kHeldElsewhere);
    Stop(holder);
    EXPECT_EQ(lock.Take(folder.c_str()), FolderLock::Result::kTaken);
}

TEST_F(FolderLockTest, AProgramStartedByTheHolderDoesNotHoldTheFolder) {
    FolderLock first;
    ASSERT_EQ(first.Take(folder.c_str()), FolderLock::Result::kTaken);
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Once the child runs the new program, the holder's lock is its own alone.
    for (int i = 0; i < 500; ++i) {
        // Until exec succeeds this file gives the name of the test program. The wait is bounded at
        // 500 rounds of 10 ms, about 5 seconds.
        std::ifstream command("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        if (std::getline(command, name) && name == "sleep") {
            break;
        }
        usleep(10000);
    }
    first.Release();
    FolderLock second;
    EXPECT_EQ(second.Take(folder.c_str()), FolderLock::Result::kTaken);
    // The child is stopped after the second take, so it is still running while the folder is
    // taken.
    Stop(child);
}

// An empty path and a null one both mean the working folder. A missing folder matches nothing, not
// even itself.
TEST_F(FolderLockTest, AFolderIsKnownByAnyPath) {
    EXPECT_TRUE(FolderLock::SameFolder(folder.c_str(), folder.c_str()));
    EXPECT_TRUE(FolderLock::SameFolder(folder.c_str(), otherPath.c_str()));
    EXPECT_FALSE(FolderLock::SameFolder(folder.c_str(), ScratchFolder().c_str()));
    EXPECT_FALSE(FolderLock::SameFolder(folder.c_str(), ""));
    EXPECT_FALSE(FolderLock::SameFolder((folder + "missing").c_str(), (folder + "missing").c_str()));
    // The working folder by its name and by none.
    const std::string working = std::filesystem::current_path().string();
    EXPECT_TRUE(FolderLock::SameFolder("", working.c_str()));
    EXPECT_TRUE(FolderLock::SameFolder(nullptr, "./"));
}

TEST_F(FolderLockTest, ALockKeptForLifeOutlivesItsObjectUntilTheProcessEnds) {
    // In a child of its own, whose end lets the folder go.
    const pid_t child = fork();
    if (child == 0) {
        {
            // The inner scope destroys this object before the second attempt, so what refuses that
            // attempt is the lock left by KeepForLife.
            FolderLock kept;
            if (kept.Take(folder.c_str()) != FolderLock::Result::kTaken) {
                _exit(2);
            }
            kept.KeepForLife();
        }
        FolderLock later;
        // The exit code carries the result to the parent: 0 if the folder was still held, 1 if
        // not, and 2 above if it could not be taken at first.
        _exit(later.Take(folder.c_str()) == FolderLock::Result::kHeldElsewhere ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    // The child must have ended before the parent's own attempt below, as its lock lasts as long
    // as it does.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    FolderLock lock;
    EXPECT_EQ(lock.Take(folder.c_str()), FolderLock::Result::kTaken);
}

// A path that cannot be opened as a folder gives kUnlockable, distinct from kHeldElsewhere, and
// Error tells the cause: ENOENT for a missing path, ENOTDIR for a plain file.
TEST_F(FolderLockTest, AFolderThatDoesNotOpenCannotBeLocked) {
    std::ofstream(folder + "file") << "x";
    struct Case {
        std::string path;
        int error;
    };
    for (const Case& c : {Case{folder + "missing/", ENOENT}, Case{folder + "file", ENOTDIR}}) {
        FolderLock lock;
        EXPECT_EQ(lock.Take(c.path.c_str()), FolderLock::Result::kUnlockable) << c.path;
        EXPECT_EQ(lock.Error(), c.error) << c.path;
        EXPECT_FALSE(lock.Held());
    }
}

}  // namespace

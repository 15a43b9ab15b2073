/*
 * Locks a folder against other copies of the program through flock on the folder's own descriptor,
 * which Take stores and Release or the destructor closes, unless KeepForLife leaves it open until
 * the process ends.
 */
#include "backend/platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Null and "" become ".", as open and stat reject an empty path.
const char* FolderPath(const char* folder) {
    return folder && *folder ? folder : ".";
}

// A test's stand-in for the system's answer; 0 in the program.
int32_t failingTakes = 0;

}  // namespace

FolderLock::~FolderLock() {
    if (!kept) {
        Release();
    }
}

FolderLock::Result FolderLock::Take(const char* folder) {
    Release();
    // Undoes an earlier KeepForLife, which therefore has to follow Take.
    kept = false;
    // Without O_CLOEXEC an exec'd child would inherit the lock.
    const int opened = open(FolderPath(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        error = errno;
        return Result::kUnlockable;
    }
    int status = 0;
    if (failingTakes != 0) {
        status = -1;
        errno = failingTakes;
    } else {
        do {
            status = flock(opened, LOCK_EX | LOCK_NB);
        } while (status != 0 && errno == EINTR);
    }
    if (status != 0) {
        // Saved before close, which may change errno.
        error = errno;
        close(opened);
        return error == EWOULDBLOCK ? Result::kHeldElsewhere : Result::kUnlockable;
    }
    descriptor = opened;
    error = 0;
    return Result::kTaken;
}

void FolderLock::Release() {
    if (descriptor >= 0) {
        // Closing the last descriptor of the open folder lets the lock go.
        close(descriptor);
        descriptor = -1;
    }
}

void FolderLock::KeepForLife() {
    kept = true;
}

// Device and inode match across different spellings or symbolic links; false when either stat
// fails.
bool FolderLock::SameFolder(const char* one, const char* other) {
    struct stat first = {};
    struct stat second = {};
    return stat(FolderPath(one), &first) == 0 && stat(FolderPath(other), &second) == 0 &&
           S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void FolderLock::FailTakesWith(int32_t error) {
    failingTakes = error;
}

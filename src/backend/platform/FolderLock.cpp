#include "backend/platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const char* FolderPath(const char* folder) {
    return folder && *folder ? folder : ".";
}

}  // namespace

FolderLock::~FolderLock() {
    if (!kept) {
        Release();
    }
}

FolderLock::Result FolderLock::Take(const char* folder) {
    Release();
    kept = false;
    const int opened = open(FolderPath(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        error = errno;
        return Result::kUnlockable;
    }
    int status = 0;
    do {
        status = flock(opened, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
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

bool FolderLock::Holds(const char* folder) const {
    struct stat held = {};
    struct stat named = {};
    return descriptor >= 0 && fstat(descriptor, &held) == 0 && stat(FolderPath(folder), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

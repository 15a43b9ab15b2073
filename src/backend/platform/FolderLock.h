#pragma once

#include <cstdint>

// An exclusive advisory lock (flock) on a folder, taken through a read-only
// descriptor of the folder itself: nothing is made in the folder, and the
// system lets the lock go when the process holding it ends, however it
// ends, so a killed holder never blocks the next taker. The descriptor is
// closed on exec: no program started from the holder holds the lock.
//
// Two locks on one folder refuse each other even within one process: a
// holder asks SameFolder before taking a folder that may be one it holds.
class FolderLock {
public:
    enum class Result {
        kTaken,
        // Another lock holds the folder: another copy of the program.
        kHeldElsewhere,
        // The folder does not open, or its file system takes no locks
        // (Error tells why).
        kUnlockable,
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the folder ("" or null: the working folder) without waiting,
    // after letting go the one held before.
    Result Take(const char* folder);
    // Lets the folder go; nothing when none is held.
    void Release();
    // The lock stays with the process to its end, when the system lets it
    // go: after the last byte the process writes on its way out.
    void KeepForLife();
    bool Held() const { return descriptor >= 0; }
    // True when the two paths ("" or null: the working folder) name one
    // folder that exists, by whatever paths.
    static bool SameFolder(const char* one, const char* other);
    // The errno of the last Take that did not take the folder; 0 after one
    // that did.
    int32_t Error() const { return error; }

    // For tests that stand for a file system without locks: from now on
    // every Take in this process finds the folder unlockable with the error
    // (ENOLCK, say) once it opens; 0 lets the system decide again.
    static void FailTakesWith(int32_t error);

private:
    int descriptor = -1;
    bool kept = false;
    int32_t error = 0;
};

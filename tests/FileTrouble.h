#pragma once

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// Every file under the folder and its bytes: what a command refused must
// leave as it was.
inline std::map<std::string, std::string> FilesUnder(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

// Root's permission to write anywhere is set aside while it lives, so that
// a folder without write permission refuses it too.
class WithoutOverride {
public:
    WithoutOverride() {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (syscall(SYS_capget, &header, kept) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2] = {kept[0], kept[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        changed = syscall(SYS_capset, &header, lowered) == 0;
    }
    ~WithoutOverride() {
        if (changed) {
            syscall(SYS_capset, &header, kept);
        }
    }
    WithoutOverride(const WithoutOverride&) = delete;
    WithoutOverride& operator=(const WithoutOverride&) = delete;

private:
    __user_cap_header_struct header = {};
    __user_cap_data_struct kept[2] = {};
    bool changed = false;
};

// Files may not grow past the size while it lives, as on a full disk; the
// signal such a write raises is ignored, so that the write itself fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &kept);
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = kept;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit kept = {};
    void (*handler)(int) = nullptr;
};

// What keeps the folder of damaged copies beside a save from taking a copy.
enum class CopyTrouble {
    kFileNamedDamaged,
    kReadOnlyFolder,
    kEveryNameTaken,
    // Made by a FileSizeLimit around the keeping.
    kFullDisk,
    // The save's own folder read-only too.
    kFileNamedDamagedInReadOnlyFolder,
};

inline const char* Describe(CopyTrouble trouble) {
    switch (trouble) {
        case CopyTrouble::kFileNamedDamaged:
            return "a file named Damaged";
        case CopyTrouble::kReadOnlyFolder:
            return "a read-only folder of copies";
        case CopyTrouble::kEveryNameTaken:
            return "999 copies kept already";
        case CopyTrouble::kFullDisk:
            return "a full disk";
        case CopyTrouble::kFileNamedDamagedInReadOnlyFolder:
            return "a file named Damaged in a read-only folder";
    }
    return "";
}

// The reason the log gives for the folder of copies.
inline const char* Reason(CopyTrouble trouble) {
    switch (trouble) {
        case CopyTrouble::kReadOnlyFolder:
            return "Permission denied";
        case CopyTrouble::kEveryNameTaken:
            return "all 999 names are taken";
        case CopyTrouble::kFullDisk:
            return "File too large";
        default:
            return "Not a directory";
    }
}

// Makes the trouble in the save's folder (a path ending in '/'), whose save
// is Tumblequince.cog; permissions keep root out only while a
// WithoutOverride lives.
inline void Make(CopyTrouble trouble, const std::string& folder) {
    const std::string damaged = folder + "Damaged";
    switch (trouble) {
        case CopyTrouble::kFileNamedDamaged:
        case CopyTrouble::kFileNamedDamagedInReadOnlyFolder:
            std::ofstream(damaged, std::ios::binary) << "not a folder";
            break;
        case CopyTrouble::kReadOnlyFolder:
            std::filesystem::create_directories(damaged);
            chmod(damaged.c_str(), 0555);
            break;
        case CopyTrouble::kEveryNameTaken:
            std::filesystem::create_directories(damaged);
            for (int n = 1; n <= 999; ++n) {
                std::ofstream(damaged + "/Tumblequince.damaged" + (n == 1 ? std::string() : std::to_string(n)) + ".cog",
                              std::ios::binary)
                    << n;
            }
            break;
        case CopyTrouble::kFullDisk:
            break;
    }
    if (trouble == CopyTrouble::kFileNamedDamagedInReadOnlyFolder) {
        chmod(folder.c_str(), 0555);
    }
}

// Lifts what keeps a folder read-only; the rest stays.
inline void Unmake(const std::string& folder) {
    chmod(folder.c_str(), 0755);
    chmod((folder + "Damaged").c_str(), 0755);
}

constexpr CopyTrouble kCopyTroubles[] = {CopyTrouble::kFileNamedDamaged, CopyTrouble::kReadOnlyFolder,
                                         CopyTrouble::kEveryNameTaken, CopyTrouble::kFullDisk,
                                         CopyTrouble::kFileNamedDamagedInReadOnlyFolder};

// Leaves no place where a copy of the file of the stem (a ".cog" in the
// folder, a path ending in '/') could be kept: a file named Damaged stands
// where the folder of copies belongs, and every name a copy takes beside
// the file holds other bytes.
inline void TakeEveryCopyPlace(const std::string& folder, const std::string& stem) {
    std::ofstream(folder + "Damaged", std::ios::binary) << "not a folder";
    for (int n = 1; n <= 999; ++n) {
        std::ofstream(folder + "." + stem + ".damaged" + (n == 1 ? std::string() : std::to_string(n)) + ".cog.tmp",
                      std::ios::binary)
            << n;
    }
}

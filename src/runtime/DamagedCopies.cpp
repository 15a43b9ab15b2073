#include "runtime/DamagedCopies.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Console.h"
#include "persist/ReplacingFile.h"
#include "persist/Resource.h"

namespace {

namespace fs = std::filesystem;

// The folder part of a path, up to and including its last '/'.
String FolderOf(const String& path) {
    return path.SubString(0, path.Length() - Resource::LastComponent(path).Length());
}

bool Present(const std::string& path) {
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0;
}

// Whether both are regular files of the same bytes, compared a chunk at a
// time: a file of any size is told apart from another, never taken for one
// because it could not be read whole.
bool SameBytes(const std::string& a, const std::string& b) {
    struct stat first = {};
    struct stat second = {};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0 || !S_ISREG(first.st_mode) ||
        !S_ISREG(second.st_mode) || first.st_size != second.st_size) {
        return false;
    }
    std::ifstream one(a, std::ios::binary);
    std::ifstream other(b, std::ios::binary);
    if (!one || !other) {
        return false;
    }
    char chunkA[16384];
    char chunkB[sizeof(chunkA)];
    for (;;) {
        one.read(chunkA, sizeof(chunkA));
        other.read(chunkB, sizeof(chunkB));
        const std::streamsize got = one.gcount();
        if (got != other.gcount() || !std::equal(chunkA, chunkA + got, chunkB)) {
            return false;
        }
        if (got < static_cast<std::streamsize>(sizeof(chunkA))) {
            return one.eof() && other.eof();
        }
    }
}

// The n-th copy's suffix: ".damaged", then ".damaged2", ".damaged3" ...
String CopySuffix(int32_t n) {
    return n == 1 ? String::Wrap(DamagedCopies::kSuffix) : DamagedCopies::kSuffix + String::FromDecimal(n);
}

// Puts the file at the free path: moved, or copied with the file staying;
// a copy cut short goes again.
bool PutAt(const std::string& from, const std::string& to, bool move) {
    std::error_code error;
    if (move) {
        fs::rename(from, to, error);
        return !error;
    }
    if (fs::copy_file(from, to, fs::copy_options::none, error)) {
        return true;
    }
    if (Present(to)) {
        fs::remove(to, error);
    }
    return false;
}

}  // namespace

String DamagedCopies::Keep(const String& path, const String& stem, bool move) {
    const std::string from = NativePath(path);
    const String folder = FolderOf(path) + kFolder;
    const std::string nativeFolder = NativePath(folder);
    if (from.empty() || nativeFolder.empty() || stem.IsEmpty()) {
        return String();
    }
    std::error_code error;
    fs::create_directory(nativeFolder, error);
    const String extension = Resource::Extension(path);
    for (int32_t n = 1; n <= kMaxCopies; ++n) {
        const String copy = folder + stem + CopySuffix(n) + extension;
        const std::string to = NativePath(copy);
        if (!Present(to)) {
            return PutAt(from, to, move) ? copy : String();
        }
        if (SameBytes(from, to)) {
            // Kept already: a save refused again at the next start, or one
            // read in part again before it was written.
            if (move) {
                fs::remove(from, error);
            }
            return copy;
        }
    }
    return String();
}

void DamagedCopies::MoveOldCopies(const String& savePath) {
    const String stem = savePath.BaseName();
    const std::string lead = NativePath(stem + kSuffix);
    const String folder = FolderOf(savePath);
    const std::string nativeFolder = NativePath(folder.IsEmpty() ? String::Wrap(".") : folder);
    if (lead.size() == std::string(kSuffix).size() || nativeFolder.empty()) {
        return;
    }
    std::error_code error;
    std::vector<std::string> old;
    for (fs::directory_iterator entries(nativeFolder, error); !error && entries != fs::directory_iterator();
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code ignored;
        if (name.compare(0, lead.size(), lead) == 0 && entries->is_regular_file(ignored)) {
            old.push_back(name);
        }
    }
    // In name order, so that a copy and the next of its number keep theirs.
    std::sort(old.begin(), old.end());
    for (const std::string& name : old) {
        const String from = folder + String::Copy(name.c_str(), static_cast<int32_t>(name.size()));
        const String own = folder + kFolder + String::Copy(name.c_str(), static_cast<int32_t>(name.size()));
        fs::create_directory(NativePath(folder + kFolder), error);
        String kept;
        if (!Present(NativePath(own)) && PutAt(NativePath(from), NativePath(own), true)) {
            kept = own;
        } else {
            kept = Keep(from, stem, true);
        }
        if (kept.IsEmpty()) {
            Log() << "**ERR** " << "System::LoadObject cannot move the damaged copy " << from << " into " << folder
                  << kFolder << EndLine;
        } else {
            Log() << "++LOG++ " << "System::LoadObject moved the damaged copy " << from << " to " << kept << EndLine;
        }
    }
}

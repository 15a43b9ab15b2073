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

// The names of the copies in one place: the n-th is the folder, the lead,
// the number and the end, the first without its number
// ("Tumblequince.damaged.cog", "Tumblequince.damaged2.cog" ...).
struct CopyNames {
    String folder;
    String lead;
    String end;

    String At(int32_t n) const { return folder + lead + (n == 1 ? String() : String::FromDecimal(n)) + end; }
};

// The copies' names in the folder of damaged copies beside the path.
CopyNames InFolder(const String& path, const String& stem, const String& extension) {
    return CopyNames{FolderOf(path) + DamagedCopies::kFolder, stem + DamagedCopies::kSuffix, extension};
}

// The system's words for the error.
String Reason(const std::error_code& error) {
    return String::Copy(error.message().c_str());
}

// Puts the file at the free path: moved, or copied with the file staying;
// a copy cut short goes again. The system's error when it fails.
std::error_code PutAt(const std::string& from, const std::string& to, bool move) {
    std::error_code error;
    if (move) {
        fs::rename(from, to, error);
        return error;
    }
    if (fs::copy_file(from, to, fs::copy_options::none, error)) {
        return std::error_code();
    }
    std::error_code ignored;
    if (Present(to)) {
        fs::remove(to, ignored);
    }
    return error ? error : std::make_error_code(std::errc::io_error);
}

// Makes the folder where it is missing; the system's error when no folder
// stands there after.
std::error_code MakeFolder(const String& folder) {
    std::error_code error;
    std::error_code ignored;
    const std::string native = NativePath(folder);
    if (native.empty()) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (fs::create_directory(native, error) || fs::is_directory(native, ignored)) {
        return std::error_code();
    }
    // Something else stands in its place: say that, not that it exists.
    return !error || error == std::errc::file_exists ? std::make_error_code(std::errc::not_a_directory) : error;
}

// Keeps the file's bytes as the first free copy of the names, or finds them
// kept already; the copy's path, or empty with the reason in failure.
String KeepAs(const std::string& from, const CopyNames& names, bool move, String& failure) {
    std::error_code error = MakeFolder(names.folder.IsEmpty() ? String::Wrap("./") : names.folder);
    if (error) {
        failure = Reason(error);
        return String();
    }
    for (int32_t n = 1; n <= DamagedCopies::kMaxCopies; ++n) {
        const String copy = names.At(n);
        const std::string to = NativePath(copy);
        if (to.empty()) {
            failure = Reason(std::make_error_code(std::errc::invalid_argument));
            return String();
        }
        if (!Present(to)) {
            error = PutAt(from, to, move);
            if (error) {
                failure = Reason(error);
                return String();
            }
            return copy;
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
    failure = "all " + String::FromDecimal(DamagedCopies::kMaxCopies) + " names are taken";
    return String();
}

}  // namespace

String DamagedCopies::Keep(const String& path, const String& stem, bool move, String& trouble) {
    trouble = String();
    const std::string from = NativePath(path);
    if (from.empty() || stem.IsEmpty()) {
        return String();
    }
    const String extension = Resource::Extension(path);
    const CopyNames damaged = InFolder(path, stem, extension);
    String failure;
    String copy = KeepAs(from, damaged, move, failure);
    if (!copy.IsEmpty()) {
        return copy;
    }
    trouble = damaged.folder + " cannot take it: " + failure;
    // Beside the file, where a rename needs no room and no other folder.
    const String folder = FolderOf(path);
    copy = KeepAs(from, CopyNames{folder, "." + stem + kSuffix, extension + kBesideEnd}, move, failure);
    if (copy.IsEmpty()) {
        trouble = trouble + "; nor can " + (folder.IsEmpty() ? String::Wrap("its own folder") : folder) + ": " + failure;
    }
    return copy;
}

void DamagedCopies::MoveOldCopies(const String& savePath) {
    const String stem = savePath.BaseName();
    const std::string lead = NativePath(stem + kSuffix);
    const std::string besideLead = "." + lead;
    const std::string besideEnd = kBesideEnd;
    const String folder = FolderOf(savePath);
    const std::string nativeFolder = NativePath(folder.IsEmpty() ? String::Wrap(".") : folder);
    if (lead.size() == std::string(kSuffix).size() || nativeFolder.empty()) {
        return;
    }
    // A copy found beside the save: its name, the name it takes in the
    // folder where that is free, and whether the save's name reaches it.
    struct Found {
        std::string name;
        std::string own;
        bool reached;
        bool operator<(const Found& other) const {
            return reached != other.reached ? reached : name < other.name;
        }
    };
    std::error_code error;
    std::vector<Found> found;
    for (fs::directory_iterator entries(nativeFolder, error); !error && entries != fs::directory_iterator();
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code ignored;
        if (!entries->is_regular_file(ignored)) {
            continue;
        }
        if (name.compare(0, lead.size(), lead) == 0) {
            found.push_back(Found{name, name, true});
        } else if (name.size() > besideLead.size() + besideEnd.size() &&
                   name.compare(0, besideLead.size(), besideLead) == 0 &&
                   name.compare(name.size() - besideEnd.size(), besideEnd.size(), besideEnd) == 0) {
            found.push_back(Found{name, name.substr(1, name.size() - 1 - besideEnd.size()), false});
        }
    }
    if (found.empty()) {
        return;
    }
    MakeFolder(folder + kFolder);
    // The copies the name reaches first, each kind in name order, so that a
    // copy and the next of its number keep theirs.
    std::sort(found.begin(), found.end());
    for (const Found& copy : found) {
        const String from = folder + String::Copy(copy.name.c_str(), static_cast<int32_t>(copy.name.size()));
        const String own = folder + kFolder + String::Copy(copy.own.c_str(), static_cast<int32_t>(copy.own.size()));
        String kept;
        String trouble;
        if (!Present(NativePath(own)) && !PutAt(NativePath(from), NativePath(own), true)) {
            kept = own;
        } else if (copy.reached) {
            kept = Keep(from, stem, true, trouble);
        } else {
            // Out of every name's reach already: it moves only into the
            // folder, once the folder takes it.
            kept = KeepAs(NativePath(from), InFolder(savePath, stem, Resource::Extension(own)), true, trouble);
        }
        if (!kept.IsEmpty()) {
            Log() << "++LOG++ " << "System::LoadObject moved the damaged copy " << from << " to " << kept << EndLine;
        } else if (copy.reached) {
            Log() << "**ERR** " << "System::LoadObject cannot move the damaged copy " << from << ": " << trouble
                  << EndLine;
        }
    }
}

#include "persist/ReplacingFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

const char kTemporaryEnd[] = ".tmp";

// Not a system's error number: the temporary file was gone when it was to
// be put in place, removed meanwhile (by another process).
constexpr int kTemporaryGone = -1;

// Told apart from each other, so that two writers of one path in this
// process never share a temporary file.
int32_t temporaryCount = 0;

// The folder of a path, "." for a bare file name.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// True when a rename of the temporary file found nothing to rename though
// the target's folder is there.
bool TemporaryGone(const std::string& temporary, const std::string& target) {
    struct stat status = {};
    return lstat(temporary.c_str(), &status) != 0 && errno == ENOENT &&
           stat(FolderOf(target).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string NativePath(const String& path) {
    const std::string text(path.Text() ? path.Text() : "", static_cast<size_t>(path.Length()));
    return text.find('\0') == std::string::npos ? text : std::string();
}

bool IsEmptyFile(const String& path) {
    struct stat status = {};
    const std::string native = NativePath(path);
    return !native.empty() && stat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

ReplacingFile::~ReplacingFile() {
    Abandon();
}

ReplacingFile::Buffer::int_type ReplacingFile::Buffer::overflow(int_type c) {
    errno = 0;
    const int_type result = std::filebuf::overflow(c);
    if (traits_type::eq_int_type(result, traits_type::eof())) {
        Keep(errno);
    }
    return result;
}

std::streamsize ReplacingFile::Buffer::xsputn(const char* bytes, std::streamsize count) {
    errno = 0;
    const std::streamsize written = std::filebuf::xsputn(bytes, count);
    if (written < count) {
        Keep(errno);
    }
    return written;
}

int ReplacingFile::Buffer::sync() {
    errno = 0;
    const int result = std::filebuf::sync();
    if (result != 0) {
        Keep(errno);
    }
    return result;
}

bool ReplacingFile::Open(const String& targetPath) {
    Abandon();
    error = 0;
    buffer.error = 0;
    if (NativePath(targetPath).empty()) {
        error = ENOENT;
        return false;
    }
    // Beside the target, so that the rename stays within one file system;
    // the leading dot keeps it from matching the target's resource name.
    int32_t slash = targetPath.Length();
    while (slash > 0 && targetPath.Text()[slash - 1] != '/') {
        --slash;
    }
    temporary = targetPath.SubString(0, slash) + "." + targetPath.SubString(slash, -1) + "." +
                String::FromDecimal(++temporaryCount) + kTemporaryEnd;
    errno = 0;
    stream.clear();
    if (!buffer.open(NativePath(temporary), std::ios::out | std::ios::binary | std::ios::trunc)) {
        error = errno;
        temporary = String();
        return false;
    }
    target = targetPath;
    open = true;
    return true;
}

const char* ReplacingFile::FailureText() const {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return "its folder cannot be written";
        case ENOENT:
        case ENOTDIR:
            return "its folder does not exist";
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case kTemporaryGone:
            return "its temporary file was removed before it could take the file's place";
        case 0:
            return "the file cannot be made";
        default:
            return std::strerror(error);
    }
}

bool ReplacingFile::Commit() {
    if (!open) {
        return false;
    }
    stream.flush();
    bool written = stream.good();
    errno = 0;
    if (!buffer.close()) {
        buffer.Keep(errno);
        written = false;
    }
    open = false;
    error = buffer.error;
    if (written) {
        errno = 0;
        if (std::rename(NativePath(temporary).c_str(), NativePath(target).c_str()) == 0) {
            temporary = String();
            return true;
        }
        error = errno;
        if (error == ENOENT && TemporaryGone(NativePath(temporary), NativePath(target))) {
            error = kTemporaryGone;
        }
    }
    std::remove(NativePath(temporary).c_str());
    temporary = String();
    return false;
}

void ReplacingFile::Abandon() {
    if (!open) {
        return;
    }
    buffer.close();
    stream.clear();
    error = buffer.error;
    open = false;
    std::remove(NativePath(temporary).c_str());
    temporary = String();
}

bool ReplacingFile::IsTemporaryName(const char* fileName) {
    if (!fileName || fileName[0] != '.') {
        return false;
    }
    const size_t length = std::strlen(fileName);
    const size_t end = sizeof(kTemporaryEnd) - 1;
    return length > end + 1 && std::strcmp(fileName + length - end, kTemporaryEnd) == 0;
}

int32_t ReplacingFile::RemoveLeftovers(const String& targetPath, bool othersMayWrite) {
    const std::string target = NativePath(targetPath);
    if (target.empty()) {
        return 0;
    }
    const std::filesystem::path path(target);
    // Exactly the names Open gives: "." + the file name + "." + a count + ".tmp".
    const std::string lead = "." + path.filename().string() + ".";
    const size_t end = sizeof(kTemporaryEnd) - 1;
    // A file changed later (or dated ahead of this machine's clock) may be
    // one another process is writing.
    const time_t untouchedSince = std::time(nullptr) - static_cast<time_t>(kWriterlessAge);
    std::error_code error;
    std::filesystem::directory_iterator entries(FolderOf(path), error);
    int32_t removed = 0;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (name.size() <= lead.size() + end || name.compare(0, lead.size(), lead) != 0 ||
            name.compare(name.size() - end, end, kTemporaryEnd) != 0) {
            continue;
        }
        const std::string count = name.substr(lead.size(), name.size() - lead.size() - end);
        if (count.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        struct stat status = {};
        if (stat(entries->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            (othersMayWrite && status.st_mtime >= untouchedSince)) {
            continue;
        }
        std::error_code ignored;
        if (std::filesystem::remove(entries->path(), ignored)) {
            ++removed;
        }
    }
    return removed;
}

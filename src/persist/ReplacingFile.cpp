#include "persist/ReplacingFile.h"

#include <cstdio>
#include <cstring>

namespace {

const char kTemporaryEnd[] = ".tmp";

// Told apart from each other, so that two writers of one path in this
// process never share a temporary file.
int32_t temporaryCount = 0;

}  // namespace

std::string NativePath(const String& path) {
    const std::string text(path.Text() ? path.Text() : "", static_cast<size_t>(path.Length()));
    return text.find('\0') == std::string::npos ? text : std::string();
}

ReplacingFile::~ReplacingFile() {
    Abandon();
}

bool ReplacingFile::Open(const String& targetPath) {
    Abandon();
    if (NativePath(targetPath).empty()) {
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
    stream.open(NativePath(temporary), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!stream.is_open()) {
        stream.clear();
        temporary = String();
        return false;
    }
    target = targetPath;
    open = true;
    return true;
}

bool ReplacingFile::Commit() {
    if (!open) {
        return false;
    }
    stream.flush();
    bool written = stream.good();
    stream.close();
    written = written && !stream.fail();
    open = false;
    if (written && std::rename(NativePath(temporary).c_str(), NativePath(target).c_str()) == 0) {
        temporary = String();
        return true;
    }
    std::remove(NativePath(temporary).c_str());
    temporary = String();
    return false;
}

void ReplacingFile::Abandon() {
    if (!open) {
        return;
    }
    stream.close();
    stream.clear();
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

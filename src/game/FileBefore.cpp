#include "game/FileBefore.h"

#include <ios>

#include "core/FileBuffer.h"
#include "persist/ReplacingFile.h"
#include "persist/Resource.h"

void FileBefore::Take(Resource& file) {
    file.Resolve();
    existed = file.IsFound();
    FileBuffer whole;
    if (existed && whole.Load(NativePath(file.path).c_str()) > 0) {
        bytes.assign(whole.Text(), static_cast<size_t>(whole.Length()));
        read = true;
    }
}

bool FileBefore::PutBack(const String& path) const {
    if (!read) {
        return false;
    }
    ReplacingFile file;
    if (!file.Open(path)) {
        return false;
    }
    file.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.Commit();
}

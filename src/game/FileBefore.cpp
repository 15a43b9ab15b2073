/*
 * Undoes a write to a file: Take must run before that write, and PutBack then chooses by existed
 * whether to restore the bytes or delete the new file.
 */
#include "game/FileBefore.h"

#include <ios>

#include "core/Console.h"
#include "core/FileBuffer.h"
#include "persist/ReplacingFile.h"
#include "persist/Resource.h"

bool FileBefore::Delete(Resource& file, const char* operation, const String& consequence) {
    if (file.Delete()) {
        return true;
    }
    // Resolved by the delete: a file found and not deleted is still there.
    if (file.IsFound()) {
        Log() << "**ERR** " << operation << " unable to delete " << file.path << ": " << consequence << EndLine;
    }
    return false;
}

void FileBefore::Take(Resource& file) {
    file.Resolve();
    existed = file.IsFound();
    FileBuffer whole;
    // Unless Load returns more than 0, read stays false, and PutBack then leaves the file alone
    // and reports failure.
    if (existed && whole.Load(NativePath(file.path).c_str()) > 0) {
        bytes.assign(whole.Text(), static_cast<size_t>(whole.Length()));
        read = true;
    }
}

bool FileBefore::PutBack(const Resource& file, const char* operation, const String& consequence) const {
    if (!existed) {
        // Delete needs a resource it may change, and the one passed in is const, so another is
        // made from its kind and name.
        Resource made(file.kind, Resource::kDelete, file.name);
        return Delete(made, operation, consequence);
    }
    ReplacingFile back;
    if (read && back.Open(file.path)) {
        back.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (back.Commit()) {
            return true;
        }
    }
    Log() << "**ERR** " << operation << " unable to put back " << file.path << " as it was: " << consequence
          << EndLine;
    return false;
}

// False also when nothing was read, so it cannot prove the text absent.
bool FileBefore::Holds(const String& text) const {
    return read && bytes.find(text.Text(), 0, static_cast<size_t>(text.Length())) != std::string::npos;
}

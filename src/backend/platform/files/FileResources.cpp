/*
 * Maps modules and resource names onto folders and files, and lists, copies, renames and deletes
 * those files. SetModuleFolders gives a module its base folder and one folder per kind;
 * ResolveResource and ListResources then walk the modules through ModuleIterator and look in those
 * folders. What they find is written into the Resource record as path, size, module and the
 * resolved mark. Copy, rename and delete work from that record and resolve it first only when the
 * mark is not set, so the mode has to be right before that happens.
 */
#include "backend/platform/files/FileResources.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "core/Console.h"
#include "persist/Module.h"
#include "persist/ReplacingFile.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"

namespace {

const char kReadOnlyFolder[] = "app/native/Resources/";
const char kDataFolder[] = "data/";
// mkdir takes the process's umask off this mode, so a folder may end up with fewer rights.
constexpr mode_t kFolderMode = 0755;

// Starts a debug line in the log, indented like the rest; the caller adds the text and closes it
// with EndLine.
Console& Trace() {
    return Log() << "--DBG-- " << Log().IndentText();
}

// A directory being read; closed when it goes.
class Folder {
public:
    // A folder that does not open leaves a null handle: IsOpen is false and Next ends at once, so
    // a loop over it simply finds nothing. Copying is ruled out because two owners would close one
    // handle twice.
    explicit Folder(const String& path) : handle(opendir(NativePath(path).c_str())) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (handle) {
            closedir(handle);
        }
    }
    bool IsOpen() const { return handle != nullptr; }
    // The next entry's name, or null at the end.
    const char* Next() {
        // The name lies in memory that readdir may reuse, so it holds only until the next call or
        // until the folder closes. A failed read looks the same as the end.
        const dirent* entry = handle ? readdir(handle) : nullptr;
        return entry ? entry->d_name : nullptr;
    }

private:
    DIR* handle;
};

// The entry's name begins with the text, and the text is all of it or is
// followed by '.'.
bool NamesFile(const char* entry, const String& text) {
    const String entryName = String::Wrap(entry);
    if (!entryName.StartsWith(text)) {
        return false;
    }
    const char next = entry[text.Length()];
    return next == '\0' || next == '.';
}

// Single and double dots, names beginning with two dots and two-character
// names beginning with a dot name no resource.
bool IsDotName(const char* entry) {
    // True for ".", "..", "..x" and ".x", false for ".ab". The tests run from left to right and
    // stop at the closing zero, so no byte past it is read.
    return entry[0] == '.' && (entry[1] == '\0' || entry[1] == '.' || entry[2] == '\0');
}

// The name without its extension (a leading dot is no extension's).
String WithoutExtension(const String& name) {
    String base = name;
    base.Chop(Resource::Extension(name).Length());
    return base;
}

// The folder part of a path, up to and including its last '/'.
String FolderOf(const String& path) {
    int32_t end = path.Length();
    while (end > 0 && path.Text()[end - 1] != '/') {
        --end;
    }
    return path.SubString(0, end);
}

// True when the joined path lies under the folder: it begins with it and
// what follows is a relative path without "." or ".." parts.
bool LiesUnder(const String& folder, const String& path) {
    if (folder.IsEmpty() || !path.StartsWith(folder) || path.Length() == folder.Length()) {
        return false;
    }
    int32_t partStart = folder.Length();
    // Runs one step past the last character so that the last part is checked too. With the folder
    // "data/User/" and the path "data/User/../x", partStart is 10, the '/' at 12 closes a part of
    // length 2, and ".." is refused. An empty part, from "//" or a '/' at the end, is refused as
    // well.
    for (int32_t i = partStart; i <= path.Length(); ++i) {
        if (i < path.Length() && path.Text()[i] != '/') {
            continue;
        }
        const int32_t n = i - partStart;
        const char* part = path.Text() + partStart;
        if (n == 0 || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) {
            return false;
        }
        partStart = i + 1;
    }
    return true;
}

// The target's path with the source path's extension in place of its own.
String WithExtensionOf(const String& targetPath, const String& sourcePath) {
    return WithoutExtension(targetPath) + Resource::Extension(sourcePath);
}

// lstat looks at the entry itself, so a symbolic link counts as existing even when its target is
// gone.
bool Exists(const String& path) {
    struct stat info;
    return lstat(NativePath(path).c_str(), &info) == 0;
}

// Streams the whole source file into the replacing file; false when a read
// or a write fails.
bool CopyBytes(const String& sourcePath, ReplacingFile& target) {
    FILE* source = std::fopen(NativePath(sourcePath).c_str(), "rb");
    if (!source) {
        return false;
    }
    char chunk[16384];
    bool good = true;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof(chunk), source);
        if (got > 0) {
            target.Stream().write(chunk, static_cast<std::streamsize>(got));
            good = good && target.Stream().good();
        }
        // A short read means the end of the file or an error, and ferror tells which. 20000 bytes
        // come as 16384 and 3616; a file of exactly 16384 ends with a second read of 0.
        if (got < sizeof(chunk) || !good) {
            good = good && !std::ferror(source);
            break;
        }
    }
    std::fclose(source);
    return good;
}

}  // namespace

FileResources::FileResources(const String& rootFolder) : root(rootFolder) {}

FileResources::~FileResources() = default;

String FileResources::DataFolder() const {
    return root + kDataFolder;
}

// Tests by opening, so a folder that exists but may not be read counts as none.
bool FileResources::IsDirectory(const String& path) {
    return !path.IsEmpty() && Folder(path).IsOpen();
}

// An empty file gives 0 just as a missing one or a folder does, so callers take 0 to mean there is
// nothing to read. Sizes beyond INT32_MAX are cut to it rather than wrapping to a negative number.
int32_t FileResources::FileSize(const String& path) {
    struct stat info;
    if (path.IsEmpty() || stat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return info.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.st_size);
}

void FileResources::SetModuleFolders(Module* module) {
    if (!module) {
        return;
    }
    // No '/' is added between the parts, so the name has to supply it: "User." becomes "User/" and
    // the base "data/User/".
    const String modulePath = module->ModuleName().ReplaceChar('.', '/');
    String base = DataFolder() + modulePath;
    // Only a module with no writable kind may use the read-only folder, and only when that folder
    // is there; otherwise the base under "data/" stands.
    if (module->WritableKinds() == 0) {
        const String readOnly = root + kReadOnlyFolder + modulePath;
        if (IsDirectory(readOnly)) {
            base = readOnly;
        }
    }
    SetKindFolders(module, base);
}

void FileResources::SetKindFolders(Module* module, const String& base) {
    Array<String> folders;
    folders.SetCount(ResourceKind::Count());
    // Entry 0 is passed over, and a kind whose folder is missing keeps an empty entry, which the
    // searches take as nothing to look in.
    for (int32_t i = ResourceKind::Count() - 1; i >= 1; --i) {
        const String folder = base + ResourceKind::At(i)->GetName();
        if (IsDirectory(folder)) {
            folders[i] = folder;
        }
    }
    module->SetFolders(base, folders);
}

void FileResources::ResetModule(Module* module) {
    if (!module || module->BasePath().IsEmpty()) {
        return;
    }
    // Holds a reference across the unload, which could otherwise drop the last one before Load
    // gets the module back.
    const Ref<Module> keep(module);
    Module::Unload(module);
    Module::Load(module, 0);
}

// Takes the first match in the order the directory gives, which is not sorted: with both "Sav.a"
// and "Sav.b" present, either may be found for "Sav". Empty files, folders and the temporary names
// of ReplacingFile are passed over. The record changes only when a file is found.
bool FileResources::FindEntry(const String& folder, const String& component, Resource& record, Module* module) {
    Folder entries(folder);
    if (!entries.IsOpen()) {
        return false;
    }
    while (const char* entry = entries.Next()) {
        if (!NamesFile(entry, component) || ReplacingFile::IsTemporaryName(entry)) {
            continue;
        }
        const String path = folder + entry;
        const int32_t size = FileSize(path);
        if (size <= 0 || !LiesUnder(folder, path)) {
            continue;
        }
        record.path = path;
        record.size = size;
        record.module = module;
        record.resolved = 1;
        Trace() << "Resolved " << size << " byte resource at " << path << EndLine;
        return true;
    }
    return false;
}

// Looks for an existing file in every module the iterator offers, and on the way notes where a
// write could make a new one. Apart from an empty name, the record is marked resolved whatever the
// outcome, so that a failed search is not repeated by callers that test the mark.
bool FileResources::ResolveResource(Resource& record, int32_t) {
    const String name = record.Name();
    if (name.IsEmpty()) {
        return false;
    }
    if (!Resource::CheckName(name, "ResolveResource")) {
        record.resolved = 1;
        return false;
    }
    const String component = Resource::LastComponent(name);
    // "old/a" splits into the component "a" and the folder part "old/", which keeps its '/' so
    // that it can be joined straight to a module's folder.
    const String folderPart = name.SubString(0, name.Length() - component.Length());
    const bool writing = (record.mode & Resource::kWrite) != 0;
    const bool confinedToFolders = !folderPart.IsEmpty() && (record.mode & (Resource::kWrite | Resource::kDelete));
    for (ModuleIterator it(record.kind, record.mode, record.module); !it.AtEnd(); it.Next()) {
        Module* module = it.Current();
        const String& folder = module->Folder(record.kind);
        if (!folder.IsEmpty()) {
            // A file of the same last name outside the named folders is
            // another resource: a write or delete must never land on it.
            if (!confinedToFolders && FindEntry(folder, component, record, module)) {
                return true;
            }
            if (!folderPart.IsEmpty() && FindEntry(folder + folderPart, component, record, module)) {
                return true;
            }
        }
        // The first module that can take the file supplies the new path; after that the path is no
        // longer empty and later modules add none. The loop still goes on, because an existing
        // file in a later module is preferred and overwrites the noted path.
        if (writing && record.path.IsEmpty() && !record.kind->IsDefault()) {
            const String target = module->BasePath() + record.kind->GetName();
            const String newPath = target + folderPart + component;
            if (!LiesUnder(target, newPath)) {
                continue;
            }
            bool usable = IsDirectory(target);
            if (!usable && module->IsWritable() && CreateDirectories(target) == 0) {
                // The module had no folder for this kind when its folders were set; without this,
                // later searches would skip the one just made.
                module->SetFolder(record.kind, target);
                usable = true;
            }
            if (usable && !folderPart.IsEmpty() && !IsDirectory(target + folderPart)) {
                usable = module->IsWritable() && CreateDirectories(target + folderPart) == 0;
            }
            if (usable) {
                record.path = newPath;
                record.size = 0;
                record.module = module;
                record.resolved = 1;
            }
        }
    }
    record.resolved = 1;
    // A new file to be written has size 0, so for a write a path is enough.
    return record.size > 0 || ((record.mode & Resource::kWrite) && !record.path.IsEmpty());
}

// Appends to what the list already holds. Only the kind's own folder is read: a folder inside it
// has FileSize 0 and is skipped.
void FileResources::ListResources(Resource& request, Array<Resource>& list, bool unique) {
    const String& prefix = request.name;
    if (!prefix.IsEmpty() && !Resource::CheckName(prefix, "ListResources")) {
        return;
    }
    // The names listed so far, the list's earlier entries among them, made
    // when the first file is found: each file is then checked in one look-up.
    std::unordered_set<std::string> listedNames;
    bool namesKnown = false;
    for (ModuleIterator it(request.kind, request.mode, request.module); !it.AtEnd(); it.Next()) {
        Module* module = it.Current();
        const String& folder = module->Folder(request.kind);
        if (folder.IsEmpty()) {
            continue;
        }
        Folder entries(folder);
        while (const char* entry = entries.Next()) {
            if (IsDotName(entry) || ReplacingFile::IsTemporaryName(entry)) {
                continue;
            }
            const String entryName = String::Wrap(entry);
            if (!prefix.IsEmpty() && !entryName.StartsWith(prefix)) {
                continue;
            }
            const String path = folder + entry;
            const int32_t size = FileSize(path);
            if (size <= 0) {
                // An emptied file is damage, not a file never made: say so.
                if (IsEmptyFile(path)) {
                    Log() << "**ERR** " << "ListResources skipping " << path << ": it is empty" << EndLine;
                }
                continue;
            }
            // Names are compared without extension, so with unique set "a.txt" and "a.sav" count
            // as one and the first met stays. Modules earlier in the search therefore hide files
            // of the same name in later ones.
            const String listedName = WithoutExtension(path.SubString(folder.Length(), -1));
            if (unique) {
                if (!namesKnown) {
                    // Done once, before this call has appended anything, so it takes in just the
                    // caller's entries; the emplace below adds each new name as it is listed.
                    for (Resource& earlier : list) {
                        const String& name = earlier.Name();
                        listedNames.emplace(name.Text() ? name.Text() : "", static_cast<size_t>(name.Length()));
                    }
                    namesKnown = true;
                }
                if (!listedNames.emplace(listedName.Text() ? listedName.Text() : "",
                                         static_cast<size_t>(listedName.Length()))
                         .second) {
                    continue;
                }
            }
            Resource record(request.kind, request.mode, listedName, module);
            // Path and size are filled in here because the name has lost its extension: resolving
            // "a" afresh could find "a.txt" where "a.sav" was listed.
            record.resolved = 1;
            record.path = path;
            record.size = size;
            list.Append(record);
        }
    }
}

bool FileResources::CopyResource(Resource& source, Resource& target) {
    if (!source.resolved) {
        source.Resolve();
    }
    if (source.size < 1 && !((source.mode & Resource::kWrite) && !source.path.IsEmpty())) {
        Log() << "**ERR** " << "Copy: Unable to find readable source " << source.Name() << EndLine;
        return false;
    }
    // Set before resolving, since only a write is given a path for a file that does not exist yet.
    target.mode = Resource::kWrite;
    if (!target.resolved) {
        target.Resolve();
    }
    if ((target.size < 1 && target.path.IsEmpty()) || !target.IsWritable()) {
        Log() << "**ERR** " << "Copy: Unable to find writable target for " << target.Name() << EndLine;
        return false;
    }
    // A target found as "b.txt" with the source "a.sav" is written as "b.sav", and "b.txt" stays
    // as it is. The size belonged to the former path, so it is 0 until the copy is complete.
    target.path = WithExtensionOf(target.path, source.path);
    target.size = 0;
    target.resolved = 1;
    if (target.path.Equals(source.path)) {
        Trace() << "Copy: Source and Target the same (" << target.path << ") - ignoring" << EndLine;
        return false;
    }
    Trace() << "Copying resource " << source.Name() << " (" << source.path << ") "
            << " to " << target.Name() << " (" << target.path << ")" << EndLine;
    ReplacingFile file;
    // The order matters: Commit is reached only after the whole source has been copied, so a
    // failed read or write never replaces the target.
    if (!file.Open(target.path) || !CopyBytes(source.path, file) || !file.Commit()) {
        Log() << "**ERR** " << "Copy: Unable to copy " << source.path << " to " << target.path << EndLine;
        return false;
    }
    target.size = FileSize(target.path);
    return true;
}

bool FileResources::RenameResource(Resource& record, const String& newName) {
    if (!record.resolved) {
        record.Resolve();
    }
    const bool readable = record.size >= 1 || ((record.mode & Resource::kWrite) && !record.path.IsEmpty());
    if (!readable || !record.IsWritable()) {
        Log() << "**ERR** " << "Rename: Unable to find readable source " << record.Name() << EndLine;
        return false;
    }
    if (!Resource::CheckName(newName, "Rename")) {
        return false;
    }
    if (newName.Find("/") >= 0) {
        Log() << "**ERR** " << "Rename: " << newName << " is not a plain file name" << EndLine;
        return false;
    }
    // The source's own extension, whether or not the new name repeats it.
    const String extension = Resource::Extension(record.path);
    // For "a.sav" the new names "b" and "b.SAV" both give "b.sav".
    String plainName = newName;
    if (!extension.IsEmpty() && plainName.EndsWithNoCase(extension)) {
        plainName.Chop(extension.Length());
    }
    const String newPath = FolderOf(record.path) + plainName + extension;
    if (newPath.Equals(record.path)) {
        return true;
    }
    // Has to come before the rename, because rename on POSIX replaces an existing file without a
    // word.
    if (Exists(newPath)) {
        Log() << "**ERR** " << "Rename: Not replacing existing file " << newPath << EndLine;
        return false;
    }
    Trace() << "Renaming resource " << record.Name() << " (" << record.path << ") "
            << " to " << newName << " (" << newPath << ")" << EndLine;
    if (std::rename(NativePath(record.path).c_str(), NativePath(newPath).c_str()) != 0) {
        Log() << "**ERR** " << "Rename: Unable to rename " << record.path << " to " << newPath << EndLine;
        return false;
    }
    record.path = newPath;
    record.name = String();
    record.Name();
    return true;
}

bool FileResources::DeleteResource(Resource& record, int32_t) {
    // Set before resolving, so that a name with a folder part is looked for only in that folder. A
    // record that is already resolved is deleted at the path it holds.
    record.mode = Resource::kDelete;
    if (!record.resolved) {
        record.Resolve();
    }
    if (record.size < 1 || !record.IsWritable()) {
        return false;
    }
    Trace() << "Deleting resource " << record.path << EndLine;
    return std::remove(NativePath(record.path).c_str()) == 0;
}

// For "data/User/Games/" the '/' at the end is dropped, the scan stops at 10, and the parent is
// "data/User", which is made first in the same way if missing. A folder that already exists makes
// mkdir fail, so callers check with IsDirectory beforehand.
int32_t FileResources::CreateDirectories(const String& folder) {
    Trace() << "Creating directory " << folder << EndLine;
    int32_t end = folder.Length();
    if (end > 0 && folder.Text()[end - 1] == '/') {
        --end;
    }
    while (end > 0 && folder.Text()[end - 1] != '/') {
        --end;
    }
    // end is now just past the separator before the last part, or 0.
    if (end > 1) {
        const String parent = folder.SubString(0, end - 1);
        const bool present = IsDirectory(parent);
        Trace() << "Parent directory " << parent << " exists = " << (present ? 1 : 0) << EndLine;
        if (!present) {
            // The result can be ignored: if the parent could not be made, the mkdir below fails
            // too and reports it.
            CreateDirectories(parent);
        }
    }
    return mkdir(NativePath(folder).c_str(), kFolderMode);
}

#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "persist/ResourceServices.h"

class Module;
struct Resource;

// Module folders and resource files on a POSIX file system. Read-only
// modules lie under "app/native/Resources/" followed by the module's path
// (its name with every '.' made a '/'), or under "data/" when that folder is
// missing; writable modules always under "data/". A module's folder for a
// kind is its base folder followed by the kind's name ("data/User/Games/").
//
// Every resource name is checked before it reaches the file system
// (Resource::CheckName): a refused name is logged and found nowhere. Files
// are replaced only when complete, folders are made with mode 0755.
class FileResources : public ResourceServices {
public:
    // The folders above lie under the root folder (the working folder when
    // it is empty; otherwise it ends in '/').
    explicit FileResources(const String& rootFolder = String());
    ~FileResources() override;

    void SetModuleFolders(Module* module) override;
    // Unloads the module and loads it again at the front of the search,
    // which runs its "init" script again. Its files are left as they are.
    void ResetModule(Module* module) override;
    bool ResolveResource(Resource& record, int32_t flag) override;
    void ListResources(Resource& request, Array<Resource>& list, bool unique) override;
    // The target (made a write) gets the source's extension. False, with a
    // target that existed left whole, when anything fails.
    bool CopyResource(Resource& source, Resource& target) override;
    // The new name is a plain file name; the source's extension is kept,
    // and a file that exists under the new name is never replaced. The
    // record follows the file.
    bool RenameResource(Resource& record, const String& newName) override;
    bool DeleteResource(Resource& record, int32_t flag) override;

    // Sets the module's base folder and its folder for every registered kind
    // whose folder exists there.
    void SetKindFolders(Module* module, const String& base);
    // Makes the folder and its missing parents; the status of the last
    // mkdir (0 on success).
    int32_t CreateDirectories(const String& folder);

    static bool IsDirectory(const String& path);
    // The size of a regular file; 0 when it is missing or no regular file.
    static int32_t FileSize(const String& path);
    String DataFolder() const;
    const String& RootFolder() const { return root; }

private:
    // Looks in the folder for a file named component, or component followed
    // by '.' and an extension, with something in it; fills the record.
    bool FindEntry(const String& folder, const String& component, Resource& record, Module* module);

    String root;
};

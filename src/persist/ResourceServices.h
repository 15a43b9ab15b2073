#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "persist/Resource.h"

class Module;

// The file-system side of resources: where a module's folders lie, finding,
// listing, copying, renaming and deleting resource files. The platform
// supplies them; everything in the engine reaches them through the one
// current instance.
class ResourceServices {
public:
    ResourceServices() = default;
    ResourceServices(const ResourceServices&) = delete;
    ResourceServices& operator=(const ResourceServices&) = delete;
    // Stops being the current services when it is.
    virtual ~ResourceServices();

    // The services in use, or null before the platform has set them.
    static ResourceServices* Current();
    static void SetCurrent(ResourceServices* services);

    // Gives a loaded module its base folder and one folder entry per
    // registered kind (empty where it has no folder of the kind).
    virtual void SetModuleFolders(Module* module) = 0;
    // Unloads the module and loads it again at the front of the search.
    virtual void ResetModule(Module* module) = 0;
    // Fills in the record's path, size and module from the modules that can
    // serve its mode; true when a file was found or a write has a path.
    virtual bool ResolveResource(Resource& record, int32_t flag) = 0;
    // Appends one resolved record per file of the request's kind whose file
    // name begins with the request's name, in search order; with unique, a
    // name listed already (a shadowed file) is not listed again.
    virtual void ListResources(Resource& request, Array<Resource>& list, bool unique) = 0;
    // Copies the source's file to the target's place; true when it did.
    virtual bool CopyResource(Resource& source, Resource& target) = 0;
    // Gives the record's file a new plain file name beside it, keeping its
    // extension; true when it did.
    virtual bool RenameResource(Resource& record, const String& newName) = 0;
    // Removes the record's file when its module takes writes of its kind;
    // true when it did.
    virtual bool DeleteResource(Resource& record, int32_t flag) = 0;

    // Changes the record's name to one that no file of its kind begins with
    // or has: the name, then the name followed by 1, 2 ... (with a separator:
    // the name and the separator, then 2, 3 ...), ignoring case.
    virtual void MakeUniqueName(Resource& record, const char* separator);
};

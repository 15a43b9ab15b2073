#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "StringTesting.h"
#include "persist/Resource.h"
#include "persist/ResourceServices.h"

// The file services in use, except that the files of the names are never
// deleted, and no file is renamed to one of the other names, as a file
// system may refuse (a file another user holds in a shared folder, a name
// another program took meanwhile); the previous services are back when it
// goes.
class RefusingServices : public ResourceServices {
public:
    explicit RefusingServices(std::set<std::string> undeletable_, std::set<std::string> untaken_ = {})
        : inner(ResourceServices::Current()), undeletable(std::move(undeletable_)), untaken(std::move(untaken_)) {
        SetCurrent(this);
    }
    ~RefusingServices() override { SetCurrent(inner); }

    void SetModuleFolders(Module* module) override { inner->SetModuleFolders(module); }
    void ResetModule(Module* module) override { inner->ResetModule(module); }
    bool ResolveResource(Resource& record, int32_t flag) override { return inner->ResolveResource(record, flag); }
    void ListResources(Resource& request, Array<Resource>& list, bool unique) override {
        inner->ListResources(request, list, unique);
    }
    bool CopyResource(Resource& source, Resource& target) override { return inner->CopyResource(source, target); }
    bool RenameResource(Resource& record, const String& newName) override {
        return untaken.count(Text(newName)) == 0 && inner->RenameResource(record, newName);
    }
    bool DeleteResource(Resource& record, int32_t flag) override {
        record.mode = Resource::kDelete;
        if (!record.resolved) {
            record.Resolve();
        }
        if (undeletable.count(std::filesystem::path(Text(record.path)).filename().string()) > 0) {
            return false;
        }
        const bool deleted = inner->DeleteResource(record, flag);
        if (deleted && afterDelete) {
            afterDelete();
        }
        return deleted;
    }
    void MakeUniqueName(Resource& record, const char* separator) override {
        inner->MakeUniqueName(record, separator);
    }

    // Run as soon as a file is deleted: what a program killed right then
    // leaves on the disk can be taken there.
    std::function<void()> afterDelete;

private:
    ResourceServices* inner;
    std::set<std::string> undeletable;
    std::set<std::string> untaken;
};

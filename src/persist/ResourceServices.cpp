/*
 * Holds the one current services instance and finds free names for resource files. An instance is
 * installed through SetCurrent and withdrawn by its own destructor. MakeUniqueName works in two
 * ways: a name with folders is probed candidate by candidate through Resolve, while a plain one is
 * compared with the names that the derived class's ListResources gives.
 */
#include "persist/ResourceServices.h"

#include "persist/Resource.h"

namespace {

ResourceServices* current = nullptr;

}  // namespace

ResourceServices::~ResourceServices() {
    // An instance that has been replaced must not withdraw its successor when it is destroyed.
    if (current == this) {
        current = nullptr;
    }
}

ResourceServices* ResourceServices::Current() {
    return current;
}

void ResourceServices::SetCurrent(ResourceServices* services) {
    current = services;
}

namespace {

// Past this many names taken in a row the last one tried stands.
constexpr int32_t kMostUniqueTries = 10000;

// The file name of a path without its last two extensions: a listed
// "Castle.old.cog" counts as "Castle".
String NameFromPath(const String& path) {
    String base = path.BaseName();
    const String extension = Resource::Extension(base);
    base.Chop(extension.Length());
    return base;
}

}  // namespace

void ResourceServices::MakeUniqueName(Resource& record, const char* separator) {
    const String component = Resource::LastComponent(record.name);
    const String folderPart = record.name.SubString(0, record.name.Length() - component.Length());
    if (!folderPart.IsEmpty()) {
        // A name with folders keeps them: the new name is unique among the
        // files of those folders, where it will be written.
        const String base = component.BaseName();
        const String withSeparator =
            separator && !base.EndsWithNoCase(String::Wrap(separator)) ? base + separator : base;
        String candidate = base;
        // Without a separator "Castle" is followed by "Castle1" and "Castle2", with "_" by
        // "Castle_" and "Castle_2". A file of size below 1 counts as absent.
        for (int32_t conflicts = 1; conflicts < kMostUniqueTries; ++conflicts) {
            Resource taken(record.kind, Resource::kDelete, folderPart + candidate);
            taken.module = record.module;
            taken.Resolve();
            if (taken.size < 1) {
                break;
            }
            if (separator) {
                candidate = conflicts >= 2 ? withSeparator + String::FromDecimal(conflicts) : withSeparator;
            } else {
                candidate = base + String::FromDecimal(conflicts);
            }
        }
        record.name = folderPart + candidate;
        return;
    }
    const uint32_t mode = record.mode;
    // The caller's record serves as the request, so its mode is changed for the listing only and
    // then put back.
    record.mode = Resource::kRead;
    Array<Resource> listed;
    ListResources(record, listed, false);
    record.mode = mode;
    // No file begins with the name, so it is free as it stands.
    if (listed.IsEmpty()) {
        return;
    }
    Array<String> names;
    for (const Resource& entry : listed) {
        names.Append((entry.name.IsEmpty() ? NameFromPath(entry.path) : entry.name).BaseName());
    }
    if (record.name.IsEmpty()) {
        record.name = NameFromPath(record.path);
    }
    const String base = record.name.BaseName();
    const String withSeparator =
        separator && !base.EndsWithNoCase(String::Wrap(separator)) ? base + separator : base;
    String candidate = base;
    int32_t conflicts = 0;
    bool clash = true;
    // A clash changes the candidate, which may now equal a name already passed, so passes repeat
    // until one has no clash. With "Castle1" and "Castle" listed in that order, the first pass
    // ends on "Castle1", the second on "Castle2", and the third confirms it.
    while (clash) {
        clash = false;
        for (const String& taken : names) {
            if (!candidate.EqualsNoCase(taken)) {
                continue;
            }
            clash = true;
            ++conflicts;
            if (separator) {
                candidate = conflicts >= 2 ? withSeparator + String::FromDecimal(conflicts) : withSeparator;
            } else {
                candidate = base + String::FromDecimal(conflicts);
            }
        }
    }
    record.name = candidate;
}

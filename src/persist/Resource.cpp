/*
 * Finds out where a named resource lies and vets names before they are used. Exists and IsWritable
 * resolve the record on first use and then answer from its fields, so later calls do not search
 * again. Searching, renaming and deleting are handed to the current ResourceServices; with none
 * current, these calls change no file or name. CheckName and the path helpers work on text alone.
 */
#include "persist/Resource.h"

#include "core/Console.h"
#include "persist/Module.h"
#include "persist/ResourceServices.h"

namespace {

// The name as it may be shown in the log: control characters become '?'.
String Printable(const String& name) {
    String shown;
    for (int32_t i = 0; i < name.Length(); ++i) {
        // Unsigned, so that bytes from 128 up stay as they are; as negative chars they would count
        // as below 32.
        const unsigned char c = static_cast<unsigned char>(name.Text()[i]);
        shown.AppendChar(c < 32 || c == 127 ? '?' : static_cast<char>(c));
    }
    return shown;
}

}  // namespace

const String& Resource::Name() {
    if (name.IsEmpty() && !path.IsEmpty()) {
        String file = LastComponent(path);
        const String extension = Extension(file);
        file.Chop(extension.Length());
        name = file;
    }
    return name;
}

void Resource::Resolve() {
    // Set whether or not services are current, so a lookup made without them is not tried again by
    // Exists or IsWritable.
    resolved = 1;
    if (path.IsEmpty()) {
        if (ResourceServices* services = ResourceServices::Current()) {
            services->ResolveResource(*this, 0);
        }
    }
}

bool Resource::Exists() {
    if (!resolved) {
        Resolve();
    }
    // A write target need not be there yet: with kWrite a path is enough at size 0, while a read
    // needs at least one byte.
    return size > 0 || ((mode & kWrite) && !path.IsEmpty());
}

bool Resource::IsWritable() {
    if (!resolved) {
        Resolve();
    }
    if (!module || !module->MayWrite(kind)) {
        return false;
    }
    return module->IsWritable() || module->HasFolder(kind);
}

void Resource::MakeUniqueName() {
    if (ResourceServices* services = ResourceServices::Current()) {
        services->MakeUniqueName(*this, nullptr);
    }
}

bool Resource::Delete() {
    ResourceServices* services = ResourceServices::Current();
    return services && services->DeleteResource(*this, 0);
}

bool Resource::CheckName(const String& name, const char* operation) {
    const char* reason = nullptr;
    const int32_t length = name.Length();
    if (length == 0) {
        reason = "an empty name";
    } else if (name.Text()[0] == '/') {
        reason = "an absolute path";
    }
    int32_t partStart = 0;
    for (int32_t i = 0; i <= length && !reason; ++i) {
        // The end counts as one more '/', so the last part is checked like the others: "a/.." is
        // refused at i = 4, and "a/" at i = 2 for its empty last part.
        const unsigned char c = i < length ? static_cast<unsigned char>(name.Text()[i]) : '/';
        if (c < 32 || c == 127) {
            reason = "a control character";
        } else if (c == '\\') {
            reason = "a backslash";
        } else if (c == '/') {
            const int32_t partLength = i - partStart;
            const char* part = name.Text() + partStart;
            if (partLength == 0) {
                reason = "an empty folder name";
            } else if ((partLength == 1 && part[0] == '.') || (partLength == 2 && part[0] == '.' && part[1] == '.')) {
                reason = "a '.' or '..' part";
            }
            partStart = i + 1;
        }
    }
    if (!reason) {
        return true;
    }
    Log() << "**ERR** " << operation << ": Refusing resource name \"" << Printable(name) << "\" with " << reason
          << EndLine;
    return false;
}

String Resource::LastComponent(const String& name) {
    const char* chars = name.Text();
    int32_t start = name.Length();
    while (start > 0 && chars[start - 1] != '/') {
        --start;
    }
    return start == 0 ? name : name.SubString(start, name.Length());
}

String Resource::Extension(const String& path) {
    const char* chars = path.Text();
    // Stops before index 0, so ".tmp" has no extension, while "a.b.c" gives ".c".
    for (int32_t i = path.Length() - 1; i > 0; --i) {
        if (chars[i] == '/') {
            return String();
        }
        if (chars[i] == '.') {
            return path.SubString(i, path.Length());
        }
    }
    return String();
}

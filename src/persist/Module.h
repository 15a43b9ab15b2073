#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "object/Object.h"

class ResourceKind;

// A named set of resource folders, one per kind: the content that ships with
// the program (the root module, whose name is empty and which takes no
// writes) or data the user makes (the game's "User" module). The loaded
// modules form one ordered list, which is the search order: the first module
// that has a file wins.
class Module : public Object {
public:
    // The create factory's module: every field empty or 0.
    Module() = default;
    // A name that is not empty gets a final '.'.
    Module(const String& moduleName, uint32_t writableKinds, bool isWritable);
    // Shares the source's folder list.
    Module(const Module& other) = default;
    ~Module() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Puts the module into the search list at the position (limited to the
    // list's length), lets the resource services find its folders, binds the
    // material names its shaders rely on and runs its "init" script, when
    // its own "Scripts" folder holds one.
    static void Load(Module* module, int32_t position);
    // Drops the module's folders and takes it out of the list; the last
    // module moves into its place.
    static void Unload(Module* module);
    // The first loaded module of the name (ignoring case, final '.' included).
    static Module* Find(const String& moduleName);
    // The loaded modules in search order.
    static const Array<Ref<Module>>& Loaded();

    // The module's folder for the kind, empty when it has none.
    const String& Folder(const ResourceKind* kind) const;
    bool HasFolder(const ResourceKind* kind) const { return !Folder(kind).IsEmpty(); }
    // True when the mask lets the kind be written here (kinds of index 32 and
    // up never are).
    bool MayWrite(const ResourceKind* kind) const;
    // The script the module runs when it loads: its name, then "init".
    String InitScriptName() const;

    const String& ModuleName() const { return name; }
    const String& BasePath() const { return basePath; }
    uint32_t WritableKinds() const { return writableKinds; }
    bool IsWritable() const { return writable; }

    // Set by the resource services.
    void SetFolders(const String& base, const Array<String>& kindFolders);
    void SetFolder(const ResourceKind* kind, const String& folder);

private:
    String name;
    String basePath;
    Array<String> folders;
    uint32_t writableKinds = 0;
    bool writable = false;
};

// A walk over the loaded modules, in search order, that visits only those
// that can serve a request: a read needs the kind's folder; a write needs the
// mask's bit and either the folder or the right to make it; a delete needs
// the bit and the folder. Asked for the default kind it visits every module.
// Must not be used across a Module::Load or Module::Unload.
class ModuleIterator {
public:
    // Every loaded module, unfiltered.
    ModuleIterator();
    // The modules that can serve the access (Resource mode bits) to the kind;
    // with a module given, that module alone.
    ModuleIterator(const ResourceKind* kind, uint32_t access, Module* single);

    bool AtEnd() const { return remaining <= 0; }
    Module* Current() const;
    void Next();

    // Whether the module can serve the access to the kind.
    static bool Accepts(const Module* module, const ResourceKind* kind, uint32_t access);

private:
    void SkipRefused();

    Module* single = nullptr;
    int32_t cursor = 0;
    const ResourceKind* kind = nullptr;
    uint32_t access = 0;
    int32_t remaining = 0;
};

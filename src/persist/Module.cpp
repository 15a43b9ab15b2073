#include "persist/Module.h"

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "persist/ResourceKind.h"
#include "persist/ResourceManager.h"
#include "persist/ResourceServices.h"
#include "persist/ModuleScripts.h"
#include "persist/Resource.h"
#include "persist/ShaderFileTaker.h"

namespace {

// Made on first use and never destroyed.
Array<Ref<Module>>& LoadedList() {
    static Array<Ref<Module>>* loaded = new Array<Ref<Module>>;
    return *loaded;
}

uint32_t KindBit(const ResourceKind* kind) {
    const int32_t index = kind ? kind->GetIndex() : 0;
    return index >= 0 && index < 32 ? 1u << index : 0u;
}

// Makes sure data naming the material may create it: a class of the name
// that can make an instance is kept; otherwise the name is bound to the
// general shader class when there is one.
void BindMaterialName(const char* materialName) {
    const String name = String::Wrap(materialName);
    if (Class* found = Class::Find(name, false)) {
        const Ref<Object> instance = found->CreateInstance();
        if (instance) {
            return;
        }
    }
    Class* uber = Class::Find(String::Wrap("UberShader"), false);
    if (!uber) {
        Log() << "**ERR** " << "Unable to bind " << materialName << " to UberShader" << EndLine;
        return;
    }
    Log() << "++LOG++ " << "Binding " << materialName << " to UberShader" << EndLine;
    // A class record stays registered for the rest of the run.
    new Class(name, uber);
}

// One instance of every creatable class derived from the hardware shader
// class, in the order the registry finds them (newest first).
void MakeShaderInstances(Array<Ref<Object>>& instances) {
    const Class* base = Class::Find(String::Wrap("HardwareShader"), true);
    if (!base) {
        return;
    }
    Array<Class*> classes;
    Class::FindAll(classes, base, false, "*");
    for (Class* record : classes) {
        if (Object* made = record->CreateInstance()) {
            instances.Append(Ref<Object>(made));
        }
    }
}

// Every file of the module's "Shaders" folder, the last listed first, goes
// to the instances, the last first, until one takes it.
void OfferShaderFiles(Module* module, const Array<Ref<Object>>& instances) {
    ShaderFileTaker* taker = ShaderFileTaker::Installed();
    ResourceServices* services = ResourceServices::Current();
    if (!taker || !services || instances.IsEmpty()) {
        return;
    }
    Resource request(&ResourceKind::Shaders, Resource::kRead, String(), module);
    Array<Resource> files;
    services->ListResources(request, files, false);
    for (int32_t f = files.Count() - 1; f >= 0; --f) {
        for (int32_t i = instances.Count() - 1; i >= 0; --i) {
            if (taker->Offer(instances[i], files[f]) != 0) {
                break;
            }
        }
    }
}

}  // namespace

Module::Module(const String& moduleName, uint32_t writableKinds_, bool isWritable)
    : name(moduleName), writableKinds(writableKinds_), writable(isWritable) {
    if (!name.IsEmpty() && !name.EndsWith(String::Wrap("."))) {
        name.AppendChar('.');
    }
}

Module::~Module() = default;

Class* Module::StaticClass() {
    return ClassRecordOf<Module>("Module", Object::StaticClass(), &CreateInstanceOf<Module>, &CopyInstanceOf<Module>);
}

void Module::Load(Module* module, int32_t position) {
    if (!module) {
        return;
    }
    Array<Ref<Module>>& loaded = LoadedList();
    if (position < 0) {
        position = 0;
    }
    if (position > loaded.Count()) {
        position = loaded.Count();
    }
    loaded.Insert(position, Ref<Module>(module));
    if (ResourceServices* services = ResourceServices::Current()) {
        services->SetModuleFolders(module);
    }
    if (module->HasFolder(&ResourceKind::Shaders)) {
        Array<Ref<Object>> shaders;
        MakeShaderInstances(shaders);
        OfferShaderFiles(module, shaders);
        BindMaterialName("Lambert");
        BindMaterialName("Phong");
    }
    // A module may carry an init script in its own "Scripts" folder; one
    // without (the user's module) has nothing to run and nothing missing.
    // A script asked for by name elsewhere is still told missing by the
    // runner.
    const String script = module->InitScriptName();
    Resource initScript(&ResourceKind::Scripts, Resource::kRead, script, module);
    initScript.Resolve();
    if (!initScript.IsFound()) {
        return;
    }
    Log() << "++LOG++ " << "Running " << module->GetName() << " init script " << script << EndLine;
    if (ModuleScriptRunner* runner = ModuleScriptRunner::Installed()) {
        runner->RunFile(script, module, nullptr, 0);
    }
}

void Module::Unload(Module* module) {
    if (!module) {
        return;
    }
    const Ref<Module> keep(module);
    ResourceManager::UnloadModule(module);
    module->basePath = String();
    module->folders.Clear();
    Array<Ref<Module>>& loaded = LoadedList();
    const int32_t place = loaded.Find(keep);
    if (place < 0) {
        return;
    }
    const int32_t last = loaded.Count() - 1;
    if (place != last) {
        loaded[place] = loaded[last];
    }
    loaded.SetCount(last);
    if (last == 0) {
        loaded.Clear();
    }
}

Module* Module::Find(const String& moduleName) {
    for (const Ref<Module>& module : LoadedList()) {
        if (module->name.EqualsNoCase(moduleName)) {
            return module;
        }
    }
    return nullptr;
}

const Array<Ref<Module>>& Module::Loaded() {
    return LoadedList();
}

const String& Module::Folder(const ResourceKind* kind) const {
    const int32_t index = kind ? kind->GetIndex() : 0;
    return index > 0 && index < folders.Count() ? folders[index] : String::Empty;
}

bool Module::MayWrite(const ResourceKind* kind) const {
    return (writableKinds & KindBit(kind)) != 0;
}

String Module::InitScriptName() const {
    return name + "init";
}

void Module::SetFolders(const String& base, const Array<String>& kindFolders) {
    basePath = base;
    folders = kindFolders;
}

void Module::SetFolder(const ResourceKind* kind, const String& folder) {
    const int32_t index = kind ? kind->GetIndex() : 0;
    if (index <= 0) {
        return;
    }
    if (folders.Count() <= index) {
        folders.SetCount(index + 1);
    }
    folders[index] = folder;
}

ModuleIterator::ModuleIterator() : kind(&ResourceKind::Default), remaining(Module::Loaded().Count()) {}

ModuleIterator::ModuleIterator(const ResourceKind* kind_, uint32_t access_, Module* single_)
    : single(single_), kind(kind_ ? kind_ : &ResourceKind::Default), access(access_) {
    remaining = single ? 1 : Module::Loaded().Count();
    SkipRefused();
}

Module* ModuleIterator::Current() const {
    if (AtEnd()) {
        return nullptr;
    }
    return single ? single : Module::Loaded()[cursor].Get();
}

void ModuleIterator::Next() {
    if (AtEnd()) {
        return;
    }
    ++cursor;
    --remaining;
    SkipRefused();
}

void ModuleIterator::SkipRefused() {
    if (kind->IsDefault()) {
        return;
    }
    while (!AtEnd() && !Accepts(Current(), kind, access)) {
        ++cursor;
        --remaining;
    }
}

bool ModuleIterator::Accepts(const Module* module, const ResourceKind* kind, uint32_t access) {
    if (!module) {
        return false;
    }
    if (access & Resource::kDelete) {
        return module->MayWrite(kind) && module->HasFolder(kind);
    }
    if (access & Resource::kWrite) {
        return module->MayWrite(kind) && (module->IsWritable() || module->HasFolder(kind));
    }
    return module->HasFolder(kind);
}

/*
 * Serves objects by resource name from a process-wide table and reads their files when the table
 * has no match. A request goes through Serve, which looks in the table, may try a class, then
 * calls Load; Load splits the name, reads the document through a StreamTranslator and enters what
 * it finds with its History. The list of tried documents keeps a file from being read twice, so
 * the table must be searched before Load is called. Clear empties the table and that list, while
 * the installed functions and the LoadAll flag stay.
 */
#include "persist/ResourceManager.h"

#include "core/Console.h"
#include "core/FileBuffer.h"
#include "object/Class.h"
#include "object/Object.h"
#include "object/Property.h"
#include "object/History.h"
#include "persist/Library.h"
#include "persist/StreamTranslator.h"
#include "persist/ReplacingFile.h"
#include "persist/ResourceServices.h"
#include "scene/Container.h"
#include "scene/Node.h"

namespace {

// The loaded table (records and their objects side by side), the documents
// tried so far, and the game's centring of loaded nodes.
struct Tables {
    // records[i] describes objects[i], so an addition or removal has to touch both arrays at the
    // same place.
    Array<Resource> records;
    Array<Ref<Object>> objects;
    Array<String> documents;
    ResourceManager::CentringFunction centring = nullptr;
    Array<ResourceManager::CacheClearer> cacheClearers;
    ResourceManager::ItemNamer itemNamer = nullptr;
    bool allLoaded = false;
};

// Made on first use and kept for the whole run: objects that die during
// exit may still be released through it.
Tables& Loaded() {
    static Tables* tables = new Tables;
    return *tables;
}

// A missing module on either side matches any module, so a request without one is met by the first
// entry of its kind and name.
bool Matches(const Resource& entry, const Resource& request) {
    return entry.kind == request.kind && entry.name.Equals(request.name) &&
           (!entry.module || !request.module || entry.module == request.module);
}

Object* FindLoadedObject(const Resource& request) {
    Tables& tables = Loaded();
    for (int32_t i = 0; i < tables.records.Count(); ++i) {
        if (Matches(tables.records[i], request) && tables.objects[i]) {
            return tables.objects[i];
        }
    }
    return nullptr;
}

// The text before the first '#' and the text after it; a name without one
// is both.
void Split(const String& name, String& document, String& item) {
    const int32_t hash = name.Find("#");
    if (hash < 0) {
        document = name;
        item = name;
        return;
    }
    // In "Effects#Sparkle" the '#' is at 7: the document is the 7 characters before it, "Effects",
    // and the item starts at 8.
    document = name.SubString(0, hash);
    item = name.SubString(hash + 1, -1);
}

bool IsTried(const String& document) {
    for (const String& tried : Loaded().documents) {
        if (tried.Equals(document)) {
            return true;
        }
    }
    return false;
}

// A node read from a library is placed as its own root.
void PrepareLoadedNode(Node* node) {
    // The centring edits the local matrix, so that must be current first; the world matrix is
    // recomputed from it afterwards, and only then is the change announced.
    if (!node->IsLocalCurrent()) {
        node->UpdateLocalFromWorld();
    }
    if (Loaded().centring) {
        Loaded().centring(node->local);
    }
    node->RecomputeWorld();
    node->TransformChanged(node, 1);
}

void Enter(const Resource& file, Object* item, const String& itemName, const String& document) {
    // Objects that keep no history let it go again.
    const Ref<History> history = new History(item, document);
    item->SetHistory(history);
    ResourceManager::AddResource(Resource(file.kind, Resource::kRead, itemName, file.module), item, document);
}

// The order decides what wins: a loaded object hides a class of the same name, and with classStep
// a class hides a file not read yet. A class instance is returned at once, neither cloned nor
// entered in the table.
Ref<Object> Serve(Resource& request, int32_t mode, bool quiet, bool classStep) {
    Ref<Object> object = FindLoadedObject(request);
    if (!object && classStep) {
        if (Class* record = Class::Find(request.name, true)) {
            return record->CreateInstance();
        }
    }
    if (!object) {
        object = ResourceManager::Load(request, quiet);
    }
    if (!object) {
        if (!quiet) {
            Log() << "++LOG++ " << "ResourceManager::CreateNode() Unable to find/load resource: " << request.name
                  << EndLine;
        }
        return nullptr;
    }
    if (mode == ResourceManager::kShared) {
        return object;
    }
    return object->Clone(mode);
}

}  // namespace

Ref<Object> ResourceManager::Load(Resource& record, bool quiet) {
    Tables& tables = Loaded();
    String document;
    String item;
    Split(record.name, document, item);
    // Serve has searched the table already, so its request meets a tried document only when that
    // has not yielded the item. The placeholder is asked for quietly: if "Icons" was itself tried
    // and gave no "Unknown", the inner call returns null here instead of asking for the
    // placeholder again without end.
    if (IsTried(document)) {
        if (quiet) {
            return nullptr;
        }
        Log() << "**ERR** " << "Missing Resource: " << item << EndLine;
        return CreateNodeNamed(String::Wrap("Icons#Unknown"), true);
    }
    // Tried once until Clear, also when it fails, and found tried by a
    // request that the reading itself makes.
    tables.documents.Append(document);

    Resource file(record.kind, Resource::kRead, document, record.module);
    file.Resolve();
    if (file.size <= 0) {
        Log() << "**ERR** " << "ResourceManager:: Unable to find resource " << document << EndLine;
        return nullptr;
    }
    Ref<Object> object;
    if (Ref<StreamTranslator> stream = StreamTranslator::Create(file)) {
        ++LoadingDepth;
        object = stream->ReadObject(Property::Empty());
        --LoadingDepth;
    } else {
        FileBuffer whole;
        if (whole.Load(NativePath(file.path).c_str()) < 1) {
            Log() << "**ERR** " << "ResourceManager:: Unable to access geometry file " << file.path << EndLine;
        }
        return nullptr;
    }
    if (!object) {
        return nullptr;
    }

    if (object->IsA(Library::StaticClass())) {
        Library* library = static_cast<Library*>(object.Get());
        // A bare "Effects" starts with the library itself as its answer, "Effects#Sparkle" with
        // none; an item of the wanted name replaces either.
        Ref<Object> result = record.name.Find("#") >= 0 ? nullptr : object;
        for (int32_t i = 0; i < library->Count(); ++i) {
            Object* entry = library->GetItem(i);
            if (!entry) {
                continue;
            }
            if (entry->IsA(Node::StaticClass())) {
                Node* node = static_cast<Node*>(entry);
                PrepareLoadedNode(node);
                node->MoveUnder(nullptr);
            }
            // This name is both entered in the table and compared with the request, so with a
            // namer installed an item must be asked for by the name the namer gives it.
            const String itemName = tables.itemNamer ? tables.itemNamer(entry) : entry->GetName();
            Enter(file, entry, itemName, document);
            if (itemName.Equals(item)) {
                result = entry;
            }
        }
        return result;
    }

    if (object->IsA(Container::StaticClass()) && object->GetName().EqualsTextNoCase("Library")) {
        // The copy holds a counted reference to each child and keeps the loop steady while
        // SetParent takes the children out of the container.
        const Array<Ref<Node>> kids = static_cast<Container*>(object.Get())->CopyKids();
        // Unlike a Library, the container itself is not an answer: a bare document name gives null
        // unless a child has that name.
        Ref<Object> result;
        for (Node* kid : kids) {
            PrepareLoadedNode(kid);
            kid->SetParent(nullptr, ParentMode::kAtOrigin, nullptr);
            const String kidName = kid->GetName();
            Enter(file, kid, kidName, document);
            if (kidName.Equals(item)) {
                result = kid;
            }
        }
        return result;
    }

    Enter(file, object, file.Name(), document);
    return object;
}

Ref<Object> ResourceManager::CreateNode(const String& name, int32_t mode, bool quiet, bool classStep) {
    Resource request(&ResourceKind::Objects, Resource::kRead, name);
    return Serve(request, mode, quiet, classStep);
}

Ref<Object> ResourceManager::CreateNodeFromResource(Resource& record, int32_t mode) {
    return Serve(record, mode, false, false);
}

Ref<Object> ResourceManager::CreateNodeNamed(const String& name, bool quiet) {
    Resource request(&ResourceKind::Objects, Resource::kRead, name);
    return Serve(request, 0, quiet, false);
}

void ResourceManager::AttachNode(const String& name, Object* object) {
    if (object) {
        object->Absorb(CreateNodeNamed(name, false));
    }
}

bool ResourceManager::CreateIcon(Class* record, Ref<Object>& node) {
    // A reference filled already ends the loop at once. The lookups are quiet because a class
    // without an icon of its own is no error: the search goes on with its parent, as it does when
    // the icon found is not a node.
    for (Class* c = record; !node && c; c = c->GetParent()) {
        Ref<Object> icon = CreateNodeNamed("Icons#" + c->name, true);
        if (icon && icon->IsA(Node::StaticClass())) {
            node = icon;
        }
    }
    return node;
}

void ResourceManager::CreateNodeOfClass(Array<Ref<Object>>& objects, const Class* base, Resource& record) {
    // A library is never in the table itself, only its items: once its
    // document has been read, reading it again would only report it
    // missing (the help pages list the dialogs on every page).
    String document;
    String item;
    Split(record.name, document, item);
    if (!FindLoadedObject(record) && !IsTried(document) && !Load(record, false)) {
        Log() << "++LOG++ " << "ResourceManager::CreateNode() Unable to find/load resource: " << record.name
              << EndLine;
    }
    const String& prefix = record.Name();
    Tables& tables = Loaded();
    for (int32_t i = 0; i < tables.records.Count(); ++i) {
        Object* object = tables.objects[i];
        // Only the class and the beginning of the name count here, not kind or module: the prefix
        // "Effects" takes "Effects#Sparkle" and would take "Effects2" as well.
        if (object && (!base || object->IsA(base)) && tables.records[i].name.StartsWith(prefix)) {
            objects.Append(object);
        }
    }
}

void ResourceManager::AddResource(const Resource& record, Object* object, const String& document) {
    Tables& tables = Loaded();
    String name = record.name;
    // The item "Sparkle" of "Effects" is entered as "Effects#Sparkle", an object "Castle" of the
    // document "Castle" as plain "Castle". Entries of the same name are not looked for;
    // FindLoadedObject then returns the earlier one.
    if (!document.IsEmpty() && !document.Equals(record.name)) {
        name = document + "#" + record.name;
    }
    tables.records.Append(Resource(record.kind, Resource::kRead, name, record.module));
    tables.objects.Append(object);
}

void ResourceManager::Replace(const Resource& record, Object* object) {
    Tables& tables = Loaded();
    // Counting down, a removal shifts only entries already checked. A record without a module
    // removes the name for all modules.
    for (int32_t i = tables.records.Count() - 1; i >= 0; --i) {
        if (Matches(tables.records[i], record)) {
            tables.records.RemoveAt(i);
            tables.objects.RemoveAt(i);
        }
    }
    AddResource(record, object, String());
}

void ResourceManager::Forget(const Object* object) {
    Tables& tables = Loaded();
    for (int32_t i = tables.objects.Count() - 1; i >= 0; --i) {
        if (tables.objects[i].Get() == object) {
            tables.records.RemoveAt(i);
            tables.objects.RemoveAt(i);
        }
    }
}

void ResourceManager::FindLoaded(Array<Ref<Object>>& objects, const Class* base) {
    for (const Ref<Object>& object : Loaded().objects) {
        if (object && (!base || object->IsA(base))) {
            objects.Append(object);
        }
    }
}

void ResourceManager::ListNames(Array<String>& names, const Class* base, const char* pattern) {
    Array<Class*> classes;
    // The pattern filters the classes only; the loaded objects below are chosen by class alone.
    Class::FindAll(classes, base, false, pattern);
    for (const Class* record : classes) {
        names.Append(record->name);
    }
    Tables& tables = Loaded();
    for (int32_t i = 0; i < tables.records.Count(); ++i) {
        Object* object = tables.objects[i];
        if (object && (!base || object->IsA(base))) {
            names.Append(tables.records[i].name);
        }
    }
}

void ResourceManager::LoadAll() {
    Tables& tables = Loaded();
    ResourceServices* services = ResourceServices::Current();
    // Without services the flag stays unset, so a later call can still do the work.
    if (tables.allLoaded || !services) {
        return;
    }
    // Set before the first Load, so that a LoadAll called while a file is being read returns at
    // once.
    tables.allLoaded = true;
    Resource request(&ResourceKind::Objects, Resource::kRead, String());
    Array<Resource> listed;
    services->ListResources(request, listed, false);
    // Files whose document is in the table already are left out.
    for (int32_t e = 0; e < tables.records.Count(); ++e) {
        const String& entry = tables.records[e].name;
        for (int32_t i = listed.Count() - 1; i >= 0; --i) {
            const String& name = listed[i].Name();
            // The whole document name must match: the entry "Effects#Sparkle" drops the listed
            // "Effects" because '#' stands at 7, while an entry "Effects2" does not.
            if (entry.StartsWithNoCase(name) &&
                (entry.Length() == name.Length() || entry.Text()[name.Length()] == '#')) {
                // The last file fills the gap; counting down, it has been compared with this entry
                // already.
                listed[i] = listed[listed.Count() - 1];
                listed.SetCount(listed.Count() - 1);
            }
        }
    }
    for (int32_t i = listed.Count() - 1; i >= 0; --i) {
        Load(listed[i], false);
    }
}

void ResourceManager::Clear() {
    Tables& tables = Loaded();
    tables.records.Clear();
    tables.objects.Clear();
    for (int32_t i = 0; i < tables.cacheClearers.Count(); ++i) {
        tables.cacheClearers[i]();
    }
    // The tried documents go last: until then, a cache clearer that asks for one of them cannot
    // cause it to be read into the emptied table.
    tables.documents.Clear();
}

void ResourceManager::AddCacheClearer(CacheClearer clearer) {
    Loaded().cacheClearers.Append(clearer);
}

// Works on nodes loaded from now on; those in the table keep the matrices they were entered with.
void ResourceManager::SetCentring(CentringFunction function) {
    Loaded().centring = function;
}

void ResourceManager::SetItemNamer(ItemNamer namer) {
    Loaded().itemNamer = namer;
}

namespace {

// The class registry loads class icons through the manager.
const bool kIconLoaderSet = (Class::SetIconLoader(&ResourceManager::CreateIcon), true);

}  // namespace

bool ResourceManager::UnloadModule(Module*) {
    return true;
}

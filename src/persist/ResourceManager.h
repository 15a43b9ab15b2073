#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "persist/Resource.h"

class Class;
class Module;
class Object;
struct Matrix;

// Turns resource names into objects. A name is a file (document) name,
// optionally followed by '#' and the name of an item in it ("Effects#Sparkle").
// Every object file is read at most once: its root object, or each item of a
// library in it, is kept in the loaded table under its resource name, and
// callers get that shared object or a fresh copy of it. Every object read
// carries a History naming the file it came from, so that the writers can
// write its copies as copies of it. A name that cannot be served a second
// time is answered with a copy of the placeholder "Icons#Unknown".
//
// Results are counted: a shared object stays in the table as well, a copy is
// the caller's alone.
namespace ResourceManager {

// Copy flags of CreateNode: 4 hands out the shared object itself.
constexpr int32_t kShared = 4;

// Reads the record's document unless it was tried before, and enters its
// objects in the loaded table. A document tried already gives the
// placeholder (none when quiet).
Ref<Object> Load(Resource& record, bool quiet);
// The object of the name in the kind "Objects": the loaded one, or with the
// class flag a new instance of a class of that name, or one loaded now; then
// shared for mode kShared, else a copy made with the mode as copy flags.
Ref<Object> CreateNode(const String& name, int32_t mode, bool quiet, bool classStep);
// The same for a record of any kind and module, not quiet.
Ref<Object> CreateNodeFromResource(Resource& record, int32_t mode);
// Always a copy (flags 0).
Ref<Object> CreateNodeNamed(const String& name, bool quiet);
// The object absorbs a copy of the named one.
void AttachNode(const String& name, Object* object);
// Fills an empty reference with the icon of the class, or of its nearest
// ancestor that has one ("Icons#" and the class name); true when it holds a
// node.
bool CreateIcon(Class* record, Ref<Object>& node);
// Loads the record's document when needed, then appends every loaded object
// of the class (any without one) whose name begins with the record's name.
void CreateNodeOfClass(Array<Ref<Object>>& objects, const Class* base, Resource& record);
// Enters the object under the record's name, after the document's name and
// '#' when the document is named otherwise.
void AddResource(const Resource& record, Object* object, const String& document);
// Enters the object under the record's name in place of every object the
// table held under that name and kind.
void Replace(const Resource& record, Object* object);
// Takes every entry of the object out of the loaded table.
void Forget(const Object* object);
// Every loaded object of the class (all without one), in table order.
void FindLoaded(Array<Ref<Object>>& objects, const Class* base);
// The creatable classes derived from the base whose names match the
// pattern, then the names of the loaded objects of the class.
void ListNames(Array<String>& names, const Class* base, const char* pattern);
// Loads every object file not loaded yet, once per run.
void LoadAll();
// Forgets every loaded object and every tried document, and clears the
// caches the layers above keep (fonts are forgotten; textures unload but
// stay cached).
void Clear();
// A cache a higher layer keeps of resources (the renderer's textures and
// fonts), cleared with the loaded objects; each clearer is added once, when
// its layer starts.
using CacheClearer = void (*)();
void AddCacheClearer(CacheClearer clearer);
// A module goes away: what was loaded from it stays cached, so nothing
// changes here; true.
bool UnloadModule(Module* module);

// How the current game centres a node it loads from a library (its local
// matrix); none until a game installs it.
using CentringFunction = void (*)(Matrix& local);
void SetCentring(CentringFunction function);
// The name under which a library item is entered, for every item (event
// handlers go by their event, which the runtime knows); without one, each
// item's own name.
using ItemNamer = String (*)(Object* item);
void SetItemNamer(ItemNamer namer);

}  // namespace ResourceManager

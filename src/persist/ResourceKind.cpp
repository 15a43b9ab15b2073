/*
 * Keeps the process-wide list of resource kinds and gives each kind its position there as its
 * index. The static kinds are constructed outside the list with index 0; Register adds them behind
 * the default kind, and the destructor takes a listed kind out again. Count and At only read the
 * list as it stands.
 */
#include "persist/ResourceKind.h"

namespace {

// Made on first use and never destroyed, so that kinds destroyed at exit can
// still leave it.
Array<ResourceKind*>& Kinds() {
    static Array<ResourceKind*>* kinds = new Array<ResourceKind*>;
    return *kinds;
}

}  // namespace

ResourceKind ResourceKind::Default("");
ResourceKind ResourceKind::Objects("Objects");
ResourceKind ResourceKind::Fonts("Fonts");
ResourceKind ResourceKind::Textures("Textures");
ResourceKind ResourceKind::Shaders("Shaders");
ResourceKind ResourceKind::Scripts("Scripts");
ResourceKind ResourceKind::Sounds("Sounds");
ResourceKind ResourceKind::Screenshots("Screenshots");
ResourceKind ResourceKind::Maps("Maps");
ResourceKind ResourceKind::Games("Games");

ResourceKind::ResourceKind(const char* folderName) : name(String::Copy(folderName)) {}

ResourceKind::~ResourceKind() {
    Array<ResourceKind*>& kinds = Kinds();
    // A kind that was never registered, or that shares another entry's index, is not in the list.
    const int32_t place = kinds.Find(this);
    if (place < 0) {
        return;
    }
    const int32_t last = kinds.Count() - 1;
    if (place != last) {
        kinds[place] = kinds[last];
    }
    kinds.SetCount(last);
    if (last == 0) {
        kinds.Clear();
    }
}

void ResourceKind::Register(ResourceKind* kind) {
    if (!kind) {
        return;
    }
    Array<ResourceKind*>& kinds = Kinds();
    // The default kind has to go in first, whichever kind is registered first, because index 0 is
    // what IsDefault tests.
    if (kinds.IsEmpty()) {
        kinds.Append(&Default);
    }
    if (kind == &Default) {
        return;
    }
    if (!kind->name.EndsWith(String::Wrap("/"))) {
        kind->name.AppendChar('/');
    }
    // A kind registered a second time meets its own name here and gets the place it holds now.
    for (int32_t i = kinds.Count() - 1; i >= 0; --i) {
        if (kinds[i]->name.Equals(kind->name)) {
            kind->index = i;
            return;
        }
    }
    kind->index = kinds.Count();
    kinds.Append(kind);
}

int32_t ResourceKind::Count() {
    return Kinds().Count();
}

ResourceKind* ResourceKind::At(int32_t index) {
    const Array<ResourceKind*>& kinds = Kinds();
    return index >= 0 && index < kinds.Count() ? kinds[index] : nullptr;
}

// The game's characters: found among the loaded resources, and the one a
// hole asks for made current where the last one stood.
#include "game/Tumblequince.h"

#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/History.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"
#include "persist/ResourceManager.h"

namespace {

// The name a loaded node was entered under: its library's, with "#" and the
// item's when that differs; the item's own for a node of no library.
String ResourceNameOf(const Object* node) {
    const History* history = node->GetHistory();
    const String itemName = history && history->object ? history->object->GetName() : node->GetName();
    if (!history || history->document.IsEmpty()) {
        return itemName;
    }
    if (itemName.IsEmpty() || itemName.EqualsNoCase(history->document)) {
        return history->document;
    }
    return history->document + "#" + itemName;
}

}  // namespace

void Tumblequince::FindCharacters() {
    // Read at most once: a library tried already answers nothing, quietly.
    Resource library(&ResourceKind::Objects, Resource::kRead, String::Wrap("Quince"));
    ResourceManager::Load(library, true);
    Array<Ref<Object>> loaded;
    ResourceManager::FindLoaded(loaded, Node::StaticClass());
    RetireCharacters();
    for (int32_t i = loaded.Count() - 1; i >= 0; --i) {
        Node* node = static_cast<Node*>(loaded[i].Get());
        // Case counts, and the word may stand anywhere in the name.
        if (ResourceNameOf(node).Find("Quince") >= 0) {
            characters.Append(Ref<WobbleTot>(new WobbleTot(this, node)));
        }
    }
    if (characters.IsEmpty()) {
        characters.Append(Ref<WobbleTot>(new WobbleTot(this, nullptr)));
    }
    character = characters[0];
    tee = new Tee(this);
}

void Tumblequince::RetireCharacters() {
    for (const Ref<WobbleTot>& tot : characters) {
        if (tot) {
            tot->Retire();
        }
    }
    characters.SetCount(0);
}

int32_t Tumblequince::SetCharacter(const String& characterName) {
    if (characters.IsEmpty()) {
        return -1;
    }
    // The first character is the fallback, so a name matching only it
    // selects it too.
    int32_t chosen = 0;
    if (!characterName.IsEmpty()) {
        for (int32_t i = characters.Count() - 1; i >= 1; --i) {
            if (characters[i] && characters[i]->GetName().EqualsNoCase(characterName)) {
                chosen = i;
                break;
            }
        }
    }
    const Ref<WobbleTot> next = characters[chosen];
    if (next == character || !next) {
        return chosen;
    }
    // Without a current character the chosen one starts where it stands.
    if (const Ref<WobbleTot> former = character) {
        next->SetParent(former->GetParent(), ParentMode::kKeepLocal, nullptr);
        next->world.matrix = former->world.matrix;
        if (former->world.inverse.m[15] != 0.0f) {
            next->world.inverse = former->world.inverse;
        } else {
            next->world.inverse.m[15] = 0.0f;
        }
        // The local placement follows from the world one.
        next->local.m[15] = 0.0f;
        next->TransformChanged(next, 1);
        former->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
    character = next;
    return chosen;
}

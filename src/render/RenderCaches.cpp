/*
 * Answers texture and font requests from two arrays, making and storing an object when the search
 * finds none. Both arrays and the font maker sit in one structure behind Loaded, which other
 * static initialisers can call at any time. Textures are found by a shortened name, fonts by full
 * name and size. A clearer registered at start-up lets the resource manager empty the font cache
 * and unload the textures.
 */
#include "render/RenderCaches.h"

#include "core/Array.h"
#include "object/Class.h"
#include "persist/ResourceManager.h"
#include "render/Font.h"
#include "render/Texture.h"

namespace {

struct Caches {
    // A texture entry may be empty; a new texture takes the first empty one.
    Array<Ref<Texture>> textures;
    Array<Ref<Font>> fonts;
    ResourceManager::FontMaker fontMaker = nullptr;
};

// Made on first use and kept for the whole run, like the loaded table.
Caches& Loaded() {
    static Caches* caches = new Caches;
    return *caches;
}

// Fonts are forgotten; textures unload but stay cached.
void ClearCaches() {
    Loaded().fonts.Clear();
    ResourceManager::UnloadTextures();
}

// The comma expression runs the registration during static initialisation; true just gives the
// constant a value.
const bool kClearerAdded = (ResourceManager::AddCacheClearer(&ClearCaches), true);

}  // namespace

Ref<Texture> ResourceManager::GetTexture(const String& name) {
    if (name.IsEmpty()) {
        return nullptr;
    }
    // Names that differ after the first '-' or '.' share a texture: "wall-left.png" and "wall.tga"
    // both stop at 4 and give "wall".
    int32_t end = 0;
    while (end < name.Length() && name.Text()[end] != '-' && name.Text()[end] != '.') {
        ++end;
    }
    const String key = name.SubString(0, end);
    Caches& tables = Loaded();
    int32_t empty = -1;
    // Walking down leaves the lowest free slot in empty: with 1 and 3 free it ends as 1.
    for (int32_t i = tables.textures.Count() - 1; i >= 0; --i) {
        Texture* texture = tables.textures[i];
        if (!texture) {
            empty = i;
        } else if (texture->GetName().Equals(key)) {
            return texture;
        }
    }
    const Ref<Object> made = Class::CreateByName(String::Wrap("FileTexture"));
    if (!made || !made->IsA(Texture::StaticClass())) {
        return nullptr;
    }
    Texture* texture = static_cast<Texture*>(made.Get());
    if (FileTexture* file = ObjectCast<FileTexture>(texture)) {
        file->SetFileName(key);
    } else {
        texture->name = key;
    }
    if (empty >= 0) {
        tables.textures[empty] = texture;
    } else {
        tables.textures.Append(texture);
    }
    return texture;
}

Ref<Font> ResourceManager::GetFont(const String& name, int32_t size, int32_t flags) {
    Caches& tables = Loaded();
    for (int32_t i = tables.fonts.Count() - 1; i >= 0; --i) {
        Font* font = tables.fonts[i];
        // The flags play no part in the match; they reach the maker alone.
        if (font && font->GetName().Equals(name) && (size == 0 || font->size == size)) {
            return font;
        }
    }
    Ref<Font> font = tables.fontMaker ? tables.fontMaker(name, size, flags) : nullptr;
    // A failed make is not cached, so the next request asks the maker again.
    if (font) {
        tables.fonts.Append(font);
    }
    return font;
}

void ResourceManager::UnloadTextures() {
    Caches& tables = Loaded();
    for (int32_t i = tables.textures.Count() - 1; i >= 0; --i) {
        if (tables.textures[i]) {
            tables.textures[i]->Unload();
        }
    }
}

void ResourceManager::SetFontMaker(FontMaker maker) {
    Loaded().fontMaker = maker;
}

void ResourceManager::ForgetTextures() {
    UnloadTextures();
    Loaded().textures.Clear();
}

#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/String.h"

class Font;
class Texture;

// The renderer's caches of textures and fonts, kept beside the resource
// manager's loaded objects and cleared with them (ResourceManager::Clear).
namespace ResourceManager {

// The texture of the name, made once per name up to its first '-' or '.'
// (an object of the class registered as "FileTexture"); none when no such
// class can be made.
Ref<Texture> GetTexture(const String& name);
// The newest cached font of the name and size (any size for 0), else one
// the font maker makes, which is cached; none without a maker.
Ref<Font> GetFont(const String& name, int32_t size, int32_t flags);
// Every cached texture lets go of its back end's data; they stay cached.
void UnloadTextures();
// Drops every cached texture as well: a test's textures go with the test.
void ForgetTextures();
// How fonts are made (the System's); none until it is installed.
using FontMaker = Ref<Font> (*)(const String& name, int32_t size, int32_t flags);
void SetFontMaker(FontMaker maker);

}  // namespace ResourceManager

#pragma once

#include <cstdio>

#include "core/String.h"

class FileTexture;
class Texture;

// Decodes PNG files into a texture's own pixel memory, made through
// FileTexture::CreateImage: rows top first, red, green, blue (and alpha), 8
// bits a channel. Only 8-bit RGB and RGB-with-alpha images are taken;
// palette, grey and 16-bit images are refused. Fully opaque images get the
// texture's opaque flag; in images with alpha a pixel of alpha 0 becomes all
// zeros. Needs no GL context.
namespace PngImage {

// True when the path ends in ".png" (any case; a path with no extension
// counts when the whole path reads "png") and the file decodes into the
// texture. False for anything else, leaving a texture that was sized
// without pixels.
bool Load(const String& path, Texture* texture);

// Decodes an open file from its start; the path is for messages.
bool Decode(FILE* file, const String& path, FileTexture* texture);

}  // namespace PngImage

#pragma once

#include <string>

#include "core/ByteBuffer.h"
#include "core/Ref.h"

class Object;
class StreamTranslator;

// What the object file benchmarks share: a tree written to memory, and a
// file's bytes in a buffer of their own, as a file is read into memory (with
// room for the 0 byte the text reader puts after them).
std::string WriteObjectFile(StreamTranslator* stream, Object* root);
Ref<ByteBuffer> FileInBuffer(const std::string& bytes);

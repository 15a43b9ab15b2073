#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

// A flag word written as the names of its set bits joined by "|"; the name
// at index i of the list names bit i, and "*" stands for every flag (-1).

// -1 gives "*"; 0 and other negative words give the empty String.
String FlagsToString(const Array<String>& names, int32_t flags);
// Words are separated by blanks and "|"; a word not yet in the list is
// appended to it (bits from 32 up give no flag).
int32_t StringToFlags(Array<String>& names, const String& text);

// A channel mask written as the names of its set bits, in bit order, joined
// by ","; the name at index i of the list names bit i. Bits past the list are
// left out, and a mask with bit 31 set (negative as a word) gives the empty
// String.
String MaskToNames(uint32_t mask, const char* const* names, int32_t count);
// The bits of the listed names found in a text of names separated by "," or
// " "; names not in the list add nothing.
uint32_t NamesToMask(const String& text, int32_t count, const char* const* names);

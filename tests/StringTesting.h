#pragma once

#include <string>

#include "core/String.h"

// An engine string as a standard one, for comparing and printing.
inline std::string Text(const String& text) {
    return text.IsEmpty() ? std::string() : std::string(text.Text(), static_cast<size_t>(text.Length()));
}

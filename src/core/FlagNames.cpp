#include "core/FlagNames.h"

namespace {

const String all = String::Wrap("*");

}  // namespace

String FlagsToString(const Array<String>& names, int32_t flags) {
    if (flags == -1) {
        return all;
    }
    String text;
    if (flags <= 0) {
        return text;
    }
    for (int32_t i = 0; i < 31 && (int32_t{1} << i) <= flags; ++i) {
        // A bit without a name is skipped rather than read past the list.
        if (!(flags & (int32_t{1} << i)) || i >= names.Count()) {
            continue;
        }
        if (!text.IsEmpty()) {
            text += '|';
        }
        text += names[i];
    }
    return text;
}

int32_t StringToFlags(Array<String>& names, const String& text) {
    if (text.Equals(all) || text.EqualsText("*")) {
        return -1;
    }
    int32_t flags = 0;
    const char* chars = text.Text();
    const int32_t length = text.Length();
    int32_t i = 0;
    while (i < length) {
        if (chars[i] == ' ' || chars[i] == '\t' || chars[i] == '|') {
            ++i;
            continue;
        }
        const int32_t start = i;
        while (i < length && chars[i] != ' ' && chars[i] != '\t' && chars[i] != '|') {
            ++i;
        }
        const String word = String::Copy(chars + start, i - start);
        int32_t index = -1;
        for (int32_t n = names.Count() - 1; n >= 0; --n) {
            if (names[n].EqualsNoCase(word)) {
                index = n;
                break;
            }
        }
        if (index < 0) {
            index = names.Append(word);
        }
        if (index < 32) {
            flags |= static_cast<int32_t>(1u << index);
        }
    }
    return flags;
}

String MaskToNames(uint32_t mask, const char* const* names, int32_t count) {
    String text;
    // Read as a signed word, a mask of 0 or less names nothing: -1 is not
    // "every channel" here.
    if (static_cast<int32_t>(mask) <= 0) {
        return text;
    }
    for (int32_t i = 0; i < count && i < 32; ++i) {
        if (!(mask & (1u << i))) {
            continue;
        }
        if (!text.IsEmpty()) {
            text += ',';
        }
        text += names[i];
    }
    return text;
}

uint32_t NamesToMask(const String& text, int32_t count, const char* const* names) {
    uint32_t mask = 0;
    const char* chars = text.Text();
    const int32_t length = text.Length();
    int32_t i = 0;
    while (i < length) {
        if (chars[i] == ',' || chars[i] == ' ') {
            ++i;
            continue;
        }
        const int32_t start = i;
        while (i < length && chars[i] != ',' && chars[i] != ' ') {
            ++i;
        }
        const String word = String::Copy(chars + start, i - start);
        for (int32_t n = 0; n < count && n < 32; ++n) {
            if (word.EqualsTextNoCase(names[n])) {
                mask |= 1u << n;
                break;
            }
        }
    }
    return mask;
}

#include "persist/XMLSections.h"

#include <cstring>

namespace {

constexpr char kCommentOpening[] = "<!--";
constexpr char kSectionOpening[] = "<![CDATA[";

// Whether the text at the character begins with the opening, which holds
// no 0 byte: the comparison stops at the text's end or its 0 byte.
bool Opens(const char* at, const char* end, const char* opening) {
    for (; *opening; ++at, ++opening) {
        if (at >= end || *at != *opening) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* XMLSections::Past(const char* at) {
    if (at + 1 >= end || at[0] != '<' || at[1] != '!') {
        return nullptr;
    }
    if (Opens(at, end, kCommentOpening)) {
        return Closed(at + sizeof(kCommentOpening) - 1, "-->", commentUnclosedFrom);
    }
    if (Opens(at, end, kSectionOpening)) {
        return Closed(at + sizeof(kSectionOpening) - 1, "]]>", sectionUnclosedFrom);
    }
    return nullptr;
}

const char* XMLSections::Closed(const char* from, const char* closing, const char*& unclosedFrom) {
    if (unclosedFrom && from >= unclosedFrom) {
        return nullptr;
    }
    const size_t length = std::strlen(closing);
    for (const char* at = from; at < end && *at; ++at) {
        if (*at == closing[0] && static_cast<size_t>(end - at) >= length && std::memcmp(at, closing, length) == 0) {
            return at + length;
        }
    }
    unclosedFrom = from;
    return nullptr;
}

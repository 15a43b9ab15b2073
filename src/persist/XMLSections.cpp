/*
 * Finds where a comment or CDATA section in XML text ends, and wraps text into such sections. Past
 * recognises the opening and leaves the search to Closed, which remembers for each kind where a
 * search failed. Those marks are not reset here, so an object fits one unchanging text.
 */
#include "persist/XMLSections.h"

#include <cstring>

namespace {

constexpr char kCommentOpening[] = "<!--";
constexpr char kCommentClosing[] = "-->";
constexpr char kSectionOpening[] = "<![CDATA[";
constexpr char kSectionClosing[] = "]]>";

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
        // The search starts after the whole opening, so its own dashes cannot count towards the
        // closing.
        return Closed(at + sizeof(kCommentOpening) - 1, kCommentClosing, commentUnclosedFrom);
    }
    if (Opens(at, end, kSectionOpening)) {
        return Closed(at + sizeof(kSectionOpening) - 1, kSectionClosing, sectionUnclosedFrom);
    }
    return nullptr;
}

const char* XMLSections::HeldFrom(const char* at) {
    return at + sizeof(kSectionOpening) - 1;
}

const char* XMLSections::HeldUpTo(const char* past) {
    return past - (sizeof(kSectionClosing) - 1);
}

std::string XMLSections::AsSections(const char* text, size_t length) {
    std::string sections = kSectionOpening;
    const size_t closing = sizeof(kSectionClosing) - 1;
    for (size_t i = 0; i < length; ++i) {
        // "]]" closes one section and ">" opens the next.
        if (length - i >= closing && std::memcmp(text + i, kSectionClosing, closing) == 0) {
            sections.append("]]");
            sections.append(kSectionClosing);
            sections.append(kSectionOpening);
            // With "a]]>b" the match is at 1: this makes i 2, the loop's step 3, and the ">" is
            // copied into the new section.
            i += closing - 2;
            continue;
        }
        sections += text[i];
    }
    sections.append(kSectionClosing);
    return sections;
}

const char* XMLSections::Closed(const char* from, const char* closing, const char*& unclosedFrom) {
    // A failed search covered everything from its start, so a later start must fail too; an
    // earlier one still searches.
    if (unclosedFrom && from >= unclosedFrom) {
        return nullptr;
    }
    const size_t length = std::strlen(closing);
    for (const char* at = from; at < end && *at; ++at) {
        // The length test keeps memcmp from reading past end.
        if (*at == closing[0] && static_cast<size_t>(end - at) >= length && std::memcmp(at, closing, length) == 0) {
            return at + length;
        }
    }
    unclosedFrom = from;
    return nullptr;
}

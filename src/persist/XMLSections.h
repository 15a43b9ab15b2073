#pragma once

#include <cstddef>
#include <string>

// Comments ("<!--" to "-->") and CDATA sections ("<![CDATA[" to "]]>") in
// object file text. A hand edit brings them, and a tag written inside one is
// no tag: every scan of the text, the reader's and the checks before it,
// passes one whole as the text it is; inside a value a comment is left out
// and a CDATA section gives the text it holds, which is how the writer keeps
// a text the plain form cannot hold. One that never ends is none: its "<" is
// text that opens no tag, as a "<" before any other character is.
class XMLSections {
public:
    // Over the text up to the end, or up to a 0 byte before it, which ends
    // the text for the scanner.
    explicit XMLSections(const char* end) : end(end) {}

    // Just past the comment or section that begins at the character; null
    // when none begins there or it never ends.
    const char* Past(const char* at);

    // Of the comment or CDATA section from the character up to just past it
    // (as Past gives it): whether it is a comment, which a value leaves out,
    // and where the text a CDATA section holds begins and ends, which a
    // value takes.
    static bool IsComment(const char* at) { return at[2] == '-'; }
    static const char* HeldFrom(const char* at);
    static const char* HeldUpTo(const char* past);
    // The text as CDATA sections, which a value takes back as the text
    // itself: one, or one more for each closing the text holds, split
    // inside it.
    static std::string AsSections(const char* text, size_t length);

private:
    // Just past the first closing from the character on; null when none
    // follows. A closing looked for in vain is not looked for again from
    // there on, so that a text of many openings that never end is still
    // passed in one pass.
    const char* Closed(const char* from, const char* closing, const char*& unclosedFrom);

    const char* end;
    const char* commentUnclosedFrom = nullptr;
    const char* sectionUnclosedFrom = nullptr;
};

/*
 * Measures text from a font's advances, wraps it to a box and queues it for drawing. Draw only
 * registers the object with the renderer under its font; DrawText puts out the characters when it
 * is handed that same font. A text box wraps once, in SetText, and later draws reuse the stored
 * layout and size, so changing its font afterwards does not wrap it again.
 */
#include "ui/Label.h"

#include <algorithm>

#include "core/Colour.h"
#include "core/ScreenSize.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "render/Font.h"
#include "render/RenderCaches.h"
#include "ui/WidgetRenderer.h"

namespace {

PropertyInfo* fontInfo = nullptr;
PropertyInfo* colourInfo = nullptr;

// Kerning rows are indexed by the character before; this one stands for the
// start of a line.
constexpr char kLineStart = static_cast<char>(Font::kFirst + 94);
// Lines of a laid-out text lie this many line heights apart.
constexpr float kLineSpacing = 1.15f;

bool IsBreak(char c) {
    return c == ' ' || c == Font::kNewLine || c == '\n' || c == '\r';
}

}  // namespace

Label::Label(const Label& other) : Widget(other), text(other.text), font(other.font), colour(other.colour) {}

Class* Label::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Label", sizeof(Label), Widget::StaticClass(), &CreateInstanceOf<Label>,
                        &CopyInstanceOf<Label>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        constexpr uint32_t accessor = PropertyFlag::kGetter | PropertyFlag::kSetter;
        new PropertyInfo("Text", T::kString, 0, MemberOffset(&Label::text), &record);
        // Font and Colour have no member offset because their stored forms, a pointer and a packed
        // ARGB word, differ from the property types. SetProperty and GetProperty convert them,
        // while Text is reached directly at its offset.
        fontInfo = new PropertyInfo("Font", T::kString, accessor, 0, &record);
        colourInfo = new PropertyInfo("Colour", T::kColour, accessor, 0, &record);
    }
    return &record;
}

void Label::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(fontInfo)) {
        const String& name = *static_cast<const String*>(value);
        font = name.IsEmpty() ? nullptr : ResourceManager::GetFont(name, 0, 0).Get();
        return;
    }
    if (handle.Is(colourInfo)) {
        colour = ColourToArgb(*static_cast<const Colour*>(value));
        return;
    }
    Widget::SetProperty(handle, value);
}

intptr_t Label::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(fontInfo)) {
        // The word holds the address of the caller's string, which stays as it was when the label
        // has no font.
        if (font) {
            *reinterpret_cast<String*>(*word) = font->GetName();
        }
        return *word;
    }
    if (handle.Is(colourInfo)) {
        *reinterpret_cast<Colour*>(*word) = ColourFromArgb(colour);
        return *word;
    }
    return Widget::GetProperty(handle, word);
}

int32_t Label::TextWidth(const Font& font, const char* text, int32_t length) {
    int32_t width = 0;
    // With advances 10 and 9 and kernings 0 and -1, "AB" measures 10 + 0 + 9 - 1 = 18; the first
    // kerning is taken against the line-start row.
    char before = kLineStart;
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!Font::IsPrintable(c)) {
            continue;
        }
        width += font.Advance(c) + font.Kerning(c, before);
        before = c;
    }
    return width;
}

int32_t Label::Width() const {
    if (!font || text.IsEmpty()) {
        return 0;
    }
    return TextWidth(*font, text.Text(), text.Length());
}

int32_t Label::Height() const {
    return font ? font->lineHeight : 0;
}

void Label::GetExtents(int32_t min[2], int32_t max[2]) const {
    const int32_t w = Width();
    const int32_t h = Height();
    // Halving by shift drops the odd pixel: a width of 7 gives -3 to 3.
    min[0] = -(w >> 1);
    min[1] = -(h >> 1);
    max[0] = w >> 1;
    max[1] = h >> 1;
}

void Label::Draw(WidgetRenderer* renderer) {
    if (font && renderer) {
        renderer->QueueText(font, this);
    }
}

void Label::DrawText(Font* drawn) {
    if (!drawn || drawn != font) {
        return;
    }
    const int32_t x = position[0] - (Width() >> 1);
    const int32_t y = position[1] - (font->lineHeight >> 1);
    font->QueueText(text.Text(), x, y, DrawnColour(colour));
}

void TextBox::GetExtents(int32_t min[2], int32_t max[2]) const {
    min[0] = -(boxWidth >> 1);
    min[1] = -(boxHeight >> 1);
    max[0] = boxWidth >> 1;
    max[1] = boxHeight >> 1;
}

void TextBox::Draw(WidgetRenderer* renderer) {
    if (font && renderer) {
        renderer->QueueText(font, this);
    }
}

void TextBox::DrawText(Font* drawn) {
    if (!drawn || drawn != font) {
        return;
    }
    // Offset by half the text's size, not the box's, so a short text still sits centred on the
    // position.
    font->QueueText(LaidOutText(), position[0] - (textWidth >> 1), position[1] - (textHeight >> 1),
                    DrawnColour(colour));
}

void TextBox::SetText(const String& given, const int32_t size[2]) {
    const int32_t n = given.Length();
    text.SetCount(0);
    for (int32_t i = 0; i < n; ++i) {
        text.Append(given.Text()[i]);
    }
    // Wrap stops at this NUL. It is stored for an empty text too, so LaidOutText then returns an
    // empty string and not null.
    text.Append('\0');
    boxWidth = size[0];
    boxHeight = size[1];
    Wrap(text.Data(), boxWidth, textWidth, textHeight);
}

void TextBox::SetTextFraction(const String& given, const float size[2]) {
    const int32_t pixels[2] = {
        static_cast<int32_t>(size[0] * static_cast<float>(ScreenSize.width)),
        static_cast<int32_t>(size[1] * static_cast<float>(ScreenSize.height)),
    };
    SetText(given, pixels);
}

// Scans forward adding up advances, without kerning, and remembers the latest break. When the line
// reaches the limit, that break becomes the line end and scanning resumes just after it. With a
// limit of 50 and advances of 10, "ab cd ef" becomes three lines, because "ab cd" is exactly 50
// wide.
void TextBox::Wrap(char* laid, int32_t limit, int32_t& width, int32_t& height) const {
    const int32_t h = font ? font->lineHeight : 0;
    const int32_t space = font ? font->Advance(' ') : 0;
    // Rounded to the nearest pixel: a line height of 20 gives a step of 23, so three lines are 20
    // + 23 + 23 = 66 high.
    const int32_t step = static_cast<int32_t>(0.5f + static_cast<float>(h) * kLineSpacing);
    int32_t widest = 0;
    height = h;
    int32_t w = 0;
    // No break yet on the current line while lastBreak lies before its start.
    int32_t lineStart = 0;
    int32_t lastBreak = -1;
    int32_t widthAtBreak = 0;
    for (int32_t i = 0; laid && laid[i];) {
        char c = laid[i];
        if (c == Font::kNewLine) {
            c = laid[i] = ' ';
        }
        if (IsBreak(c)) {
            // Taken before the space is added, so the break that ends a line does not count toward
            // the widest line.
            widthAtBreak = w;
            lastBreak = i;
            w += space;
        } else if (font) {
            w += font->Advance(c);
        }
        const bool full = w >= limit;
        if (!full && c != '\n') {
            ++i;
            continue;
        }
        if (full && lastBreak < lineStart) {
            // A word wider than the box: it overflows until its next break.
            ++i;
            continue;
        }
        if (c != '\n') {
            laid[lastBreak] = Font::kNewLine;
        }
        widest = std::max(widest, widthAtBreak);
        height += step;
        w = 0;
        // Characters after the break were measured as part of the old line and are measured again
        // here. Moving lineStart past the break keeps it from being used twice.
        i = lineStart = lastBreak + 1;
    }
    // The last line ends at the NUL without passing through the break handling, so its width is
    // compared here.
    width = std::max(widest, w);
}

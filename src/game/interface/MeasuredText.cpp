/*
 * Answers a repeated request from the last result, comparing the font pointer and line height
 * before the text, which costs more.
 */
#include "game/interface/MeasuredText.h"

#include "ui/Label.h"

int32_t MeasuredText::Measure(Font* measuring, const String& shown) {
    const int32_t line = measuring ? measuring->lineHeight : 0;
    if (measuring == font.Get() && line == lineHeight && shown.Equals(text)) {
        return width;
    }
    text = shown;
    font = measuring;
    lineHeight = line;
    width = measuring ? Label::TextWidth(*measuring, shown.Text(), shown.Length()) : 0;
    return width;
}

#include "RenderTesting.h"

#include <cstdio>

#include "object/Class.h"
#include "object/ClassOrder.h"

std::vector<std::string>& DrawLog() {
    // Built on the first call, so the log is usable whenever it is first asked for.
    static std::vector<std::string> log;
    return log;
}

RecordingPainter::RecordingPainter() : previous(ScreenPainter::Current()) {
    ScreenPainter::SetCurrent(this);
}

// Puts back the painter found at construction, so nested painters must be destroyed in reverse
// order.
RecordingPainter::~RecordingPainter() {
    ScreenPainter::SetCurrent(previous);
}

void RecordingPainter::FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                        const uint32_t colours[4]) {
    char text[128];
    std::snprintf(text, sizeof(text), "gradient %d %d %d %d %08X %08X %08X %08X", x, y, width, height,
                  colours[0], colours[1], colours[2], colours[3]);
    DrawLog().push_back(text);
}

void RecordingPainter::DrawImage(Texture*, const float screen[4], const float source[4], uint32_t colour) {
    // Eight %g values of at most 13 characters, with the spaces, word and colour, fit in 128.
    char text[128];
    std::snprintf(text, sizeof(text), "image %g %g %g %g %g %g %g %g %08X", screen[0], screen[1], screen[2],
                  screen[3], source[0], source[1], source[2], source[3], colour);
    DrawLog().push_back(text);
}

Class* RecordingTarget::StaticClass() {
    ClassOrder::Ensure();
    // Registered under its base class's name, with that base as parent and with create and copy
    // functions.
    static Class record("RenderTarget", sizeof(RecordingTarget), RenderTarget::StaticClass(),
                        &CreateInstanceOf<RecordingTarget>, &CopyInstanceOf<RecordingTarget>);
    record.BeginRegistration();
    return &record;
}

void RecordingTarget::Bind() {
    DrawLog().push_back("bind " + std::string(GetName().Text()));
}

void RecordingTarget::Clear(const Colour& colour, int32_t clearFlags) {
    char text[128];
    std::snprintf(text, sizeof(text), "clear %s %d %g %g %g %g", GetName().Text(), clearFlags, colour.r, colour.g,
                  colour.b, colour.a);
    DrawLog().push_back(text);
}

RecordingMaterial::RecordingMaterial(const char* label_, uint32_t flags) : label(label_) {
    renderFlags = flags;
}

Class* RecordingMaterial::StaticClass() {
    ClassOrder::Ensure();
    // Null stands where RecordingTarget passes create and copy functions, as this constructor
    // needs a label and flags.
    static Class record("RecordingMaterial", sizeof(RecordingMaterial), Material::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

// Writes one line per call, such as "A 2: 0 2" for parts 0 and 2. Previous gains one entry per
// call, while groups, xs and ys gain one per item; an item without a group adds null.
void RecordingMaterial::Draw(Renderer&, RenderItem* items, int32_t count, Shader* previousShader) {
    std::string line = label + " " + std::to_string(count) + ":";
    for (int32_t i = 0; i < count; ++i) {
        line += " " + std::to_string(items[i].part);
        groups.push_back(items[i].group ? items[i].group->key : nullptr);
        xs.push_back(items[i].matrix->m[12]);
        ys.push_back(items[i].matrix->m[13]);
    }
    previous.push_back(previousShader);
    DrawLog().push_back(line);
}

TestShape::TestShape(uint32_t componentFlags) : Shape(0) {
    flags = componentFlags;
}

namespace {

// Holds the getters' addresses, not their results, so building this table creates no class record.
const ClassGetter kClasses[] = {
    &RecordingTarget::StaticClass,
    &RecordingMaterial::StaticClass,
};

const ClassList kList(ClassGroup::kTests, kClasses);

}  // namespace

/*
 * Runs frames without a window: time moves by the steps given to Frame, and drawing turns into
 * records that can be looked up afterwards. MainLoop spends the frames set by QueueFrames; a frame
 * clears the records of the one before, polls the devices and ticks the current game once enough
 * time has gathered, then draws. Drawing methods open a record with Record and fill it through the
 * Add helpers, which drop what does not fit. Resource requests go on to the file services given at
 * construction, and text arrives from a font that records into its System.
 */
#include "runtime/HeadlessSystem.h"

#include <cstring>

#include "core/Console.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"
#include "runtime/Game.h"
#include "ui/InputDevice.h"

// Only the address may be kept here: HeadlessPlatform passes a member that is constructed after
// this base, so nothing can be called through it yet. Null is allowed and makes the resource
// methods do nothing or return false.
HeadlessSystem::HeadlessSystem(const String& runtimeDirectory, const String& logDirectory, ResourceServices* files_)
    : System(runtimeDirectory, logDirectory), files(files_) {
    mode.name = String::Wrap("Headless");
}

HeadlessSystem::~HeadlessSystem() = default;

// The count drops before the frame runs, so frames queued from inside a frame are run in full. An
// exit request ends the loop after the frame in progress; both are reset on the way out, so the
// next run needs a new QueueFrames.
void HeadlessSystem::MainLoop() {
    while (!exitRequested && framesLeft > 0) {
        --framesLeft;
        Frame(frameStep);
    }
    exitRequested = false;
    framesLeft = 0;
}

// Replaces what is left instead of adding to it: 5 then 2 gives two frames.
void HeadlessSystem::QueueFrames(int32_t count, int32_t elapsed) {
    framesLeft = count;
    frameStep = elapsed;
}

// The step is in milliseconds, and a negative one counts as 0. The game ticks only once more than
// 10 have gathered, while drawing happens on each call: three frames of 4 gather 4, 8 and 12, so
// the third ticks with 12. A single step of 10 is not enough.
void HeadlessSystem::Frame(int32_t elapsed) {
    ClearDrawCalls();
    microseconds += static_cast<uint64_t>(elapsed > 0 ? elapsed : 0) * 1000u;
    pending += elapsed > 0 ? elapsed : 0;
    if (pending > 10) {
        for (int32_t i = devices.Count() - 1; i >= 0; --i) {
            devices[i]->Poll();
        }
        // Cleared before the tick, so a Frame run from inside it does not count the same time
        // again.
        const int32_t step = pending;
        pending = 0;
        if (Game* game = CurrentGame()) {
            game->Tick(step);
        }
    }
    Draw(true);
}

bool HeadlessSystem::Draw(bool fireRender) {
    if (fireRender) {
        FireRender();
    }
    ++framesDrawn;
    return true;
}

// Covers calls since the last ClearDrawCalls, which Frame makes on entry. The pointer leads into
// the array of calls, so use it before anything more is recorded or cleared.
const HeadlessSystem::DrawCall* HeadlessSystem::LastCall(const char* operation) const {
    for (int32_t i = calls.Count() - 1; i >= 0; --i) {
        if (std::strcmp(calls[i].operation, operation) == 0) {
            return &calls[i];
        }
    }
    return nullptr;
}

// Starts from a zeroed record, so counts begin at 0 and text shorter than its room ends in a NUL.
// The reference points into the array; a further Record may move it, so callers fill one record
// before opening another.
HeadlessSystem::DrawCall& HeadlessSystem::Record(const char* operation, const void* subject) {
    DrawCall call = {};
    call.operation = operation;
    call.subject = subject;
    return calls[calls.Append(call)];
}

void HeadlessSystem::AddValue(DrawCall& call, int32_t value) {
    if (call.valueCount < 8) {
        call.values[call.valueCount++] = value;
    }
}

void HeadlessSystem::AddReal(DrawCall& call, float value) {
    if (call.realCount < 8) {
        call.reals[call.realCount++] = value;
    }
}

void HeadlessSystem::AddColour(DrawCall& call, uint32_t word, const ColourBytes& colour) {
    if (call.colourCount < 4) {
        call.words[call.colourCount] = word;
        call.colours[call.colourCount++] = colour;
    }
}

// Only the count and the first point are kept. With null or no points nothing goes into the reals,
// so in DrawLines the width lands in reals[0] instead of reals[3].
void HeadlessSystem::AddPoints(DrawCall& call, const Vector* points, int32_t count) {
    AddValue(call, count);
    if (points && count > 0) {
        AddReal(call, points[0].x);
        AddReal(call, points[0].y);
        AddReal(call, points[0].z);
    }
}

void HeadlessSystem::AddVertices(DrawCall& call, const ColouredVertex* vertices, int32_t count) {
    AddValue(call, count);
    if (vertices && count > 0) {
        const ColourBytes& c = vertices[0].colour;
        AddColour(call, ColourWord::Rgba(c.r, c.g, c.b, c.a), c);
    }
}

void HeadlessSystem::SetModuleFolders(Module* module) {
    if (files) {
        files->SetModuleFolders(module);
    }
}

void HeadlessSystem::ResetModule(Module* module) {
    if (files) {
        files->ResetModule(module);
    }
}

bool HeadlessSystem::ResolveResource(Resource& record, int32_t flag) {
    return files && files->ResolveResource(record, flag);
}

void HeadlessSystem::ListResources(Resource& request, Array<Resource>& list, bool unique) {
    if (files) {
        files->ListResources(request, list, unique);
    }
}

bool HeadlessSystem::CopyResource(Resource& source, Resource& target) {
    return files && files->CopyResource(source, target);
}

bool HeadlessSystem::RenameResource(Resource& record, const String& newName) {
    return files && files->RenameResource(record, newName);
}

bool HeadlessSystem::DeleteResource(Resource& record, int32_t flag) {
    return files && files->DeleteResource(record, flag);
}

namespace {

// The headless drawing font: the metrics of its description, and each text
// it draws recorded as one call of the System (DrawTextLines one for each
// line). Characters without a glyph are not drawn.
class RecordingFont : public BitmapFont {
public:
    RecordingFont(const String& fontName, const String& path, HeadlessSystem* system_)
        : BitmapFont(fontName, path), system(system_) {}

    void DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) override {
        char drawn[64];
        Printable(text.Text(), text.Length(), drawn);
        if (Recording()) {
            system->RecordText(this, drawn, x, y, colour);
        }
    }

    void DrawTextLines(const char* text, int32_t x, int32_t y, uint32_t colour, const int32_t* offsets,
                       int32_t offsetCount) override {
        TextLines lines(*this, text, x, y, offsets, offsetCount);
        while (lines.Next()) {
            char drawn[64];
            Printable(lines.Text(), lines.Length(), drawn);
            if (Recording()) {
                system->RecordText(this, drawn, lines.X(), lines.Y(), colour);
            }
        }
    }

    void QueueTextTransformed(const char* text, const Matrix3& transform, uint32_t colour) override {
        if (!text) {
            return;
        }
        char drawn[64];
        Printable(text, static_cast<int32_t>(std::strlen(text)), drawn);
        if (Recording()) {
            system->RecordTransformedText(this, drawn, transform, colour);
        }
    }

private:
    // The characters that have glyphs, at most 63, ended by a NUL.
    static void Printable(const char* text, int32_t length, char (&drawn)[64]) {
        int32_t count = 0;
        // The limit counts kept characters, so those without a glyph take no room. The 64th byte
        // is left for the NUL.
        for (int32_t i = 0; text && i < length && count < 63; ++i) {
            if (IsPrintable(text[i])) {
                drawn[count++] = text[i];
            }
        }
        drawn[count] = 0;
    }
    // Only the addresses are compared, so a System that is gone is not touched.
    bool Recording() const { return system && CurrentSystem().Get() == system; }

    // Not counted: a cached font may outlive its System, so it records only
    // while that System is the current one.
    HeadlessSystem* system;
};

}  // namespace

Ref<Font> HeadlessSystem::CreateFont(const String& name, int32_t, int32_t) {
    Resource record(&ResourceKind::Fonts, Resource::kRead, name + ".fnt");
    // Resolve fills in the size and path; a size below 1 is taken as no such font, and the caller
    // gets null.
    record.Resolve();
    if (record.size < 1) {
        return nullptr;
    }
    return new RecordingFont(name, record.path, this);
}

void HeadlessSystem::RecordText(const Font* font, const char* text, int32_t x, int32_t y, uint32_t colour) {
    DrawCall& call = Record("DrawText", font);
    AddValue(call, x);
    AddValue(call, y);
    AddColour(call, colour, ColourWord::FromArgb(colour));
    for (int32_t i = 0; text && text[i] && i < 63; ++i) {
        call.text[i] = text[i];
    }
}

void HeadlessSystem::RecordTransformedText(const Font* font, const char* text, const Matrix3& transform,
                                           uint32_t colour) {
    DrawCall& call = Record("DrawTextTransformed", font);
    // The first two of each three elements; 2, 5 and 8 are left out, so six reals are recorded,
    // within the limit of eight.
    for (const int32_t i : {0, 1, 3, 4, 6, 7}) {
        AddReal(call, transform.m[i]);
    }
    AddColour(call, colour, ColourWord::FromArgb(colour));
    for (int32_t i = 0; text && text[i] && i < 63; ++i) {
        call.text[i] = text[i];
    }
}

void HeadlessSystem::SetViewport(Viewport* target) {
    DrawCall& call = Record("SetViewport", target);
    if (target) {
        AddValue(call, target->x);
        AddValue(call, target->y);
        AddValue(call, target->width);
        AddValue(call, target->height);
        AddReal(call, target->depthNear);
        AddReal(call, target->depthFar);
    }
}

void HeadlessSystem::SetOrientationMatrix(const Matrix& matrix) {
    viewport.ApplyOrientation(matrix, orientation);
}

// Combined with the orientation as it is now, so set that first; a later SetOrientationMatrix does
// not rework the projection.
void HeadlessSystem::SetProjectionMatrix(const Matrix& matrix) {
    matrix.Multiply(orientation, projection);
}

void HeadlessSystem::SetModelViewMatrix(const Matrix& matrix) {
    modelView = matrix;
}

void HeadlessSystem::EnableDepthTest(bool enable) {
    depthTest = enable;
}

void HeadlessSystem::DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t secondColour,
                               int32_t space, float width, int32_t options) {
    DrawCall& call = Record("DrawArrow");
    AddReal(call, from.x);
    AddReal(call, from.y);
    AddReal(call, from.z);
    AddReal(call, to.x);
    AddReal(call, to.y);
    AddReal(call, to.z);
    AddReal(call, width);
    AddValue(call, space);
    AddValue(call, options);
    AddColour(call, colour, ColourWord::FromArgb(colour));
    AddColour(call, secondColour, ColourWord::FromArgb(secondColour));
}

void HeadlessSystem::DrawLineStrip(const Vector* points, int32_t count, uint32_t colour) {
    DrawCall& call = Record("DrawLineStrip");
    AddPoints(call, points, count);
    // Line colours are read as RGBA, while those of arrows, images and text are read as ARGB.
    AddColour(call, colour, ColourWord::FromRgba(colour));
}

void HeadlessSystem::DrawColouredLineStrip(const ColouredVertex* vertices, int32_t count) {
    AddVertices(Record("DrawColouredLineStrip"), vertices, count);
}

void HeadlessSystem::DrawLines(const Vector* points, int32_t count, uint32_t colour, int32_t space, float width) {
    DrawCall& call = Record("DrawLines");
    AddPoints(call, points, count);
    AddValue(call, space);
    AddReal(call, width);
    AddColour(call, colour, ColourWord::FromRgba(colour));
}

void HeadlessSystem::DrawColouredLines(const ColouredVertex* vertices, int32_t count) {
    AddVertices(Record("DrawColouredLines"), vertices, count);
}

void HeadlessSystem::DrawNothing(int32_t value) {
    AddValue(Record("DrawNothing"), value);
}

void HeadlessSystem::FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                      const uint32_t colours[4]) {
    DrawCall& call = Record("FillGradientRect");
    AddValue(call, x);
    AddValue(call, y);
    AddValue(call, width);
    AddValue(call, height);
    for (int32_t i = 0; i < 4; ++i) {
        AddColour(call, colours[i], ColourWord::FromRgba(colours[i]));
    }
}

void HeadlessSystem::DrawImage(Texture* texture, const float screen[4], const float source[4], uint32_t colour) {
    DrawCall& call = Record("DrawImage", texture);
    for (int32_t i = 0; i < 4; ++i) {
        AddReal(call, screen[i]);
    }
    for (int32_t i = 0; i < 4; ++i) {
        AddReal(call, source[i]);
    }
    AddColour(call, colour, ColourWord::FromArgb(colour));
}

// Nothing is drawn, as on the device; the call is only recorded.
void HeadlessSystem::DrawImageQuad(Texture* texture, const Vector2 corners[4], const float*, uint32_t colour) {
    DrawCall& call = Record("DrawImageQuad", texture);
    for (int32_t i = 0; i < 4; ++i) {
        AddReal(call, corners[i].x);
        AddReal(call, corners[i].y);
    }
    // The corners use up all eight reals, so the source is not recorded. The colour goes in as a
    // plain value, not split into bytes: 0xFFFFFFFF reads back as -1.
    AddValue(call, static_cast<int32_t>(colour));
}

void HeadlessSystem::ClearDepthStencilRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    DrawCall& call = Record("ClearDepthStencilRect");
    const Rectagon surface = SurfaceRectangle(left, top, right, bottom);
    AddValue(call, surface.x);
    AddValue(call, surface.y);
    AddValue(call, surface.width);
    AddValue(call, surface.height);
}

// The mode is changed before the base runs, so whatever asks for the current mode during that call
// sees the new size.
void HeadlessSystem::SetScreenSize(int32_t width, int32_t height, Angle rotation) {
    mode.width = width;
    mode.height = height;
    System::SetScreenSize(width, height, rotation);
}

DisplayMode* HeadlessSystem::DisplayModes() {
    return &mode;
}

void HeadlessSystem::SetDisplayMode(DisplayMode*) {}

DisplayMode* HeadlessSystem::CurrentDisplayMode() {
    return &mode;
}

// Simulated time, not the machine's clock: a Frame of 16 adds 16000. The low 32 bits are returned,
// so it wraps to 0 after 4294967296, about 71.6 minutes; an unsigned difference of two readings
// still holds across one wrap.
uint32_t HeadlessSystem::Microseconds() {
    return static_cast<uint32_t>(microseconds);
}

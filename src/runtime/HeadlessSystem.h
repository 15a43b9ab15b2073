#pragma once

#include <cstdint>

#include "core/Array.h"
#include "runtime/System.h"

// A System without a window, for tests and tools. Its frame loop is driven by
// the caller, its time of day advances with the frames it is given, and its
// drawing calls are recorded (the calls since the current frame began), each
// colour decoded in the byte order of its operation. Its module folders and
// resource files are served by the file services it is given (the
// platform's, below the runtime folder); without any, no module has folders
// and no resource is found.
class HeadlessSystem : public System {
public:
    // One drawing call: its operation's name, its integer and real arguments
    // in call order, the colour words as given and as decoded, and the object
    // it was given (a texture or a viewport).
    struct DrawCall {
        const char* operation;
        int32_t values[8];
        int32_t valueCount;
        float reals[8];
        int32_t realCount;
        uint32_t words[4];
        ColourBytes colours[4];
        int32_t colourCount;
        const void* subject;
        // The printable characters of a drawn text (at most 63).
        char text[64];
    };

    // The file services are not owned and must outlive the system.
    explicit HeadlessSystem(const String& runtimeDirectory = String(),
                            const String& logDirectory = String::Wrap("logs/"), ResourceServices* files = nullptr);
    ~HeadlessSystem() override;

    // Runs the frames queued with QueueFrames, or until RequestExit.
    void MainLoop() override;
    // Fires "Render" when asked; always draws.
    bool Draw(bool fireRender) override;

    // One pass of the loop: the recorded calls are cleared; once more than
    // 10 milliseconds have gathered, the devices are polled (the last first)
    // and the current game ticks with them; then a frame is drawn.
    void Frame(int32_t elapsed);
    void QueueFrames(int32_t count, int32_t elapsed);
    void RequestExit() override { exitRequested = true; }
    bool QuitRequested() override { return exitRequested; }
    int32_t FramesDrawn() const { return framesDrawn; }
    void SetMicroseconds(uint64_t now) { microseconds = now; }

    const Array<DrawCall>& DrawCalls() const { return calls; }
    // The last call of the operation, or null.
    const DrawCall* LastCall(const char* operation) const;
    void ClearDrawCalls() { calls.SetCount(0); }
    // A font's drawing of a text at (x, y): "DrawText" with the font as
    // subject, the characters it draws, the pen and the colour (0xAARRGGBB).
    void RecordText(const Font* font, const char* text, int32_t x, int32_t y, uint32_t colour);
    // A font's queued text under a 2-D transform: "DrawTextTransformed" with
    // the transform's turn and place (elements 0, 1, 3, 4, 6 and 7) as reals.
    void RecordTransformedText(const Font* font, const char* text, const Matrix3& transform, uint32_t colour);

    void SetModuleFolders(Module* module) override;
    void ResetModule(Module* module) override;
    bool ResolveResource(Resource& record, int32_t flag) override;
    void ListResources(Resource& request, Array<Resource>& list, bool unique) override;
    bool CopyResource(Resource& source, Resource& target) override;
    bool RenameResource(Resource& record, const String& newName) override;
    bool DeleteResource(Resource& record, int32_t flag) override;

    Ref<Font> CreateFont(const String& name, int32_t size, int32_t flags) override;
    void SetViewport(Viewport* target) override;
    void SetOrientationMatrix(const Matrix& matrix) override;
    void SetProjectionMatrix(const Matrix& matrix) override;
    void SetModelViewMatrix(const Matrix& matrix) override;
    void EnableDepthTest(bool enable) override;
    void DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t secondColour, int32_t space,
                   float width, int32_t options) override;
    void DrawLineStrip(const Vector* points, int32_t count, uint32_t colour) override;
    void DrawColouredLineStrip(const ColouredVertex* vertices, int32_t count) override;
    void DrawLines(const Vector* points, int32_t count, uint32_t colour, int32_t space, float width) override;
    void DrawColouredLines(const ColouredVertex* vertices, int32_t count) override;
    void DrawNothing(int32_t value) override;
    void FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t colours[4]) override;
    void DrawImage(Texture* texture, const float screen[4], const float source[4], uint32_t colour) override;
    void DrawImageQuad(Texture* texture, const Vector2 corners[4], const float source[4], uint32_t colour) override;
    void ClearDepthStencilRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void SetScreenSize(int32_t width, int32_t height, Angle rotation) override;
    DisplayMode* DisplayModes() override;
    void SetDisplayMode(DisplayMode* mode) override;
    DisplayMode* CurrentDisplayMode() override;
    uint32_t Microseconds() override;

    // The camera's projection turned by the screen's orientation, as kept.
    Matrix orientation = IdentityMatrix;
    // The view times the kept projection: what the drawing projects with.
    Matrix projection = IdentityMatrix;
    Matrix modelView = IdentityMatrix;
    bool depthTest = false;

private:
    DrawCall& Record(const char* operation, const void* subject = nullptr);
    static void AddValue(DrawCall& call, int32_t value);
    static void AddReal(DrawCall& call, float value);
    static void AddColour(DrawCall& call, uint32_t word, const ColourBytes& colour);
    // The first point of a list and its count.
    static void AddPoints(DrawCall& call, const Vector* points, int32_t count);
    static void AddVertices(DrawCall& call, const ColouredVertex* vertices, int32_t count);

    ResourceServices* files = nullptr;
    Array<DrawCall> calls;
    // The one mode: the screen's size.
    DisplayMode mode;
    uint64_t microseconds = 0;
    int32_t pending = 0;
    int32_t framesLeft = 0;
    int32_t frameStep = 0;
    int32_t framesDrawn = 0;
    bool exitRequested = false;
};

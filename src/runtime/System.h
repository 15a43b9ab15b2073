#pragma once

#include <cstdint>
#include <string>

#include "core/Angle.h"
#include "core/Array.h"
#include "core/Console.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "geometry/LinePainter.h"
#include "object/Object.h"
#include "persist/ResourceServices.h"
#include "render/Font.h"
#include "render/RenderTarget.h"
#include "render/ScreenPainter.h"
#include "scene/Viewport.h"
#include "runtime/DrawColour.h"
#include "ui/InputHandler.h"
#include "ui/InputServices.h"

class InputDevice;
class Module;
class Texture;

// The program's arguments as the entry point received them.
struct ProgramArguments {
    int32_t count = 0;
    char** values = nullptr;
};

// One entry of the platform's list of display modes.
struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    String name;
    DisplayMode* next = nullptr;
};

// The one application object. The platform derives from it, adding the
// window, the frame loop, drawing and files; the System itself owns what
// every platform shares (the Screen render target, the screen viewport, the
// input devices with its own input handler, the runtime folder and the screen
// size) and runs the program's three phases: initialise, run the current
// game, shut down. The rest of the engine reaches it through CurrentSystem().
//
// It is never made from data: its class has no factory. While it lives it is
// the engine's resource services (ResourceServices::Current) and the screen
// painter of the overlays below the runtime.
class System : public Object,
               public InputHandler,
               public ResourceServices,
               public ScreenPainter,
               public InputServices,
               public LinePainter {
public:
    // The flags word: bit 1 is "VSync", on from the start.
    static constexpr uint32_t kVSync = 0x2;

    // Makes itself the current System (the previous one is dropped), makes
    // the Screen target through the class registry, registers the global name
    // "System" and opens the log file in the log folder.
    System(const String& runtimeDirectory, const String& logDirectory);
    // Shuts the current game down, then lets its parts go.
    ~System() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "MinFrameRate" sets the clock's MaxStep; writes of the other accessor
    // properties are ignored.
    void SetProperty(const Property& handle, const void* value) override;
    // "Clock", and "Devices" by element or count; anything else leaves the
    // reader's value as it was.
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    // Init, the current game's Run, Exit; answers 0.
    virtual int32_t Main(const ProgramArguments& arguments);
    // The engine's start-up; a platform sets its display up first.
    virtual void Init(const ProgramArguments& arguments);
    // The frame loop; returns when the application is told to exit.
    virtual void MainLoop() = 0;
    // Asks the frame loop to return once the current frame is done; the
    // shut-down then follows in Main, outside any frame.
    virtual void RequestExit() = 0;
    // Whether the application has been asked to end and the frame loop has
    // not yet seen it: for a script running without limit inside a frame.
    virtual bool QuitRequested() { return false; }
    // Draws one frame, firing "Render" when asked; false when nothing drew.
    virtual bool Draw(bool fireRender);
    // The engine's shut-down. The world, camera, game and System stay alive
    // after it, for good.
    virtual void Exit();
    virtual void OpenWebpage(const String& address);

    // Resource and object-file services. The platform serves folders and
    // files (the operations of ResourceServices); the System builds the rest
    // on them.

    // The engine's nine kinds when no kind is registered yet, and the root
    // module when no module is loaded yet.
    virtual void InitResources();
    // Puts the source's file at the target's place: copied when the two
    // paths end in the same extension (case ignored), otherwise its object
    // translated from one file form to the other. False, with nothing
    // written, when either cannot be found or opened or the copy fails.
    virtual bool InstallResource(Resource& source, Resource& target);
    // Writes the object as the name followed by ".cog" in the kind "Games"
    // of the writable modules, items of libraries as copies of them; a file
    // that already holds exactly those bytes is left untouched, and so is a
    // damaged save of the name that LoadObject could keep nowhere else.
    // True when the file now holds the object: written whole, or holding
    // those bytes already.
    virtual bool SaveObject(const String& name, Object* object);
    // The text SaveObject writes for the object into its file; false when
    // the write failed.
    static bool SaveText(Object* object, std::string& text);
    // Reads the object saved under the name (whatever its extension), into
    // the given object when one is given. The object read (or the given
    // one, read into); the given object when nothing could be read.
    // Reading into an object, a save that is empty, stops early, holds a 0
    // byte or has a root of another class is refused whole with one logged
    // line and moved into the folder of damaged copies beside it
    // (DamagedCopies), so the next save never replaces it; a save read with
    // anything in it refused (any "**ERR** " line while it is read) stays,
    // and a copy of it goes there before anything is written over it, said
    // in one more line. Where that folder cannot take it, it is kept beside
    // the save under a name no resource name reaches; where that fails too,
    // SaveObject writes nothing under the name until the name is loaded
    // again, and the line says so with the system's reasons. Temporary files
    // that killed saves of the name left are removed first, and copies that
    // earlier versions kept beside the save are moved into that folder.
    virtual Ref<Object> LoadObject(const String& name, Object* object);
    // Deletes what SaveObject wrote under the name.
    virtual void DeleteObject(const String& name);
    // False: the platform decodes images.
    virtual bool LoadImage(const String& file, Texture* texture);

    // The drawing interface. Screen coordinates are pixels from the top left.
    // Colours: 0xRRGGBBAA for DrawLineStrip, DrawLines, FillRect and
    // FillGradientRect; 0xAARRGGBB for DrawArrow and DrawImage (DrawColour.h).

    // A font read from the "Fonts" resource of the name followed by ".fnt";
    // null when there is none.
    virtual Ref<Font> CreateFont(const String& name, int32_t size, int32_t flags) = 0;
    void SetViewport(Viewport* viewport) override = 0;
    void SetOrientationMatrix(const Matrix& matrix) override = 0;
    void SetProjectionMatrix(const Matrix& matrix) override = 0;
    void SetModelViewMatrix(const Matrix& matrix) override = 0;
    virtual void EnableDepthTest(bool enable) = 0;
    // A line, with option bit 1 an arrow head at "to", in the first colour;
    // the second only decides blending. Space 1: the current transforms;
    // any other value: the screen's.
    void DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t secondColour, int32_t space,
                   float width, int32_t options) override = 0;
    virtual void DrawLineStrip(const Vector* points, int32_t count, uint32_t colour) = 0;
    virtual void DrawColouredLineStrip(const ColouredVertex* vertices, int32_t count) = 0;
    // A line per pair of points. Space 16: the screen's transforms; any other
    // value: the current ones.
    void DrawLines(const Vector* points, int32_t count, uint32_t colour, int32_t space, float width) override = 0;
    virtual void DrawColouredLines(const ColouredVertex* vertices, int32_t count) = 0;
    virtual void DrawNothing(int32_t value) = 0;
    // FillGradientRect with the colour at all four corners.
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) override;
    // A colour per corner: (x, y), (x + width, y), (x, y + height),
    // (x + width, y + height).
    void FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t colours[4]) override = 0;
    // The font of the first "Fonts" resource the modules offer, for the
    // on-screen console when no UI scheme names one.
    Ref<Font> FirstFont() override;
    // Rectangles as left, top, right, bottom; the source in texture
    // coordinates.
    void DrawImage(Texture* texture, const float screen[4], const float source[4], uint32_t colour) override = 0;
    void DrawImageQuad(Texture* texture, const Vector2 corners[4], const float source[4],
                       uint32_t colour) override = 0;
    // Depth and stencil cleared inside the rectangle; right and bottom are
    // exclusive.
    void ClearDepthStencilRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override = 0;
    // Stores the size, gives the viewport the current camera and the
    // rotation, lays the overlays out again and tells the current game.
    virtual void SetScreenSize(int32_t width, int32_t height, Angle rotation);
    virtual DisplayMode* DisplayModes() = 0;
    virtual void SetDisplayMode(DisplayMode* mode) = 0;
    virtual DisplayMode* CurrentDisplayMode() = 0;
    virtual void Screenshot();
    // The time of day in microseconds, modulo 2^32: callers use differences.
    virtual uint32_t Microseconds() = 0;

    // The rectangle ClearDepthStencilRect clears, in the drawing surface's
    // coordinates (origin at the bottom left).
    Rectagon SurfaceRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    // Fires "Render", which runs the render passes connected to it.
    void FireRender();
    // Devices belong to the platform, which adds them in its own order.
    void AddDevice(InputDevice* device) override;
    void TakeOutDevice(int32_t index) override;
    const Array<InputDevice*>& Devices() const override { return devices; }

    RenderTarget* Screen() const { return screen; }
    Viewport& ScreenViewport() { return viewport; }
    const String& RuntimeDirectory() const { return runtimeDirectory; }
    // Whether another copy of the program may be writing in the runtime
    // folder meanwhile: the platform says so when it could not lock the
    // folder, and tidying the save's folder then leaves what such a copy may
    // be writing.
    void SetRuntimeFolderShared(bool shared) { runtimeFolderShared = shared; }
    bool RuntimeFolderShared() const { return runtimeFolderShared; }
    int32_t ScreenWidth() const { return screenWidth; }
    int32_t ScreenHeight() const { return screenHeight; }

    uint32_t flags = kVSync;

protected:
    // Removes what cut-off writes of the saved object of the name left, and
    // moves damaged copies that earlier versions left beside it into the
    // folder of damaged copies, where no name reaches them.
    void TidySaveFolder(const String& name);
    // Keeps the bytes of the record's file, the save of the name, as a
    // damaged copy (DamagedCopies::Keep, moved or copied); where none can be
    // kept, the name is held, so that SaveObject never writes over it. The
    // copy's path, or empty with the reasons in trouble.
    String KeepDamaged(const Resource& record, const String& name, bool move, String& trouble);
    // Moves the record's file, the save of the name, into the folder of
    // damaged copies and logs it: with the reason as the refusal's "**ERR** "
    // line, without one as a note to a refusal logged already. True when
    // the file was moved; otherwise the name is held.
    bool SetAsideDamaged(Resource& record, const String& name, const String& why);

    // The script commands reach the game, the System and the editor
    // through the runtime's host.
    virtual void InstallScriptHost();

    // Enters the Screen in the resource manager's loaded table as the object
    // "Screen", so that files can name it (a copy of it shares it); done
    // again after every clearing of the table.
    void EnterScreen();

    Ref<RenderTarget> screen;
    Viewport viewport;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    // Not counted: the platform owns its devices.
    Array<InputDevice*> devices;
    String runtimeDirectory;
    bool runtimeFolderShared = false;
    // The names whose damaged saves could be kept nowhere but in their own
    // place: SaveObject leaves them as they are.
    Array<String> heldSaves;
};

// The one System; null until one is constructed.
Ref<System>& CurrentSystem();

// Keeps an object alive for the rest of the process: its reference is never
// given back.
void KeepForGood(RefCounter* object);

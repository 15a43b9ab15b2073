#include "runtime/System.h"

#include <sys/stat.h>

#include <cstring>
#include <sstream>
#include <string>

#include "object/Clock.h"
#include "core/CosineTable.h"
#include "core/FileBuffer.h"
#include "core/ScreenSize.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "persist/Module.h"
#include "persist/ReplacingFile.h"
#include "persist/StreamTranslator.h"
#include "persist/XMLObjectStream.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"
#include "persist/ResourceManager.h"
#include "render/RenderCaches.h"
#include "render/Overlay.h"
#include "runtime/CurrentGamePause.h"
#include "runtime/DamagedCopies.h"
#include "runtime/Game.h"
#include "runtime/ScriptHosting.h"
#include "scene/Container.h"
#include "script/PropertyAnimatorKeys.h"
#include "script/ScriptLibrary.h"
#include "script/VirtualMachine.h"
#include "ui/ConsoleIO.h"
#include "ui/InputDevice.h"
#include "ui/ScreenView.h"

namespace {

PropertyInfo* screenInfo = nullptr;
PropertyInfo* renderInfo = nullptr;
PropertyInfo* vsyncInfo = nullptr;
PropertyInfo* clockInfo = nullptr;
PropertyInfo* devicesInfo = nullptr;
PropertyInfo* minFrameRateInfo = nullptr;

// What stays alive for good. Reachable from here, so that it is never taken
// for a leak.
Array<RefCounter*>& KeptObjects() {
    static Array<RefCounter*>* kept = new Array<RefCounter*>;
    return *kept;
}

Array<PropertyInfo*>& KeptDescriptions() {
    static Array<PropertyInfo*>* kept = new Array<PropertyInfo*>;
    return *kept;
}

// The engine clock exists before the entry point runs.
[[maybe_unused]] const Clock* const engineClock = EngineClock();

}  // namespace

Ref<System>& CurrentSystem() {
    static Ref<System> system;
    return system;
}

void KeepForGood(RefCounter* object) {
    if (object) {
        object->AddRef();
        KeptObjects().Append(object);
    }
}

System::System(const String& runtimeDirectory_, const String& logDirectory) : runtimeDirectory(runtimeDirectory_) {
    // The platform's own target class, when it registered one under this
    // name, is the one made.
    screen = static_cast<RenderTarget*>(RenderTarget::StaticClass()->CreateInstance());
    CurrentSystem() = this;
    ResourceServices::SetCurrent(this);
    ScreenPainter::SetCurrent(this);
    InputServices::SetCurrent(this);
    GamePause::Install(&CurrentGamePause::Instance());
    ScreenView() = &viewport;
    LinePainter::Install(this);
    // Fonts the resource manager does not hold yet are made by the System.
    ResourceManager::SetFontMaker([](const String& fontName, int32_t size, int32_t fontFlags) -> Ref<Font> {
        System* system = CurrentSystem();
        return system ? system->CreateFont(fontName, size, fontFlags) : Ref<Font>();
    });
    // Neither is ever destroyed through a handle dropped elsewhere.
    EngineClock()->AddRef();
    viewport.AddRef();
    if (screen) {
        screen->MarkAsScreen();
        screen->name = String::Wrap("Screen");
        screen->ScaleToScreen = 1.0f;
    }
    EnterScreen();
    RegisterGlobal(this, String::Wrap("System"));
    const String folder = String::Copy(logDirectory.Text(), logDirectory.Length());
    Log().OpenLogFile(folder.IsEmpty() ? "" : folder.Text());
    Log() << "++LOG++ " << "Using Runtime Directory: " << runtimeDirectory << EndLine;
}

System::~System() {
    if (Game* game = CurrentGame()) {
        game->Shutdown();
    }
    if (screen) {
        ResourceManager::Forget(screen);
    }
    if (CurrentSystem().Get() == this) {
        CurrentSystem().Detach();
    }
    // Its handler part leaves every device that still holds it as it goes;
    // the list may name devices that went before it.
    if (InputServices::Current() == this) {
        InputServices::SetCurrent(nullptr);
    }
    if (GamePause::Current() == &CurrentGamePause::Instance()) {
        GamePause::Install(nullptr);
    }
    if (LinePainter::Installed() == this) {
        LinePainter::Install(nullptr);
    }
    if (ScreenView() == &viewport) {
        ScreenView() = nullptr;
    }
    EngineClock()->Release();
}

Class* System::StaticClass() {
    ClassOrder::Ensure();
    static Class record("System", sizeof(System), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        const uint32_t accessor = F::kGetter | F::kSetter | F::kElementwise;
        screenInfo = new PropertyInfo("Screen", T::kObject, F::kSetter, MemberOffset(&System::screen), &record,
                         RenderTarget::StaticClass());
        renderInfo = PropertyInfo::DeclareSignal("Render", &record);
        vsyncInfo = new PropertyInfo("VSync", T::kBit + 1, F::kNotify, MemberOffset(&System::flags), &record);
        clockInfo = new PropertyInfo("Clock", T::kObject, accessor, 0, &record);
        devicesInfo = new PropertyInfo("Devices", T::kObjectList, accessor, 0, &record, InputDevice::StaticClass());
        minFrameRateInfo = new PropertyInfo("MinFrameRate", T::kReal, accessor, 0, &record);
    }
    return &record;
}

void System::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(minFrameRateInfo)) {
        float rate = 0.0f;
        std::memcpy(&rate, value, sizeof(rate));
        // A rate of 0, below 0 or not finite is logged and changes nothing.
        EngineClock()->SetMinFrameRate(rate);
        return;
    }
    // "Screen", "Clock" and "Devices" take no writes.
    if (handle.Is(screenInfo) || handle.Is(clockInfo) || handle.Is(devicesInfo) ||
        handle.Is(devicesInfo->Element())) {
        return;
    }
    Object::SetProperty(handle, value);
}

intptr_t System::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(clockInfo)) {
        return reinterpret_cast<intptr_t>(static_cast<Object*>(EngineClock()));
    }
    if (handle.Is(devicesInfo->Element())) {
        const int32_t i = handle.ElementIndex();
        return i >= 0 && i < devices.Count() ? reinterpret_cast<intptr_t>(static_cast<Object*>(devices[i])) : 0;
    }
    if (handle.Is(devicesInfo) && handle.location == -1) {
        return devices.Count();
    }
    return *word;
}

int32_t System::Main(const ProgramArguments& arguments) {
    Init(arguments);
    if (Game* game = CurrentGame()) {
        game->Run(arguments);
    }
    Exit();
    return 0;
}

void System::Init(const ProgramArguments&) {
    InitCosineTable();
    Log() << "++LOG++ " << "Initialising Script Library" << EndLine;
    RegisterScriptLibrary();
    // Lines typed at the console run as scripts.
    ConsoleIO::SetLineRunner([](const char* text, int32_t length) { VirtualMachine::RunText(text, length, nullptr, 0); });
    InstallScriptHost();
    for (int32_t i = devices.Count() - 1; i >= 0; --i) {
        devices[i]->Poll();
    }
    AttachToAll(kNewLayer);
    // The current-game reference is what keeps the game alive.
    Game* game = Game::CreateGame();
    if (!game) {
        Log() << "**ERR** " << "System::Init has no game to create" << EndLine;
        return;
    }
    game->Activate(String());
}

void System::InstallScriptHost() {
    RuntimeScriptHost::InstallShared();
    ScriptKeys::Install(&PropertyAnimatorKeys::Shared());
}

bool System::Draw(bool) {
    return false;
}

void System::Exit() {
    Log() << "++LOG++ " << "Shutting down ..." << EndLine;
    Game* game = CurrentGame();
    KeepForGood(CurrentWorld().Get());
    KeepForGood(CurrentCamera().Get());
    KeepForGood(game);
    KeepForGood(this);
    // Shutting down deactivates the game: a second Exit finds none.
    if (game) {
        game->Shutdown();
    }
    // The render passes connected to "Render" stay alive with the connections
    // that hold them; they are only no longer reached.
    if (PropertyInfo* own = ReleaseOwnClass()) {
        KeptDescriptions().Append(own);
    }
}

void System::OpenWebpage(const String&) {
    Log() << "**ERR** " << "System::OpenWebpage not implemented on this platform" << EndLine;
}

void System::InitResources() {
    if (ResourceKind::Count() == 0) {
        for (ResourceKind* kind : {&ResourceKind::Objects, &ResourceKind::Maps, &ResourceKind::Games,
                                   &ResourceKind::Textures, &ResourceKind::Fonts, &ResourceKind::Screenshots,
                                   &ResourceKind::Scripts, &ResourceKind::Sounds, &ResourceKind::Shaders}) {
            ResourceKind::Register(kind);
        }
    }
    if (Module::Loaded().IsEmpty()) {
        const Ref<Object> root = Module::StaticClass()->CreateInstance();
        Module::Load(static_cast<Module*>(root.Get()), 0);
    }
}

namespace {

// The text after a path's last '.' when that dot is not its first character
// and no '/' follows it; otherwise the whole path.
String InstallExtension(const String& path) {
    const String extension = Resource::Extension(path);
    return extension.IsEmpty() ? path : extension.SubString(1, -1);
}

}  // namespace

bool System::InstallResource(Resource& source, Resource& target) {
    if (!source.Exists()) {
        Log() << "**ERR** " << "Install: Unable to find readable source " << source.Name() << EndLine;
        return false;
    }
    if (InstallExtension(source.path).EqualsNoCase(InstallExtension(target.path))) {
        return CopyResource(source, target);
    }
    if (!target.Exists() || !target.IsWritable()) {
        Log() << "**ERR** " << "Install: Unable to find writable target for " << target.Name() << EndLine;
        return false;
    }
    target.resolved = 1;
    target.size = 0;
    // The source is read whatever its record's mode asks.
    Resource reading = source;
    reading.mode = Resource::kRead;
    const Ref<StreamTranslator> in = StreamTranslator::Create(reading);
    if (!in) {
        return false;
    }
    const Ref<StreamTranslator> out = StreamTranslator::Create(target);
    return out && out->CopyFrom(in);
}

namespace {

// A save's file and the stream that writes it: items of libraries as copies
// of them (the resource's mode bits are the stream's).
constexpr uint32_t kSaveMode = Resource::kWrite | Resource::kLibraryCopies;

// The bytes of the file at the path, or none (a missing or empty file).
std::string FileBytes(const String& path) {
    struct stat status = {};
    const std::string native = NativePath(path);
    if (native.empty() || stat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::string();
    }
    FileBuffer whole;
    if (whole.Load(NativePath(path).c_str()) <= 0 || !whole.GetBuffer()) {
        return std::string();
    }
    const ByteBuffer& bytes = *whole.GetBuffer();
    return std::string(reinterpret_cast<const char*>(bytes.Data()), static_cast<size_t>(bytes.Length()));
}

}  // namespace

bool System::SaveText(Object* object, std::string& text) {
    std::ostringstream written;
    const Ref<XMLObjectStream> memory = new XMLObjectStream();
    memory->SetOutput(&written, kSaveMode);
    memory->WriteObject(object);
    memory->Close();
    memory->SetOutput(nullptr, 0);
    text = written.str();
    return !memory->WriteFailed();
}

bool System::SaveObject(const String& name, Object* object) {
    if (!object || heldSaves.Find(name) >= 0) {
        return false;
    }
    Resource record(&ResourceKind::Games, kSaveMode, name + ".cog");
    record.Resolve();
    // A save that would write the bytes the file holds leaves it, and its
    // time, as they are.
    if (!record.path.IsEmpty()) {
        std::string text;
        if (SaveText(object, text) && text == FileBytes(record.path)) {
            return true;
        }
    }
    const Ref<StreamTranslator> stream = StreamTranslator::Create(record);
    if (!stream) {
        return false;
    }
    stream->WriteObject(object);
    stream->Close();
    return !stream->WriteFailed();
}

void System::TidySaveFolder(const String& name) {
    Resource record(&ResourceKind::Games, Resource::kWrite, name + ".cog");
    record.Resolve();
    if (!record.path.IsEmpty()) {
        ReplacingFile::RemoveLeftovers(record.path, runtimeFolderShared);
        DamagedCopies::MoveOldCopies(record.path);
    }
}

namespace {

// Where a damaged save's bytes went, for its log line: the copy and, when
// it is not in the folder of damaged copies, why.
String KeptAs(const String& kept, const String& trouble) {
    return trouble.IsEmpty() ? kept : kept + " (" + trouble + ")";
}

String NotKept(const String& trouble) {
    return (trouble.IsEmpty() ? String() : " (" + trouble + ")") + ", so this run saves nothing over it";
}

}  // namespace

String System::KeepDamaged(const Resource& record, const String& name, bool move, String& trouble) {
    const String kept = DamagedCopies::Keep(record.path, record.path.BaseName(), move, trouble);
    if (kept.IsEmpty()) {
        heldSaves.Append(name);
    }
    return kept;
}

bool System::SetAsideDamaged(Resource& record, const String& name, const String& why) {
    String trouble;
    const String kept = KeepDamaged(record, name, true, trouble);
    const String where =
        kept.IsEmpty() ? "it could not be kept apart" + NotKept(trouble) : "kept as " + KeptAs(kept, trouble);
    if (why.IsEmpty()) {
        // The refusal has its own line already.
        Log() << "++LOG++ " << "System::LoadObject " << (kept.IsEmpty() ? "leaves " : "set ") << record.path
              << (kept.IsEmpty() ? " where it is: " : " aside: ") << where << EndLine;
    } else {
        Log() << "**ERR** " << "System::LoadObject refusing " << record.path << ": " << why << "; " << where << EndLine;
    }
    return !kept.IsEmpty();
}

Ref<Object> System::LoadObject(const String& name, Object* object) {
    if (object) {
        TidySaveFolder(name);
        const int32_t held = heldSaves.Find(name);
        if (held >= 0) {
            heldSaves.RemoveAt(held);
        }
    }
    Resource record(&ResourceKind::Games, Resource::kRead, name);
    record.Resolve();
    if (record.size < 1) {
        // An empty save is damage too, not a game never saved.
        Resource written(&ResourceKind::Games, Resource::kWrite, name + ".cog");
        written.Resolve();
        if (object && IsEmptyFile(written.path)) {
            SetAsideDamaged(written, name, String::Wrap("it is empty"));
        }
        return object;
    }
    // The file found, by its path: looking its path up again as a name could
    // find another file of that name.
    const Ref<StreamTranslator> stream = StreamTranslator::CreateNamed(record.path, ObjectStream::kRead, true);
    if (!stream) {
        // Refused as damaged (the open said why) or unreadable: the game
        // goes on as if never saved, and the file is kept for the player.
        if (object) {
            SetAsideDamaged(record, name, String());
        }
        return object;
    }
    if (object) {
        const String root = stream->RootName();
        if (!root.IsEmpty() && !root.Equals(object->GetClass()->name)) {
            SetAsideDamaged(record, name, "its root is " + root + ", not " + object->GetClass()->name);
            return object;
        }
        // The save's own refusals: a library read on the way names itself.
        const int64_t refusals = stream->ReadInto(object);
        if (refusals > 0) {
            // What was refused is gone from the object but not from the
            // file, which the next save replaces: its bytes are kept first.
            String trouble;
            const String kept = KeepDamaged(record, name, false, trouble);
            Log() << "**ERR** " << "System::LoadObject read " << record.path << " only in part (" << refusals
                  << (refusals == 1 ? " error line" : " error lines") << " while reading it); "
                  << (kept.IsEmpty() ? "no copy of it could be kept" + NotKept(trouble)
                                     : "a copy of it is kept as " + KeptAs(kept, trouble))
                  << EndLine;
        }
        return object;
    }
    ++LoadingDepth;
    Ref<Object> read = stream->ReadObject(Property::Empty());
    --LoadingDepth;
    return read;
}

void System::DeleteObject(const String& name) {
    Resource record(&ResourceKind::Games, Resource::kRead, name);
    DeleteResource(record, 0);
}

bool System::LoadImage(const String&, Texture*) {
    return false;
}

void System::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
    ScreenPainter::FillRect(x, y, width, height, colour);
}

void System::SetScreenSize(int32_t width, int32_t height, Angle rotation) {
    ScreenSize.width = width;
    ScreenSize.height = height;
    screenWidth = width;
    screenHeight = height;
    viewport.width = width;
    viewport.height = height;
    viewport.SetCamera(CurrentCamera());
    viewport.SetOrientation(rotation);
    Overlay::LayoutAll();
    if (Game* game = CurrentGame()) {
        game->OnResize(viewport);
    }
}

void System::Screenshot() {
    Log() << "**ERR** " << "Screenshots are not implemented on this system" << EndLine;
}

Rectagon System::SurfaceRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    Rectagon surface;
    surface.x = left;
    surface.y = screenHeight - bottom;
    surface.width = right - left;
    surface.height = bottom - top;
    return surface;
}

void System::EnterScreen() {
    // Added once: the clearing hook finds whichever System is current.
    static const bool kReenteredOnClear = (ResourceManager::AddCacheClearer([] {
        if (System* system = CurrentSystem()) {
            system->EnterScreen();
        }
    }),
                                           true);
    (void)kReenteredOnClear;
    if (!screen) {
        return;
    }
    // A System kept alive for good leaves its own Screen behind: this one
    // takes the name.
    ResourceManager::Replace(Resource(&ResourceKind::Objects, Resource::kRead, String::Wrap("Screen")), screen);
}

void System::FireRender() {
    Property::ForInfo(this, renderInfo).Invoke(0);
}

void System::AddDevice(InputDevice* device) {
    if (device) {
        devices.Append(device);
    }
}

void System::TakeOutDevice(int32_t index) {
    const int32_t last = devices.Count() - 1;
    if (index < 0 || index > last) {
        return;
    }
    devices[index] = devices[last];
    devices.RemoveAt(last);
}

Ref<Font> System::FirstFont() {
    Resource request(&ResourceKind::Fonts, Resource::kRead, String());
    Array<Resource> fonts;
    ListResources(request, fonts, true);
    if (fonts.IsEmpty()) {
        return nullptr;
    }
    return ResourceManager::GetFont(fonts[0].Name(), 0, 0);
}

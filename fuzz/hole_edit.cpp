// Reads the input as a hole file, in the text form when it begins as text and
// the binary form otherwise, and edits it as the course editor does on a
// headless game: the hole opened in the editor, its Volume's right edge
// dragged out and the drag undone and redone, a play test started on the
// copy read back from memory, ticked a few frames and stopped, and the
// editor left.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzStreams.h"
#include "core/CosineTable.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/editor/WobbleEd.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "persist/ObjectGraph.h"
#include "persist/ResourceManager.h"
#include "physics/PhysicsWorld.h"
#include "runtime/HeadlessSystem.h"
#include "scene/Camera.h"
#include "ui/ScreenView.h"

namespace {

// Pixel (x, y) sees the world point (x, y) / 10 on the plane z = 0, and
// back, clamped to the pixels an int holds.
class PlanView : public PickView {
public:
    void ScreenToRay(int32_t x, int32_t y, RayQuery& query) override {
        query.origin = {static_cast<float>(x) / 10.0f, static_cast<float>(y) / 10.0f, 10.0f};
        query.direction = {0.0f, 0.0f, -1.0f};
    }
    bool RayCast(RayQuery&) override { return false; }
    void WorldToScreen(int32_t pixel[2], const Vector& point) const override {
        pixel[0] = Pixel(point.x);
        pixel[1] = Pixel(point.y);
    }
    static int32_t Pixel(float world) {
        const float p = world * 10.0f;
        return p == p ? static_cast<int32_t>(std::max(-1.0e6f, std::min(1.0e6f, p))) : 0;
    }
};

// The game, its camera and the view, made once for every input.
struct HeadlessGame {
    HeadlessGame() {
        ClassOrder::Ensure();
        InitCosineTable();
        GameKinds::RegisterAll();
        platform = new HeadlessSystem();
        platform->SetScreenSize(1024, 768, 0);
        game = static_cast<Tumblequince*>(Tumblequince::Create());
        game->camera = new Camera();
        CurrentCamera() = game->camera;
        game->FindCharacters();
        ScreenView() = &view;
        record = new HoleInfo();
    }

    Ref<HeadlessSystem> platform;
    Ref<Tumblequince> game;
    Ref<HoleInfo> record;
    PlanView view;
};

HeadlessGame& Headless() {
    static HeadlessGame* made = new HeadlessGame();
    return *made;
}

// The hole opened for editing, as the editor's hole commands open it.
void OpenForEditing(Tumblequince& game, Hole* hole, HoleInfo* record) {
    game.Unload();
    game.holeRecord = record;
    game.hole = hole;
    CurrentWorld() = hole;
    game.StartHole(false);
    game.SetPaused(true);
    if (Tee* tee = game.GetTee()) {
        tee->Unload();
    }
    if (WobbleTot* character = game.Character()) {
        character->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
    game.CourseEditor().EditHole(record, WidgetAction(), false);
}

void DragVolume(WobbleEd& editor) {
    PlayAreaManip& handles = editor.ZoneHandles(WobbleEd::kVolume);
    const Box* box = handles.GetBox();
    if (!box) {
        return;
    }
    TouchPoint touch;
    touch.x = touch.startX = PlanView::Pixel(box->centre.x + box->half.x);
    touch.y = touch.startY = PlanView::Pixel(box->centre.y);
    if (!handles.TouchDown(&touch, 0, nullptr)) {
        return;
    }
    for (int32_t step = 1; step <= 2; ++step) {
        const int32_t point[2] = {touch.x + 20 * step, touch.y};
        handles.TouchMove(&touch, point, 0, nullptr);
    }
    handles.TouchUp(&touch, 0, nullptr);
    editor.Undo();
    editor.Redo();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize) - 1) {
        return 0;
    }
    HeadlessGame& headless = Headless();
    Tumblequince& game = *headless.game;
    WobbleEd& editor = game.CourseEditor();
    Array<Ref<Object>> objects;
    const Ref<StreamTranslator> stream = ReadBytesAsLoad(data, size, objects);
    if (!stream) {
        return 0;
    }

    if (Hole* hole = ObjectCast<Hole>(objects[0].Get())) {
        OpenForEditing(game, hole, headless.record.Get());
        DragVolume(editor);
        editor.StartPlayTest();
        // The copy may close reference cycles of its own.
        Array<Ref<Object>> copy;
        copy.Append(Ref<Object>(game.hole.Get()));
        for (int32_t frame = 0; frame < 3; ++frame) {
            game.Tick(16);
        }
        editor.StopPlayTest();
        editor.ReloadHole();
        DropObjects(copy);
    }
    game.Unload();
    game.holeRecord = nullptr;
    PhysicsWorld::ReleaseCurrent();
    DropObjects(objects);
    ResourceManager::Clear();
    return 0;
}

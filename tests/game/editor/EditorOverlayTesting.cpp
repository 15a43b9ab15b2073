/*
 * Sets up and takes down what the editor tests share: a camera, keyboard, pick view and counting
 * menu sound, plus a probe editor and an empty hole handed to the game. SetUp must come before the
 * helpers, which work through the editor and the hole. Outline probes write to one shared list, so
 * a test can read the order of drawing from it.
 */
#include <cmath>
#include "EditorOverlayTesting.h"

#include <cstdio>

#include "core/CosineTable.h"
#include "scene/Camera.h"
#include "ui/Menu.h"
#include "ui/ScreenView.h"

void OutlineProbe::DrawTransformed(Renderer&, const Matrix&, int32_t, intptr_t extra) {
    // The material travels as a pointer inside the integer argument; null is noted as 00000000.
    // Eight hex digits and the terminator fit the 16 bytes.
    const auto* material = static_cast<const SilouetteShader*>(reinterpret_cast<Object*>(extra));
    char colour[16];
    std::snprintf(colour, sizeof(colour), "%08x", material ? material->colour : 0u);
    heard.push_back(label + " " + colour);
}

void FlatView::ScreenToRay(int32_t x, int32_t y, RayQuery& query) {
    query.origin = {static_cast<float>(x) / 10.0f, static_cast<float>(y) / 10.0f, 10.0f};
    query.direction = {0.0f, 0.0f, -1.0f};
}

void FlatView::WorldToScreen(int32_t pixel[2], const Vector& point) const {
    // Rounds to the nearest pixel: 1.26 becomes 12.6 and then 13, where a plain cast would give
    // 12.
    pixel[0] = static_cast<int32_t>(std::lround(point.x * 10.0f));
    pixel[1] = static_cast<int32_t>(std::lround(point.y * 10.0f));
}

bool FlatView::RayCast(RayQuery& query) {
    if (!target) {
        return false;
    }
    query.distance = 1.0f;
    query.hit = target;
    return true;
}

void EditorOverlayTest::SetUp() {
    OverlayTest::SetUp();
    // Cameras place their eyes by the table.
    InitCosineTable();
    // Made at the raw time 0: its first update comes with the first later
    // time.
    game->camera = new Camera();
    CurrentCamera() = game->camera;
    keyboard = new Keyboard();
    platform->AddDevice(keyboard.Get());
    CurrentKeyboardDevice() = keyboard.Get();
    ScreenView() = &view;
    savedSound = Menu::OpenSound();
    sound = new CountingSound();
    Menu::InstallOpenSound(sound.Get());
    ed = new ProbeEd(game.Get());
    game->ReplaceEditor(ed.Get());
    hole = new Hole();
    game->hole = hole.Get();
}

void EditorOverlayTest::TearDown() {
    ed->HideEditor();
    Editor::SetCurrent(nullptr);
    game->ReplaceEditor(nullptr);
    ed = nullptr;
    game->hole = nullptr;
    hole = nullptr;
    Menu::InstallOpenSound(savedSound.Get());
    savedSound = nullptr;
    ScreenView() = nullptr;
    CurrentKeyboardDevice() = nullptr;
    OverlayTest::TearDown();
    // The test's own reference outlasts the base teardown, as the platform was handed this device
    // in SetUp.
    keyboard = nullptr;
}

void EditorOverlayTest::Open() {
    ed->EditHole(nullptr, WidgetAction(), false);
}

Node* EditorOverlayTest::AddNode(const char* name) {
    Ref<Node> node = new Node();
    node->SetName(String::Wrap(name));
    node->AddComponent(new OutlineProbe(heard, name), true);
    node->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
    // The local reference ends here, so the pointer is good only while the hole keeps its kid.
    return node.Get();
}

std::vector<const Widget*> EditorOverlayTest::Shown() const {
    std::vector<const Widget*> widgets;
    for (int32_t i = 0; i < ed->Count(); ++i) {
        widgets.push_back(ed->At(i));
    }
    return widgets;
}

std::vector<std::string> EditorOverlayTest::SelectedNames() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < ed->Selection().Count(); ++i) {
        names.push_back(Text(ed->Selection()[i]->GetName()));
    }
    return names;
}

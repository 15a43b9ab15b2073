#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../interface/OverlayTesting.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "editor/Undoable.h"
#include "game/Hole.h"
#include "game/editor/WobbleEd.h"
#include "render/Materials.h"
#include "scene/Picking.h"
#include "scene/Renderer.h"
#include "scene/Shape.h"
#include "audio/Sound.h"
#include "ui/Joystick.h"

// The editor under test: notes the operations whose work belongs to the
// hole commands, and frames all as the editor does.
class ProbeEd : public WobbleEd {
public:
    using WobbleEd::WobbleEd;
    void DeleteSelection() override {
        notes.push_back("DeleteSelection");
        WobbleEd::DeleteSelection();
    }
    void OpenRecordEditor(HoleInfo* record, const WidgetAction& closed) override {
        notes.push_back("OpenRecordEditor");
        edited = record;
        recordClosed = closed;
    }
    Ref<Physics> MakeBody() override { return noBodies ? Ref<Physics>() : WobbleEd::MakeBody(); }
    void FrameAll() override {
        notes.push_back("FrameAll");
        WobbleEd::FrameAll();
    }

    std::vector<std::string> notes;
    // The record editor's record and closing action.
    HoleInfo* edited = nullptr;
    WidgetAction recordClosed;
    // No body can be made.
    bool noBodies = false;
};

// A shape that notes the colour of the material it is drawn with, under
// its label.
class OutlineProbe : public Shape {
public:
    OutlineProbe(std::vector<std::string>& heard_, const char* label_) : Shape(0), heard(heard_), label(label_) {}
    void Render(DrawRecord&) override {}
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;

    std::vector<std::string>& heard;
    std::string label;
};

// A renderer that notes its flushes in the same list.
class FlushProbe : public Renderer {
public:
    explicit FlushProbe(std::vector<std::string>& heard_) : heard(heard_) {}
    void Flush() override {
        heard.push_back("Flush");
        Renderer::Flush();
    }

    std::vector<std::string>& heard;
};

// A camera above the xy plane looking down -z: pixel (x, y) sees the world
// point (x, y) / 10. A cast hits the node set to be hit.
class FlatView : public PickView {
public:
    void ScreenToRay(int32_t x, int32_t y, RayQuery& query) override;
    bool RayCast(RayQuery& query) override;
    void WorldToScreen(int32_t pixel[2], const Vector& point) const override;

    Node* target = nullptr;
};

// An edit that changes nothing, a step of its own.
class NoEdit : public Undoable {
public:
    NoEdit() { flags = kFirstInGroup | kLastInGroup; }
    void Do() override {}
    void Undo() override {}
};

// A sound that counts its starts.
class CountingSound : public Sound {
public:
    int32_t Play() override {
        ++plays;
        return 0;
    }
    void Pause(int32_t) override {}
    void Resume(int32_t) override {}
    bool IsPlaying(int32_t) const override { return false; }
    bool IsPaused(int32_t) const override { return false; }
    void Stop(int32_t) override {}
    int32_t VoiceCount() const override { return 0; }

    int32_t plays = 0;
};

// The game over a 1024 x 768 screen with a probe editor in place of its own
// (the current editor), a keyboard device, a flat view, the game's camera
// current and a counted menu sound; a hole (with its facade) is the game's
// current one. Everything is put back afterwards.
class EditorOverlayTest : public OverlayTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The tools, the fixed controls, laid out and shown; mode 0.
    void Open();
    // A node of the name with an outline probe, a kid of the hole.
    Node* AddNode(const char* name);
    // The container's widgets in order.
    std::vector<const Widget*> Shown() const;
    // The editor as the devices see it.
    InputHandler& Input() { return *ed; }
    // The names of the selected nodes in order.
    std::vector<std::string> SelectedNames() const;

    Ref<ProbeEd> ed;
    Ref<Hole> hole;
    Ref<Keyboard> keyboard;
    Ref<CountingSound> sound;
    FlatView view;
    std::vector<std::string> heard;

private:
    Ref<Sound> savedSound;
};

/*
 * Logs calls on the game's interface, editor and components as text, and builds and dismantles the
 * game around each test. SetUp gives both recorders the same list, so interface and editor entries
 * interleave in call order. Their overrides log before forwarding to the base, so a recorded call
 * made inside the base version lands after its caller. The probes keep their own lists and forward
 * nothing.
 */
#include "TumblequinceTesting.h"

#include "persist/Resource.h"
#include "persist/ResourceManager.h"
#include "scene/Camera.h"
#include "scene/Container.h"

int32_t RecordingUI::SetMode(int32_t newMode) {
    events.push_back("UI:SetMode " + std::to_string(newMode));
    return WobbleUI::SetMode(newMode);
}

void RecordingUI::LayoutScreen(Viewport* viewport) {
    events.push_back("UI:LayoutScreen");
    WobbleUI::LayoutScreen(viewport);
}

void RecordingUI::OpenDialog(const String& dialogName, int32_t action, int32_t dialogMode) {
    events.push_back("UI:OpenDialog " + std::string(dialogName.Text()) + " " + std::to_string(action) + " " +
                     std::to_string(dialogMode));
    WobbleUI::OpenDialog(dialogName, action, dialogMode);
}

void RecordingUI::RefreshCourseList() {
    events.push_back("UI:RefreshCourseList");
    WobbleUI::RefreshCourseList();
}

void RecordingUI::RefreshHoleList() {
    events.push_back("UI:RefreshHoleList");
    WobbleUI::RefreshHoleList();
}

void RecordingEd::LayoutToolbar() {
    events.push_back("Editor:LayoutToolbar");
    WobbleEd::LayoutToolbar();
}

bool BehaviourProbe::Play(Signal key, float, Object*) {
    heard.push_back("Play " + std::string(key.Name().Text()));
    return true;
}

void BehaviourProbe::Stop(Signal key) {
    heard.push_back("Stop " + std::string(key.Name().Text()));
}

bool PlaySpeedProbe::Play(Signal key, float speed, Object*) {
    // The cast drops the fraction towards zero: -1.0 is noted as "-1", but 0.5 and -0.5 both as
    // "0".
    heard.push_back(std::string(key.Name().Text()) + " " + std::to_string(static_cast<int>(speed)));
    return true;
}

void TumblequinceTest::SetUp() {
    GameTest::SetUp();
    // Taken before the new camera is made, so TearDown can put the earlier one back.
    savedCamera = CurrentCamera();
    platform = new HeadlessSystem(String(), String::Wrap("logs/"), files);
    game = static_cast<Tumblequince*>(Tumblequince::Create());
    game->camera = new Camera();
    ui = new RecordingUI(game.Get(), events);
    editor = new RecordingEd(game.Get(), events);
    game->ReplaceInterface(ui.Get());
    game->ReplaceEditor(editor.Get());
}

void TumblequinceTest::TearDown() {
    // Deactivate runs only if this game is still current, and while its interface and editor are
    // still attached.
    if (CurrentGame() == game.Get()) {
        game->Deactivate();
    }
    game->ReplaceInterface(nullptr);
    game->ReplaceEditor(nullptr);
    // Every editor made itself current in turn: the last one is let go.
    Editor::SetCurrent(nullptr);
    game = nullptr;
    ui = nullptr;
    editor = nullptr;
    CurrentWorld() = nullptr;
    platform = nullptr;
    CurrentSystem() = nullptr;
    // The System's files were the tree's: the tree's own serve again.
    ResourceServices::SetCurrent(files);
    CurrentCamera() = savedCamera;
    savedCamera = nullptr;
    GameTest::TearDown();
}

// Ids count from 1, after the library's own 0: {"A", "B"} gives length 2 and nodes 1 and 2. Names
// go in unescaped, so they must hold no XML markup characters.
std::string NodeLibrary(const std::vector<std::string>& names) {
    std::string text = "<Library id=\"0\">\n\t<Contents length=\"" + std::to_string(names.size()) + "\">\n";
    int id = 1;
    for (const std::string& name : names) {
        text += "\t\t<Node id=\"" + std::to_string(id++) + "\">\n\t\t\t<Name>" + name + "</Name>\n\t\t</Node>\n";
    }
    return text + "\t</Contents>\n</Library>\n";
}

// An empty list writes no file.
void TumblequinceTest::WriteCharacters(const std::vector<std::string>& quince, const std::vector<std::string>& others) {
    if (!quince.empty()) {
        WriteObjects("Quince.cog", NodeLibrary(quince));
    }
    if (!others.empty()) {
        WriteObjects("Others.cog", NodeLibrary(others));
    }
    // The files must be written before this load.
    LoadRootAndUser();
    // Read by name only when written above; otherwise this call made no such file.
    if (!others.empty()) {
        Resource library(&ResourceKind::Objects, Resource::kRead, String::Wrap("Others"));
        ResourceManager::Load(library, false);
    }
}

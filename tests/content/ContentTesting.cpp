/*
 * Sets up the game's real content for tests in layers, each fixture adding to the one before: the
 * content alone, then an activated game, then a game started on a window, then one whose user has
 * a courses folder. Each teardown undoes its own layer and then calls the one below. The helpers
 * drive the game through frames and interface commands, and can end a run and read the courses
 * again as a new start would.
 */
#include "ContentTesting.h"

#include <cmath>
#include <filesystem>

#include "game/GameKinds.h"
#include "game/WobbleCourse.h"
#include "game/interface/NoticeBox.h"
#include "geometry/Box.h"
#include "persist/Module.h"
#include "physics/PhysicsWorld.h"
#include "render/Overlay.h"
#include "scene/Camera.h"
#include "script/ScriptLibrary.h"

void ContentTest::SetUp() {
    TumblequinceTest::SetUp();
    RegisterScriptLibrary();
    VirtualMachine::InstallModuleRunner();
    std::filesystem::create_directories(folder + "app/native/Resources");
    // The tests work on a copy in their own folder, so what they write does not touch the content
    // itself. The folders above must exist first, as the copy does not make missing parents.
    std::filesystem::copy(TQ_CONTENT_MODULE, folder + "app/native/Resources", std::filesystem::copy_options::recursive);
    // The game's own kinds, as it registers them when it starts.
    GameKinds::RegisterAll();
    // The log is captured before the modules load, so that Errors also tells of content that fails
    // while loading.
    log = std::make_unique<LogCapture>();
    LoadRootAndUser();
}

void ContentTest::TearDown() {
    log.reset();
    TumblequinceTest::TearDown();
}

std::vector<std::string> ContentTest::Errors() const {
    std::vector<std::string> errors;
    for (const std::string& line : log->Lines()) {
        if (line.find("**ERR** ") != std::string::npos) {
            errors.push_back(line);
        }
    }
    return errors;
}

// Tells how much higher the right end of the block's top edge lies than the left, in world space.
// A block with a half width of 2, turned up by 30 degrees, gives 4 * sin(30) = 2; its height
// cancels out. Without a ramp or a box the result is NAN, which fails any comparison of order.
float RampRise(Node* ramp) {
    const Box* block = ramp ? ObjectCast<Box>(ramp->FindComponent(Box::StaticClass())) : nullptr;
    if (!block) {
        return NAN;
    }
    Vector left;
    Vector right;
    ramp->WorldMatrix().Transform({-block->half.x, block->half.y, 0.0f}, left);
    ramp->WorldMatrix().Transform({block->half.x, block->half.y, 0.0f}, right);
    return right.y - left.y;
}

Ref<Object> ContentTest::Shared(const char* name) {
    return ResourceManager::CreateNode(String::Wrap(name), ResourceManager::kShared, true, false);
}

void ActiveContentTest::SetUp() {
    ContentTest::SetUp();
    game->Activate(String());
    CurrentCamera() = game->camera;
    // The screen size is global, so the old one is kept for TearDown to put back.
    savedScreen = ScreenSize;
    ScreenSize = {1024, 600};
}

void ActiveContentTest::TearDown() {
    game->Unload();
    game->holeRecord = nullptr;
    game->courses.SetCount(0);
    PhysicsWorld::ReleaseCurrent();
    ScreenSize = savedScreen;
    ContentTest::TearDown();
}

void StartUpContentTest::SetUp() {
    ActiveContentTest::SetUp();
    // The user's module from the base SetUp is taken out again, so a run begins without it.
    Module::Unload(user.Get());
    user = nullptr;
    OpenDevice();
}

void StartUpContentTest::TearDown() {
    Overlay::Hide(&game->Interface());
    game->Controls().DetachFromAll(kRequest);
    // The list shrinks with each removal, so index 0 is the next device every time.
    while (platform->Devices().Count() > 0) {
        platform->TakeOutDevice(0);
    }
    ActiveContentTest::TearDown();
}

void StartUpContentTest::RunOnWindow(float dpi) {
    platform->SetScreenSize(1024, 768, 0);
    // A dpi of zero or less leaves the screen's own value.
    if (dpi > 0.0f) {
        platform->Screen()->DPI = dpi;
    }
    // The frames are queued before Run, which works through them.
    platform->QueueFrames(60, 16);
    game->Run(ProgramArguments());
}

void StartUpContentTest::ReadCoursesAgain() {
    game->Unload();
    game->holeRecord = nullptr;
    game->course = nullptr;
    // The old courses must be gone before the archive is scanned, or they would be listed beside
    // the new ones.
    game->courses.SetCount(0);
    game->unmatchedCourses.Clear();
    game->ScanArchive();
    platform->LoadObject(String::Wrap("Tumblequince"), game.Get());
    game->progressDirty = 1;
    game->UpdateProgress(nullptr);
}

std::string StartUpContentTest::NoticeShown() {
    const NoticeBox* box = ui->Notice();
    // A notice may exist without being among the interface's widgets; that counts as none shown
    // and gives an empty string.
    if (!box || ui->IndexOf(box) < 0) {
        return std::string();
    }
    EXPECT_EQ(ui->Mode(), WobbleUI::kDialog);
    return Text(box->Sentence());
}

void StartUpContentTest::DismissNotice() {
    Frames(40);
    // The button is expected as the second of two widgets, and its action is sent directly instead
    // of through a press.
    ASSERT_EQ(ui->Count(), 2);
    const WidgetAction button = ui->At(1)->Action();
    Command(button.id, button.value);
    Frames(40);
}

void StartUpContentTest::Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        platform->Frame(16);
    }
}

// The first course of that name, or null. The list owns it, so the pointer should not be kept
// across ReadCoursesAgain, which empties the list.
WobbleCourse* StartUpContentTest::Listed(const char* name) const {
    for (const Ref<WobbleCourse>& course : game->courses) {
        if (Text(course->name) == name) {
            return course.Get();
        }
    }
    return nullptr;
}

void StartUpContentTest::Restart(bool saved) {
    Frames(40);
    Command(WobbleUI::kMainMenu, -1);
    // Saving has to come before the records are dropped. Without it the new run sees just what had
    // been saved earlier.
    if (saved) {
        game->SaveState();
    }
    // The lists and the editor of the run that ends go with its records.
    ui->CourseMenu().RemoveAll();
    ui->HoleMenu().RemoveAll();
    game->CourseEditor().holeRecord = nullptr;
    ReadCoursesAgain();
    Frames(40);
    Command(WobbleUI::kMainMenu, -1);
    Frames(40);
}

void PlayerCoursesContentTest::SetUp() {
    StartUpContentTest::SetUp();
    // The folder has to be there before the run, which is when the game looks for courses.
    std::filesystem::create_directories(folder + "data/User/Courses");
    RunOnWindow();
}

void PlayerCoursesContentTest::TearDown() {
    ui->CourseMenu().RemoveAll();
    ui->HoleMenu().RemoveAll();
    StartUpContentTest::TearDown();
}

void StartUpContentTest::Command(int32_t id, int32_t value) {
    WidgetAction action;
    action.target = ui.Get();
    action.id = id;
    action.value = value;
    ui->HandleAction(&action);
}

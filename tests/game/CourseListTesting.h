#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "HoleTesting.h"
#include "TumblequinceTesting.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/ParticlePresets.h"
#include "game/WobbleCourse.h"
#include "persist/StreamTranslator.h"
#include "physics/PhysicsWorld.h"

// A course file's text: its Level and one hole record per Map, each with as
// many unfound stars as the count says.
inline std::string CourseText(int level, const std::vector<std::pair<std::string, int>>& holes) {
    std::string text = "<Course id=\"0\">\n\t<Level>" + std::to_string(level) + "</Level>\n\t<Holes length=\"" +
                       std::to_string(holes.size()) + "\">\n";
    int id = 1;
    for (const auto& [map, stars] : holes) {
        text += "\t\t<HoleInfo id=\"" + std::to_string(id++) + "\">\n\t\t\t<Map>" + map + "</Map>\n";
        if (stars > 0) {
            text += "\t\t\t<Tokens length=\"" + std::to_string(stars) + "\">" + std::string(stars, '0') + "</Tokens>\n";
        }
        text += "\t\t</HoleInfo>\n";
    }
    return text + "\t</Holes>\n</Course>\n";
}

// The interface of a start-up under test: notes the loading screen, the
// fly-through and its set-up in the shared list, without drawing or loading
// anything of its own.
class StartUpUI : public RecordingUI {
public:
    using RecordingUI::RecordingUI;
    void ShowSplash() override { events.push_back("UI:ShowSplash"); }
    void Init() override { events.push_back("UI:Init"); }
    void StartFlyThrough() override { events.push_back("UI:StartFlyThrough"); }
};

// The game with the start-up interface, its kinds of resource, and folders
// for courses and holes in the root module and in "User" (nothing loaded).
class CourseListTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        GameKinds::RegisterAll();
        for (const char* path : {kRootCourses, kRootHoles, kUserCourses, kUserHoles}) {
            std::filesystem::create_directories(folder + path);
        }
        startUp = new StartUpUI(game.Get(), events);
        game->ReplaceInterface(startUp.Get());
    }
    void TearDown() override {
        game->Unload();
        game->holeRecord = nullptr;
        game->CurrentRun().holeRecord = nullptr;
        PhysicsWorld::ReleaseCurrent();
        TumblequinceTest::TearDown();
        startUp = nullptr;
    }

    void WriteCourse(const char* courses, const std::string& fileName, const std::string& text) {
        Write(std::string(courses) + fileName + ".cog", text);
    }
    // A hole file of one node, "Rock", and the tokens of the names.
    void WriteHole(const std::string& name, const std::vector<std::string>& tokens = {}) {
        std::vector<std::string> kids = {"Rock"};
        kids.insert(kids.end(), tokens.begin(), tokens.end());
        Write(std::string(kRootHoles) + name + ".cog", TemplateText(kids));
    }
    // The modules, the characters, both particle presets and the game's
    // camera current: what a hole needs to start.
    void ReadyToPlay() {
        LoadRootAndUser();
        game->FindCharacters();
        game->sparkler = new Sparkler();
        game->juicer = new Juicer();
        CurrentCamera() = game->camera;
    }

    // The names of the listed courses, in list order.
    std::vector<std::string> CourseNames() const {
        std::vector<std::string> names;
        for (const Ref<WobbleCourse>& course : game->courses) {
            names.push_back(Text(course->GetName()));
        }
        return names;
    }
    // The listed course of the name; null when none is.
    WobbleCourse* Course(const char* name) const {
        for (const Ref<WobbleCourse>& course : game->courses) {
            if (Text(course->GetName()) == name) {
                return course.Get();
            }
        }
        return nullptr;
    }

    static constexpr const char* kRootCourses = "app/native/Resources/Courses/";
    static constexpr const char* kRootHoles = "app/native/Resources/Holes/";
    static constexpr const char* kUserCourses = "data/User/Courses/";
    static constexpr const char* kUserHoles = "data/User/Holes/";
    static constexpr const char* kUserArchive = "data/User/Archive/Holes/";
    static constexpr const char* kSavePath = "data/User/Games/Tumblequince.cog";

    Ref<StartUpUI> startUp;
};

#include "ContentTesting.h"
#include "DrawnParts.h"
#include "FlatBox.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <sstream>

#include "animation/Animator.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/HoleSnapshot.h"
#include "game/ParticlePresets.h"
#include "game/WobbleCourse.h"
#include "game/objects/Barrel.h"
#include "game/objects/Bomb.h"
#include "game/objects/Bubble.h"
#include "game/objects/Cannon.h"
#include "game/objects/Flipper.h"
#include "game/objects/Rope.h"
#include "game/objects/GameSignals.h"
#include "game/objects/Rope.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "geometry/Box.h"
#include "geometry/Curve.h"
#include "geometry/Mesh.h"
#include "geometry/ShapeFrames.h"
#include "persist/Resource.h"
#include "persist/StreamTranslator.h"
#include "physics/PhysicsWorld.h"
#include "runtime/Start.h"
#include "core/Random.h"
#include "core/RayQuery.h"
#include "core/ScreenSize.h"
#include "render/Materials.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Message.h"
#include "scene/Physics.h"
#include "scene/Renderer.h"
#include "ui/Label.h"
#include "ui/WidgetContainer.h"

namespace {

// The course files in the order the game lists them.
const char* const kCourseFiles[] = {"FirstFlight", "StarTrail"};

// The first of the hole's top-level nodes that is a T; null for none.
template <class T>
T* FirstKid(Hole* hole) {
    for (const Ref<Node>& kid : hole->GetKids()) {
        if (T* found = ObjectCast<T>(kid.Get())) {
            return found;
        }
    }
    return nullptr;
}

// A course file read as the game's course scan reads it: through the stream
// its extension picks, named after its file.
Ref<WobbleCourse> ReadCourse(const char* fileName) {
    Resource record(&GameKinds::Courses(), Resource::kRead, String::Wrap(fileName));
    const Ref<StreamTranslator> stream = StreamTranslator::Create(record);
    if (!stream) {
        return nullptr;
    }
    ++LoadingDepth;
    const Ref<Object> read = stream->ReadObject(Property::Empty());
    --LoadingDepth;
    Ref<WobbleCourse> course = ObjectCast<WobbleCourse>(read.Get());
    if (course) {
        course->SetFileName(String::Wrap(fileName));
    }
    return course;
}

std::string SourceText(const std::string& path) {
    std::ifstream in(std::string(TQ_CONTENT_SOURCE) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names of the elements at the depth (in tabs) of an object file's text,
// in order; a list element's own items are not descended into.
std::vector<std::string> ElementsAt(const std::string& text, int depth) {
    std::vector<std::string> names;
    const std::regex opening("^" + std::string(static_cast<size_t>(depth), '\t') + "<([A-Za-z]+)[ >/]");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_search(line, match, opening)) {
            names.push_back(match[1]);
        }
    }
    return names;
}

// A drawing pass that notes what it is handed.
class NotingRenderer : public Renderer {
public:
    void Submit(Shape* shape, Object*, const Matrix&, int32_t) override { shapes.push_back(shape); }
    std::vector<Shape*> shapes;
};

// A drawing pass that notes each material it is handed with the lights
// (the key of the group it falls in) it would be drawn under, and where.
class LightNotingRenderer : public Renderer {
public:
    struct Item {
        Shape* shape;
        Object* shader;
        Object* lights;
        Vector at;
    };
    void BeginGroup(const Ref<Object>& key) override { lights = key.Get(); }
    void Submit(Shape* shape, Object* shader, const Matrix& world, int32_t) override {
        items.push_back({shape, shader, lights, world.Row(3)});
    }
    Object* lights = nullptr;
    std::vector<Item> items;
};

// Whether the light, or a light of the set however deep, lights geometry
// with some colour.
bool LightsGeometry(const Light* light) {
    if (!light) {
        return false;
    }
    if (light->kind == LightKind::kSet) {
        for (const Ref<Light>& held : static_cast<const LightSet*>(light)->lights) {
            if (LightsGeometry(held.Get())) {
                return true;
            }
        }
        return false;
    }
    const auto some = [](const Colour& c) { return c.r > 0.0f || c.g > 0.0f || c.b > 0.0f; };
    return light->LightsGeometry() && (some(light->Diffuse) || some(light->Ambient));
}

// The curves named "Facade" on the nodes, however deep.
void FacadeCurves(Node* node, std::vector<Curve*>& found) {
    for (int32_t i = 0; i < node->ComponentCount(); ++i) {
        Curve* curve = ObjectCast<Curve>(node->GetComponentAt(i));
        if (curve && Text(curve->GetName()) == "Facade") {
            found.push_back(curve);
        }
    }
    if (Container* container = ObjectCast<Container>(node)) {
        for (const Ref<Node>& kid : container->GetKids()) {
            FacadeCurves(kid.Get(), found);
        }
    }
}

// The triangles of a facade's mesh, three corners each.
std::vector<Vector> FacadeTriangles(const Facade& facade) {
    std::vector<Vector> corners;
    const Mesh* mesh = facade.OutlineMesh.Get();
    if (!mesh) {
        return corners;
    }
    int32_t stride = 0;
    const uint8_t* vertices = mesh->GetElement(Format::kPositionElement, stride);
    const uint16_t* indices = mesh->GetIndexData(Format::kIndex16);
    const int32_t count = mesh->IndexDataCount(Format::kIndex16);
    for (int32_t i = 0; i < count; ++i) {
        corners.push_back(*reinterpret_cast<const Vector*>(vertices + static_cast<size_t>(indices[i]) * stride));
    }
    return corners;
}

// Whether the point lies inside one of the triangles (either winding).
bool Covers(const std::vector<Vector>& triangles, float x, float y) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        float sides[3];
        for (size_t k = 0; k < 3; ++k) {
            const Vector& a = triangles[i + k];
            const Vector& b = triangles[i + (k + 1) % 3];
            sides[k] = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        }
        const bool left = sides[0] > 0.0f && sides[1] > 0.0f && sides[2] > 0.0f;
        const bool right = sides[0] < 0.0f && sides[1] < 0.0f && sides[2] < 0.0f;
        if (left || right) {
            return true;
        }
    }
    return false;
}

// The game over the content module with both courses in its list, its
// characters found, the tee and the particle presets made.
class CourseContent : public ActiveContentTest {
protected:
    void SetUp() override {
        ActiveContentTest::SetUp();
        for (const char* fileName : kCourseFiles) {
            const Ref<WobbleCourse> course = ReadCourse(fileName);
            ASSERT_TRUE(course) << fileName;
            game->courses.Append(course);
        }
        game->progressDirty = 1;
    }

    WobbleCourse& Course(int32_t i) { return *game->courses[i]; }

    // The game ready to play any hole: its characters found, the particle
    // presets made and every tutorial read before (a tutorial would pause
    // the hole until its button is pressed).
    void ReadyToPlay() {
        game->FindCharacters();
        game->sparkler = new Sparkler();
        game->juicer = new Juicer();
        for (const Ref<WobbleCourse>& course : game->courses) {
            for (int32_t i = 0; i < course->holes.Count(); ++i) {
                if (!course->holes[i]->tutorial.IsEmpty()) {
                    game->tutorials.Append(course->holes[i]->tutorial);
                }
            }
        }
    }

    // The player's pull held over the frames a drag takes: the arm turns to
    // it and the band draws the character back.
    void Pull(const Vector2& pull) {
        game->tee->Aim(pull);
        for (int frame = 0; frame < 10; ++frame) {
            platform->Frame(16);
        }
    }

    // Plays every hole of both courses in turn from its start, handing each
    // to the check with its course.
    void ForEachHole(const std::function<void(const WobbleCourse&, Hole*)>& check) {
        for (const Ref<WobbleCourse>& course : game->courses) {
            for (int32_t i = 0; i < course->holes.Count(); ++i) {
                HoleInfo* record = course->holes[i];
                SCOPED_TRACE(Text(record->map));
                game->PlayHole(record, true);
                Hole* hole = ObjectCast<Hole>(game->hole.Get());
                ASSERT_TRUE(hole);
                check(*course, hole);
            }
        }
    }
};

TEST_F(CourseContent, BothCourseFilesReadInTheirOrderWithEveryHoleRecord) {
    ASSERT_EQ(game->courses.Count(), 2);
    // The game's order: the course of a positive Level before the one that
    // needs stars.
    EXPECT_EQ(WobbleCourse::CompareOrder(&Course(0), &Course(1)), 1);
    EXPECT_EQ(Text(Course(0).GetName()), "First Flight");
    EXPECT_EQ(Course(0).level, 1);
    EXPECT_EQ(Text(Course(1).GetName()), "Star Trail");
    EXPECT_EQ(Course(1).level, -3);
    EXPECT_EQ(Course(1).StarsToUnlock(), 3);

    struct Expected {
        const char* map;
        HoleType type;
        bool tutorial;
    };
    const std::vector<Expected> first = {
        {"FirstHop", HoleType::kDefault, true},     {"BarrelRoll", HoleType::kDefault, true},
        {"LongBounce", HoleType::kDistance, false}, {"FlipSide", HoleType::kDefault, true},
        {"CannonCove", HoleType::kCannons, true},   {"HoldTheLine", HoleType::kEndurance, false},
        {"KnockDown", HoleType::kDemolition, true}, {"PullingPower", HoleType::kDefault, false},
        {"FloatAway", HoleType::kDefault, true},    {"RopeSwing", HoleType::kDefault, true}};
    ASSERT_EQ(Course(0).holes.Count(), static_cast<int32_t>(first.size()));
    for (size_t i = 0; i < first.size(); ++i) {
        const HoleInfo& hole = *Course(0).holes[static_cast<int32_t>(i)];
        SCOPED_TRACE(first[i].map);
        EXPECT_EQ(Text(hole.map), first[i].map);
        EXPECT_EQ(hole.type, first[i].type);
        EXPECT_EQ(!hole.tutorial.IsEmpty(), first[i].tutorial);
        EXPECT_FALSE(hole.GetName().IsEmpty());
        EXPECT_EQ(hole.tokens.Size(), 1);
        EXPECT_EQ(hole.StarsToUnlock(), 0);
    }
    // "Unlockable" (3, 1, 1): the trail's holes need 3 and 4 stars.
    ASSERT_EQ(Course(1).holes.Count(), 2);
    EXPECT_EQ(Course(1).holes[0]->StarsToUnlock(), 3);
    EXPECT_EQ(Course(1).holes[1]->StarsToUnlock(), 4);

    // The files hold the course's properties in the class's order, and each
    // hole record's in the record's.
    const std::vector<std::string> courseOrder = {"Name", "Description", "Level", "Holes", "Unlockable", "Focus"};
    const std::vector<std::string> holeOrder = {"Name", "PlayCount", "CompleteCount", "TotalTime",
                                                "Map",  "Type",      "Score",         "WorldRecord",
                                                "Tutorial", "Tokens", "Zoom",         "Mode"};
    for (const char* fileName : kCourseFiles) {
        SCOPED_TRACE(fileName);
        const std::string text = SourceText(std::string("Courses/") + fileName + ".cog");
        for (const auto& [depth, order] : {std::make_pair(1, courseOrder), std::make_pair(3, holeOrder)}) {
            size_t at = 0;
            for (const std::string& element : ElementsAt(text, depth)) {
                if (element == "HoleInfo") {
                    continue;
                }
                const auto found = std::find(order.begin(), order.end(), element);
                ASSERT_NE(found, order.end()) << element;
                const size_t index = static_cast<size_t>(found - order.begin());
                // A new hole record starts again at its first property.
                if (depth == 3 && index < at && element == "Name") {
                    at = 0;
                }
                EXPECT_GE(index, at) << element;
                at = index;
            }
        }
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(CourseContent, EveryTutorialAHoleNamesIsADialog) {
    int32_t tutorials = 0;
    for (const Ref<WobbleCourse>& course : game->courses) {
        for (int32_t i = 0; i < course->holes.Count(); ++i) {
            const String& tutorial = course->holes[i]->tutorial;
            if (tutorial.IsEmpty()) {
                continue;
            }
            ++tutorials;
            const std::string name = "Dialogs#" + Text(tutorial);
            EXPECT_TRUE(ObjectCast<WidgetContainer>(Shared(name.c_str()).Get())) << name;
        }
    }
    EXPECT_EQ(tutorials, 7);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// The sentences of a dialog's lines, lower case: its labels' texts joined
// and cut at each full stop.
std::vector<std::string> DialogSentences(const Object* shared) {
    std::string text;
    if (const WidgetContainer* dialog = ObjectCast<WidgetContainer>(shared)) {
        for (int32_t i = 0; i < dialog->Count(); ++i) {
            if (const Label* label = ObjectCast<Label>(dialog->At(i))) {
                text += Text(label->Text()) + " ";
            }
        }
    }
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    std::vector<std::string> sentences;
    std::istringstream parts(text);
    std::string sentence;
    while (std::getline(parts, sentence, '.')) {
        sentences.push_back(sentence);
    }
    return sentences;
}

// What a tap in flight can set off: the objects that hand the game their
// pending action.
bool AwaitsATap(const Node* kid) {
    if (const Cannon* cannon = ObjectCast<Cannon>(kid)) {
        return !(cannon->cannonFlags & Cannon::kAutoFire) && !ObjectCast<ProjectileCannon>(kid);
    }
    return ObjectCast<Bubble>(kid) || ObjectCast<Rope>(kid) || ObjectCast<Bomb>(kid);
}

TEST_F(CourseContent, NoHoleHoldsTheCharacterForGoodAndEveryTutorialNamesControlsTheGameHas) {
    // A plain barrel holds the character still with nothing to move it on:
    // only a goal may do that. A drag launches from the tee alone, and a tap
    // needs something in the hole that answers it.
    ReadyToPlay();
    int32_t tutorials = 0;
    ForEachHole([&](const WobbleCourse&, Hole* hole) {
        bool tappable = false;
        for (const Ref<Node>& kid : hole->GetKids()) {
            EXPECT_FALSE(kid->GetClass() == Barrel::StaticClass()) << Text(kid->GetName());
            tappable = tappable || AwaitsATap(kid.Get());
        }
        const HoleInfo* record = game->holeRecord;
        if (!record || record->tutorial.IsEmpty()) {
            return;
        }
        ++tutorials;
        const std::string name = "Dialogs#" + Text(record->tutorial);
        for (const std::string& sentence : DialogSentences(Shared(name.c_str()).Get())) {
            if (sentence.find("drag") != std::string::npos || sentence.find("pull") != std::string::npos) {
                EXPECT_NE(sentence.find("tumblequince"), std::string::npos) << name << ":" << sentence;
            }
            if (sentence.find("tap") != std::string::npos) {
                EXPECT_TRUE(tappable) << name << ":" << sentence;
            }
        }
    });
    EXPECT_EQ(tutorials, 7);
}

TEST_F(CourseContent, TheTrailStaysLockedUntilThreeStarsOfTheFirstCourseAreFound) {
    struct Case {
        std::vector<int32_t> found;  // holes of the first course whose star is found
        int32_t courseLocked;
        std::string holesLocked;
    };
    for (const Case& c : std::vector<Case>{{{}, 1, "11"},
                                           {{0, 4}, 1, "11"},
                                           {{0, 4, 9}, 0, "01"},
                                           {{1, 2, 3, 6}, 0, "00"}}) {
        SCOPED_TRACE(c.found.size());
        for (int32_t i = 0; i < Course(0).holes.Count(); ++i) {
            Course(0).holes[i]->tokens.ClearAll();
        }
        for (int32_t hole : c.found) {
            Course(0).holes[hole]->tokens.Set(0);
        }
        game->progressDirty = 1;
        game->UpdateProgress(nullptr);
        EXPECT_EQ(Course(0).locked, 0);
        EXPECT_EQ(Course(1).locked, c.courseLocked);
        std::string locks;
        for (int32_t i = 0; i < Course(1).holes.Count(); ++i) {
            locks += Course(1).holes[i]->locked ? '1' : '0';
        }
        EXPECT_EQ(locks, c.holesLocked);
    }
    // The first course opens its holes one after another.
    EXPECT_EQ(Course(0).holes[0]->locked, 0);
    EXPECT_EQ(Course(0).holes[1]->locked, 1);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(CourseContent, TheSceneryOutlinesMakeTheFacadeAndAreNotDrawnInPlay) {
    game->FindCharacters();
    ForEachHole([](const WobbleCourse&, Hole* hole) {
        std::vector<Curve*> outlines;
        FacadeCurves(hole, outlines);
        EXPECT_GE(outlines.size(), 1u);
        // The hole draws its facade, and none of the curves it is made
        // from: those are the editor's lines.
        NotingRenderer renderer;
        hole->Draw(renderer, IdentityMatrix);
        EXPECT_NE(std::find(renderer.shapes.begin(), renderer.shapes.end(), static_cast<Shape*>(&hole->facade)),
                  renderer.shapes.end());
        for (Shape* shape : renderer.shapes) {
            EXPECT_FALSE(ObjectCast<Curve>(shape)) << Text(shape->GetName());
        }
    });
}

// The facade is the dark ground under the scenery's outlines: it must leave
// the sky over every hole open, where the tee, the goal and the star are,
// and fill in under the tee down to the bottom of the play area.
TEST_F(CourseContent, EveryFacadeFillsUnderTheGroundAndLeavesTheSkyOpen) {
    game->FindCharacters();
    ForEachHole([&](const WobbleCourse&, Hole* hole) {
        ASSERT_TRUE(Facade::VolumeBox(hole));
        hole->facade.Build();
        const std::vector<Vector> triangles = FacadeTriangles(hole->facade);
        ASSERT_FALSE(triangles.empty());

        // Within the play area (give or take the rounding of a ray's end on
        // its side), and nowhere near its top.
        const FacadeBounds bounds = hole->facade.Bounds();
        const float rounding = 1e-3f;
        for (const Vector& corner : triangles) {
            EXPECT_GE(corner.x, bounds.left - rounding);
            EXPECT_LE(corner.x, bounds.right + rounding);
            EXPECT_GE(corner.y, bounds.bottom - rounding);
            EXPECT_LT(corner.y, bounds.top - 1.0f);
        }
        const float middle = (bounds.left + bounds.right) / 2;
        EXPECT_FALSE(Covers(triangles, middle, bounds.top - 0.5f));
        const Vector tee = game->tee->WorldPosition();
        ASSERT_EQ(game->goals.Count(), 1);
        const Vector goal = game->goals[0]->WorldPosition();
        ASSERT_EQ(hole->Tokens().Count(), 1);
        const Vector star = hole->Tokens()[0]->WorldPosition();
        EXPECT_FALSE(Covers(triangles, tee.x, tee.y));
        EXPECT_FALSE(Covers(triangles, goal.x, goal.y));
        EXPECT_FALSE(Covers(triangles, star.x, star.y));
        // The tee stands on ground whose facade reaches the bottom.
        EXPECT_TRUE(Covers(triangles, tee.x, tee.y - 1.0f));
        EXPECT_TRUE(Covers(triangles, tee.x, bounds.bottom + 0.5f));
    });
}

TEST_F(CourseContent, EveryColouredLitMaterialInPlayHasALightReachingIt) {
    // A lit material that no light reaches draws black: the scene draws
    // the hole, its backdrop, the tee and the character lit by the lights
    // of the containers they stand in.
    game->FindCharacters();
    ForEachHole([](const WobbleCourse&, Hole* hole) {
        LightNotingRenderer renderer;
        hole->Draw(renderer, IdentityMatrix);
        EXPECT_GE(renderer.items.size(), 6u);
        for (const LightNotingRenderer::Item& item : renderer.items) {
            const UberShader* material = ObjectCast<UberShader>(item.shader);
            // A black material looks the same under any light.
            if (!material || !material->IsLit() ||
                (material->colour.r == 0.0f && material->colour.g == 0.0f && material->colour.b == 0.0f)) {
                continue;
            }
            EXPECT_TRUE(LightsGeometry(ObjectCast<Light>(item.lights))) << Text(item.shape->GetName());
        }
    });
}

TEST_F(CourseContent, EveryHoleLoadsStartsAndRunsTenSecondsUntouched) {
    game->FindCharacters();
    ASSERT_TRUE(game->tee);
    // The classes of the first course's nodes: together they use every game
    // object.
    std::set<std::string> firstCourseClasses;
    game->sparkler = new Sparkler();
    game->juicer = new Juicer();
    // Each particle system notes on being made that its bounds are
    // unlimited; that is all the two presets may log.
    const std::vector<std::string> presets = Errors();
    EXPECT_EQ(presets.size(), 2u);
    // The tutorials were read before: a tutorial would pause the hole
    // until its button is pressed.
    for (const Ref<WobbleCourse>& course : game->courses) {
        for (int32_t i = 0; i < course->holes.Count(); ++i) {
            if (!course->holes[i]->tutorial.IsEmpty()) {
                game->tutorials.Append(course->holes[i]->tutorial);
            }
        }
    }
    ForEachHole([&](const WobbleCourse& course, Hole* hole) {
        // The solver the hole's file makes is the hole's physics, so the
        // hole steps it, however many holes were played before.
        WobbleSolver* solver = ObjectCast<WobbleSolver>(CurrentPhysicsWorld());
        ASSERT_TRUE(solver);
        EXPECT_EQ(hole->physics, solver);
        // The template's backdrop came in with the hole.
        int32_t backdrop = 0;
        for (const Ref<Node>& kid : hole->GetKids()) {
            backdrop += (kid->flags & Hole::kTemplateNode) ? 1 : 0;
            if (&course == game->courses[0].Get()) {
                firstCourseClasses.insert(kid->GetClass()->name.Text());
                // A flipper swings by the animation it plays: without it
                // the paddle never moves.
                if (kid->IsA(Flipper::StaticClass())) {
                    Animator* animator = ObjectCast<Animator>(kid->FindComponent(Animator::StaticClass()));
                    EXPECT_TRUE(animator && animator->FindAnimation(GameSignals::Fire(), 0, 0))
                        << Text(kid->GetName());
                }
            }
        }
        EXPECT_GE(backdrop, 2);
        EXPECT_GE(hole->GetKids().Count(), 6);
        EXPECT_EQ(hole->Tokens().Count(), 1);
        EXPECT_TRUE(hole->FlyThrough);
        // The tee stands on the hole's start, holding the character.
        Array<Node*> starts;
        hole->FindAll(Start::StaticClass(), starts);
        ASSERT_EQ(starts.Count(), 1);
        EXPECT_EQ(game->tee->GetParent(), hole);
        const Vector tee = game->tee->WorldPosition();
        const Vector start = starts[0]->WorldPosition();
        EXPECT_FLOAT_EQ(tee.x, start.x);
        EXPECT_FLOAT_EQ(tee.y, start.y);
        EXPECT_EQ(game->tee->State(), Tee::kLoaded);
        ASSERT_TRUE(game->Character());
        // The hole's own character when it names one.
        if (!hole->Character.IsEmpty()) {
            EXPECT_EQ(Text(game->Character()->GetName()), Text(hole->Character));
        }
        EXPECT_EQ(game->tee->Character(), game->Character());
        EXPECT_TRUE(game->volumeZone.valid);
        EXPECT_EQ(game->thumbnailZone.valid != 0, hole->Thumbnail != nullptr);
        EXPECT_EQ(game->aimZone.valid != 0, hole->AimZone != nullptr);
        EXPECT_EQ(game->playZone.valid != 0, hole->PlayZone != nullptr);
        // Only a hole with something that moves has a starting state to
        // take back.
        bool moves = false;
        for (const Ref<Node>& kid : hole->GetKids()) {
            moves = moves || HoleSnapshot::IsMovable(kid.Get());
        }
        EXPECT_EQ(game->snapshot.HasCapture(), moves);
        EXPECT_EQ(game->goals.Count(), 1);
        const int32_t stepsBefore = solver->steps;
        for (int frame = 0; frame < 600; ++frame) {
            platform->Frame(16);
        }
        EXPECT_GE(solver->steps - stepsBefore, 590);
        // What has a body stands on the scenery: nothing fell out of the
        // bottom of the play area.
        for (const Physics* body : solver->HoleBodies()) {
            EXPECT_GT(body->owner->WorldPosition().y, game->volumeZone.bottom) << Text(body->owner->GetName());
        }
        // Nobody touched it: the character still waits in the tee.
        EXPECT_EQ(game->tee->State(), Tee::kLoaded);
    });
    // No plain barrel: one holds the character for good (see below).
    for (const char* gameClass : {"Goal", "Cannon", "ProjectileCannon", "Projectile", "Token", "Flipper",
                                  "Bumper", "Destructablock", "Bomb", "Magnet", "Bubble", "Rope", "Start"}) {
        EXPECT_TRUE(firstCourseClasses.count(gameClass)) << gameClass;
    }
    EXPECT_EQ(Errors(), presets);
}

// The top of the hole's solid scenery (its kids without a body, but for
// the tee that holds the character) straight under a point; false when
// nothing solid lies within the depth below it.
bool GroundUnder(Hole* hole, const Node* tee, const Vector& point, float depth, float& top) {
    RayQuery query;
    query.origin = point;
    query.direction = {0.0f, -depth, 0.0f};
    query.distance = 1.0f;
    query.mask = ComponentFlag::kSolid;
    for (const Ref<Node>& kid : hole->GetKids()) {
        if (!kid->physics && kid.Get() != tee) {
            kid->RayCast(query, query);
        }
    }
    if (!(query.distance < 1.0f)) {
        return false;
    }
    top = point.y - depth * query.distance;
    return true;
}

// The ground under the tee: the character it holds is left out of the cast.
bool GroundUnderTee(Hole* hole, const Node* tee, float& top) {
    return GroundUnder(hole, tee, tee->WorldPosition() + Vector{0.0f, 0.5f, 0.0f}, 10.0f, top);
}

TEST_F(CourseContent, ACharacterDroppedOrLaunchedUpFromTheTeeComesToRestOnTheGroundUnderIt) {
    // The ground and the character's body are solid, whatever the hole and
    // however hard the character comes down on it: from the tee itself,
    // and from launches straight up at half and at full pull.
    ReadyToPlay();
    const float radius = 0.5f;  // the character's "Body"
    const float sunk = 0.1f;    // where it may rest pressed into the ground
    for (const float pull : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(pull);
        ForEachHole([&](const WobbleCourse&, Hole* hole) {
            ASSERT_EQ(game->tee->State(), Tee::kLoaded);
            WobbleTot* character = game->Character();
            ASSERT_TRUE(character && character->physics);
            const Vector tee = game->tee->WorldPosition();
            float ground = 0.0f;
            ASSERT_TRUE(GroundUnderTee(hole, game->tee.Get(), ground));
            if (pull == 0.0f) {
                game->tee->Unload();
            } else {
                Pull({0.0f, -pull});
                ASSERT_TRUE(game->tee->Launch());
            }
            // Drawn back it may sink into the ground: what counts is where it
            // flies once free.
            float lowest = std::numeric_limits<float>::infinity();
            float highest = -lowest;
            // A full pull's flight up and down takes some four seconds.
            for (int frame = 0; frame < 600; ++frame) {
                platform->Frame(16);
                if (game->tee->State() == Tee::kEmpty) {
                    const float y = character->WorldPosition().y;
                    lowest = std::min(lowest, y);
                    highest = std::max(highest, y);
                }
            }
            EXPECT_EQ(game->tee->State(), Tee::kEmpty);
            EXPECT_EQ(character->GetParent(), hole);
            if (pull > 0.0f) {
                EXPECT_GT(highest, ground + 2.0f * pull);
            }
            // It comes down as fast as it went up; a step at that speed may
            // carry it into the ground by that step's travel before the
            // contact pushes it out, never through.
            const float landingStep = Tee::kLaunchSpeed * pull * 0.016f;
            EXPECT_GE(lowest, ground + radius - std::max(sunk, landingStep));
            const Vector at = character->WorldPosition();
            EXPECT_NEAR(at.y, ground + radius, sunk);
            EXPECT_NEAR(at.x, tee.x, 0.5f);
            EXPECT_LT(character->physics->velocity.LengthSquared(), 0.01f);
        });
    }
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(CourseContent, ACharacterLaunchedGentlyForwardTumblesToRestOnTheGround) {
    // A round character would roll on for ever on the flat: nothing but its
    // shape takes the roll out of it.
    ReadyToPlay();
    game->PlayHole(Course(0).holes[0], true);
    Hole* hole = ObjectCast<Hole>(game->hole.Get());
    ASSERT_TRUE(hole);
    WobbleTot* character = game->Character();
    ASSERT_TRUE(character && character->physics);
    const Vector tee = game->tee->WorldPosition();
    float ground = 0.0f;
    ASSERT_TRUE(GroundUnderTee(hole, game->tee.Get(), ground));
    Pull({-0.3f, -0.3f});
    ASSERT_TRUE(game->tee->Launch());
    for (int frame = 0; frame < 480; ++frame) {
        platform->Frame(16);
    }
    const Vector at = character->WorldPosition();
    EXPECT_GT(at.x, tee.x + 1.0f);
    EXPECT_NEAR(at.y, ground + 0.5f, 0.1f);
    EXPECT_LT(character->physics->velocity.LengthSquared(), 0.01f);
    EXPECT_LT(character->physics->spin.LengthSquared(), 0.01f);
}

TEST_F(CourseContent, EveryRampRisesTheWayPlayGoesFromTheTee) {
    // A ramp on the way from the tee to the goal is there to be run up: its
    // end towards the goal stands higher. A node's rotation turns points by
    // the conjugate of its quaternion, so a ramp rising towards +x is
    // written with a negative z part.
    ReadyToPlay();
    int32_t ramps = 0;
    ForEachHole([&](const WobbleCourse&, Hole* hole) {
        ASSERT_EQ(game->goals.Count(), 1);
        const float way = game->goals[0]->WorldPosition().x > game->tee->WorldPosition().x ? 1.0f : -1.0f;
        const Array<Ref<Node>> kids = hole->GetKids();
        for (int32_t i = 0; i < kids.Count(); ++i) {
            Node* kid = kids[i].Get();
            if (!kid || !kid->GetName().EqualsText("Ramp")) {
                continue;
            }
            EXPECT_GT(way * RampRise(kid), 0.5f);
            ++ramps;
        }
    });
    EXPECT_GT(ramps, 0);
}

// A Distance hole scores how far the shot ends towards -x of the tee, the
// way play runs left to right on the screen: its goal must lie that way,
// and a shot pulled away from the goal must score.
TEST_F(CourseContent, ADistanceHoleRunsTowardsMinusXAndAShotAtItsGoalScores) {
    ReadyToPlay();
    int32_t distanceHoles = 0;
    ForEachHole([&](const WobbleCourse&, Hole*) {
        if (game->holeRecord->type != HoleType::kDistance) {
            return;
        }
        ++distanceHoles;
        ASSERT_EQ(game->goals.Count(), 1);
        const Vector tee = game->tee->WorldPosition();
        EXPECT_LT(game->goals[0]->WorldPosition().x, tee.x - 10.0f);
        for (int frame = 0; frame < 30; ++frame) {
            platform->Frame(16);
        }
        ASSERT_EQ(game->tee->State(), Tee::kLoaded);
        game->tee->Aim({1.5f, -1.5f});
        ASSERT_TRUE(game->tee->Launch());
        for (int frame = 0; frame < 600; ++frame) {
            platform->Frame(16);
        }
        EXPECT_LT(game->Character()->WorldPosition().x, tee.x - 2.0f);
        game->FinishHole(1);
        EXPECT_GT(game->run.score, 2.0f);
    });
    EXPECT_EQ(distanceHoles, 1);
}

TEST_F(CourseContent, EveryFlyThroughStaysCloseToThePlayPlane) {
    // The fly-through moves the camera's target along its curve, and the
    // view is kept inside the hole's Volume zone as measured at the target's
    // depth. A target lifted towards the camera widens the view where the
    // zone lies by the field of view times the lift, and what shows beyond
    // the zone is blacked out: lifts of 12 to 18 showed black bars over the
    // title. A lift up to the smallest distance the title flies at keeps the
    // view inside the zone.
    const float kMostLift = 5.0f;
    ReadyToPlay();
    ForEachHole([&](const WobbleCourse&, Hole* hole) {
        ASSERT_TRUE(hole->FlyThrough);
        const Curve& path = *hole->FlyThrough;
        ASSERT_GT(path.PointCount(), 1);
        for (int32_t i = 0; i < path.PointCount(); ++i) {
            EXPECT_LE(path.Point(i).z, kMostLift) << i;
            EXPECT_GE(path.Point(i).z, 0.0f) << i;
        }
    });
}

TEST_F(CourseContent, TheTeeDrivesALaunchedCharacterOutAlongItsArm) {
    // The arm is driven whenever its skeleton is posed: the tee's idle
    // animation poses it every frame, so a launch goes on without anyone
    // moving the tee.
    game->FindCharacters();
    game->sparkler = new Sparkler();
    game->juicer = new Juicer();
    HoleInfo* record = Course(0).holes[0];
    game->tutorials.Append(record->tutorial);
    game->PlayHole(record, true);
    ASSERT_TRUE(game->tee);
    ASSERT_EQ(game->tee->State(), Tee::kLoaded);
    for (int frame = 0; frame < 30; ++frame) {
        platform->Frame(16);
    }
    Pull({-1.0f, -0.5f});
    ASSERT_TRUE(game->tee->Launch());
    const Vector before = game->Character()->WorldPosition();
    for (int frame = 0; frame < 30 && game->tee->State() != Tee::kEmpty; ++frame) {
        platform->Frame(16);
    }
    EXPECT_EQ(game->tee->State(), Tee::kEmpty);
    EXPECT_EQ(game->shotState, Tumblequince::kLaunched);
    platform->Frame(16);
    const Vector after = game->Character()->WorldPosition();
    // Pulled back and down, it flies forward and up.
    EXPECT_GT(after.x, before.x + 0.1f);
    EXPECT_GT(after.y, before.y + 0.1f);
}

TEST_F(CourseContent, TheCharacterRestsInTheTeesCupIsDrawnBackWithThePullAndLeavesFromIt) {
    // The cup is the arm's "Anchor" bone, at the pivot, the launch point, at
    // rest: the band draws it back along the pull, the whole character with
    // it, and the launch drives the character out from there through the
    // launch point at the pull's full speed.
    ReadyToPlay();
    game->PlayHole(Course(0).holes[0], true);
    Tee* tee = game->tee.Get();
    ASSERT_TRUE(tee && tee->anchor);
    ASSERT_EQ(tee->State(), Tee::kLoaded);
    WobbleTot* character = game->Character();
    ASSERT_TRUE(character && character->physics);
    Vector launchPoint = ZeroVector;
    tee->WorldMatrix().Transform(tee->pivotRest, launchPoint);
    const auto expectSeatedAt = [&](const Vector& cup) {
        EXPECT_LT((tee->anchor->WorldPosition() - cup).LengthSquared(), 1e-6f);
        EXPECT_LT((character->WorldPosition() - cup).LengthSquared(), 1e-6f);
    };
    for (int frame = 0; frame < 30; ++frame) {
        platform->Frame(16);
    }
    {
        SCOPED_TRACE("at rest");
        expectSeatedAt(launchPoint);
    }
    const Vector2 pull = {0.6f, -0.6f};
    Pull(pull);
    const float band = game->fullExtension / game->maxPower;
    const Vector drawn = launchPoint + Vector{pull.x, pull.y, 0.0f} * band;
    {
        SCOPED_TRACE("pulled");
        expectSeatedAt(drawn);
    }
    ASSERT_TRUE(tee->Launch());
    EXPECT_LT((character->WorldPosition() - drawn).LengthSquared(), 1e-6f);
    for (int frame = 0; frame < 30 && tee->State() != Tee::kEmpty; ++frame) {
        platform->Frame(16);
    }
    ASSERT_EQ(tee->State(), Tee::kEmpty);
    // Let go just past the launch point, at the pull's full speed.
    const Vector speed = Vector{pull.x, pull.y, 0.0f} * -Tee::kLaunchSpeed;
    EXPECT_LT((character->WorldPosition() - launchPoint).LengthSquared(), 0.2f * 0.2f);
    EXPECT_LT((character->physics->velocity - speed).LengthSquared(), 0.5f * 0.5f);
}

TEST_F(CourseContent, TheTeesBandLiesAcrossItsArmAtRestAndThroughTheFlightAfterTheLaunch) {
    // The arm hangs from the pivot the way the band's anchor runs from it.
    // At rest the band lies across the arm under the character in the cup;
    // as the player pulls, the arm swings round to the pull and the band
    // draws the character back, behind it as in the cup; once the character
    // has left, the arm has swung through along the launch and the band
    // lies across it for the whole flight.
    ReadyToPlay();
    game->PlayHole(Course(0).holes[0], true);
    Tee* tee = game->tee.Get();
    ASSERT_TRUE(tee && tee->anchor && tee->Arm().pivot);
    Bone* pivot = tee->Arm().pivot;
    Bone* anchor = tee->anchor;
    const Box* arm = ObjectCast<Box>(pivot->FindComponentByName(String::Wrap("Arm")));
    const Box* band = ObjectCast<Box>(anchor->FindComponentByName(String::Wrap("Band")));
    ASSERT_TRUE(arm && band);
    WobbleTot* character = game->Character();
    ASSERT_TRUE(character);
    Vector launchPoint = ZeroVector;
    tee->WorldMatrix().Transform(tee->pivotRest, launchPoint);
    // The band's centre behind the character's, as the cup holds it.
    constexpr float kBandBehind = 0.45f;
    FlatBox armBox;
    FlatBox bandBox;
    const auto look = [&] {
        pivot->MakeWorldCurrent();
        anchor->MakeWorldCurrent();
        armBox = FlatBoxOf(*pivot, *arm);
        bandBox = FlatBoxOf(*anchor, *band);
    };
    const auto expectBandOnArm = [&] {
        look();
        EXPECT_LE(Gap(armBox, bandBox), 0.0f)
            << "the band's centre lies " << DistanceTo(armBox, bandBox.centre) << " from the arm";
    };
    for (int frame = 0; frame < 30; ++frame) {
        platform->Frame(16);
    }
    {
        SCOPED_TRACE("at rest");
        expectBandOnArm();
        EXPECT_LT((character->WorldPosition() - launchPoint).LengthSquared(), 1e-6f);
        EXPECT_NEAR(std::sqrt((bandBox.centre - character->WorldPosition()).LengthSquared()), kBandBehind, 1e-3f);
    }
    const Vector pull = {0.6f, -0.6f, 0.0f};
    const Vector along = Normalised(pull);
    Pull({pull.x, pull.y});
    {
        SCOPED_TRACE("pulled");
        look();
        const Vector drawn = launchPoint + pull * (game->fullExtension / game->maxPower);
        EXPECT_LT((character->WorldPosition() - drawn).LengthSquared(), 1e-6f);
        EXPECT_LT((bandBox.centre - (drawn + along * kBandBehind)).LengthSquared(), 1e-6f);
        EXPECT_GT(Normalised(armBox.centre - launchPoint).Dot(along), 0.999f);
    }
    ASSERT_TRUE(tee->Launch());
    for (int frame = 0; frame < 30 && tee->State() != Tee::kEmpty; ++frame) {
        platform->Frame(16);
    }
    ASSERT_EQ(tee->State(), Tee::kEmpty);
    // The arm swings through at its next pose.
    platform->Frame(16);
    look();
    EXPECT_GT(Normalised(armBox.centre - launchPoint).Dot(along * -1.0f), 0.999f);
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(testing::Message() << "flight frame " << frame);
        expectBandOnArm();
        if (HasFailure()) {
            break;
        }
        platform->Frame(16);
    }
}

TEST_F(CourseContent, TheCharacterAndItsCupStayJoinedToTheLauncherAtEveryPullThroughTheLaunchAndTheFlight) {
    // What the player sees of the launcher is one piece whatever the pull:
    // the band draws the character back 1.35 x the pull, up to 2.7 at full
    // pull, and the cup under it, the band and the arm, post and base all
    // touch, with the character touching them while it sits in the cup, is
    // driven out and let go. Through the flight the empty launcher stays in
    // one piece. Every direction is pulled at a tenth, four tenths, seven
    // tenths and all of the most pull, and launched from the last.
    const float kPowers[] = {0.1f, 0.4f, 0.7f, 1.0f};
    constexpr int kDirections = 8;
    // The float rounding of parts that meet edge to edge.
    constexpr float kTouching = 1e-4f;
    ReadyToPlay();
    HoleInfo* record = Course(0).holes[0];
    const auto drawn = [](Node* node) {
        OutlineRenderer renderer;
        node->Draw(renderer, node->WorldMatrix());
        EXPECT_EQ(renderer.others, 0) << "parts drawn that are no box, sphere or mesh";
        return renderer.outlines;
    };
    // The launcher's parts, and the character's while it is in the launcher.
    const auto expectJoined = [&](bool holdsCharacter) {
        Tee* tee = game->tee.Get();
        WobbleTot* character = game->Character();
        const std::vector<DrawnOutline> own = drawn(character);
        std::vector<DrawnOutline> launcher;
        for (const DrawnOutline& part : drawn(tee)) {
            const bool characters = std::any_of(own.begin(), own.end(),
                                                [&](const DrawnOutline& o) { return o.shape == part.shape; });
            if (!characters) {
                launcher.push_back(part);
            }
        }
        ASSERT_FALSE(launcher.empty());
        EXPECT_LE(WidestGap(launcher), kTouching) << "the launcher's parts lie apart";
        if (holdsCharacter) {
            EXPECT_LE(Apart(own, launcher), kTouching) << "the character lies apart from the launcher";
        }
        // A strand left behind still touches the arm, so the launcher holds
        // together without it: each of the two must reach the cup (or the
        // character in it) by itself. The mesh draws the first strand's
        // triangles, then the second's.
        const Shape* strands = ObjectCast<Shape>(tee->FindComponentByName(String::Wrap("Strands")));
        const Shape* cup = ObjectCast<Shape>(tee->anchor->FindComponentByName(String::Wrap("Band")));
        std::vector<DrawnOutline> strandParts;
        std::vector<DrawnOutline> held = holdsCharacter ? own : std::vector<DrawnOutline>();
        for (const DrawnOutline& part : launcher) {
            if (part.shape == strands) {
                strandParts.push_back(part);
            } else if (part.shape == cup) {
                held.push_back(part);
            }
        }
        ASSERT_EQ(strandParts.size(), 8u);
        ASSERT_FALSE(held.empty());
        const size_t half = strandParts.size() / 2;
        for (size_t strand = 0; strand < 2; ++strand) {
            const std::vector<DrawnOutline> one(strandParts.begin() + strand * half,
                                                strandParts.begin() + (strand + 1) * half);
            EXPECT_LE(Apart(one, held), kTouching) << "strand " << strand << " lies apart from the cup";
        }
    };
    for (int direction = 0; direction < kDirections; ++direction) {
        SCOPED_TRACE(testing::Message() << "pulled towards " << direction * 45 << " degrees");
        game->PlayHole(record, true);
        ASSERT_TRUE(game->tee && game->Character());
        ASSERT_EQ(game->tee->State(), Tee::kLoaded);
        for (int frame = 0; frame < 30; ++frame) {
            platform->Frame(16);
        }
        {
            SCOPED_TRACE("at rest");
            expectJoined(true);
        }
        const float angle = static_cast<float>(direction) * 0.785398f;
        for (const float power : kPowers) {
            SCOPED_TRACE(testing::Message() << "at " << power * 100.0f << "% of the most pull");
            const float length = power * game->maxPower;
            Pull({std::cos(angle) * length, std::sin(angle) * length});
            expectJoined(true);
        }
        ASSERT_TRUE(game->tee->Launch());
        int frame = 0;
        for (; frame < 30 && game->tee->State() != Tee::kEmpty; ++frame) {
            platform->Frame(16);
            SCOPED_TRACE(testing::Message() << "launched, frame " << frame);
            expectJoined(true);
        }
        ASSERT_EQ(game->tee->State(), Tee::kEmpty);
        for (frame = 0; frame < 30; ++frame) {
            SCOPED_TRACE(testing::Message() << "flight frame " << frame);
            platform->Frame(16);
            expectJoined(false);
        }
        if (HasFailure()) {
            return;
        }
    }
    // With the game standing still: a retry that opens a pop-up (the fifth
    // attempt's help) loads the launcher anew, and the course editor empties
    // it and turns it.
    game->SetPaused(true);
    game->Retry();
    platform->Frame(16);
    {
        SCOPED_TRACE("loaded again with the game paused");
        expectJoined(true);
    }
    Tee* tee = game->tee.Get();
    tee->Unload();
    const Quaternion quarterTurn = {0.0f, 0.0f, 0.70711f, 0.70711f};
    tee->PlaceLocal(&quarterTurn, tee->LocalMatrix().Row(3));
    platform->Frame(16);
    SCOPED_TRACE("emptied and turned with the game paused");
    expectJoined(false);
}

// The hole's cannons that take the character in (a projectile cannon only
// fires cannonballs), in the hole's order.
std::vector<Cannon*> CharacterCannons(Hole* hole) {
    std::vector<Cannon*> found;
    for (const Ref<Node>& kid : hole->GetKids()) {
        Cannon* cannon = ObjectCast<Cannon>(kid.Get());
        if (cannon && !ObjectCast<ProjectileCannon>(cannon)) {
            found.push_back(cannon);
        }
    }
    return found;
}

float PlaneDistance(const Vector& a, const Vector& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST_F(CourseContent, EveryCannonThrowsTheCharacterOnTowardsTheGoalAndTheShotEndsInIt) {
    // A cannon fires along its own up axis, by itself or at the player's
    // tap: "Cannons fire you onwards". Wherever the character first comes
    // down after the shot (on the ground, or in the next cannon or the
    // goal) lies nearer the goal than the cannon, and the shot goes on from
    // there into the goal. A cannon that threw the character where it falls
    // back in would throw it up for ever, the shot never ending. The tumble
    // a cannon gives is random and can roll a character that lands beside
    // the goal away from it: each shot is fired with the generator at one
    // seed, so that it repeats.
    ReadyToPlay();
    struct KeptSeed {
        uint32_t was = RandomSeed;
        ~KeptSeed() { RandomSeed = was; }
    } keptSeed;
    int32_t cannons = 0;
    ForEachHole([&](const WobbleCourse&, Hole* first) {
        HoleInfo* record = game->holeRecord;
        const size_t count = CharacterCannons(first).size();
        for (size_t k = 0; k < count; ++k) {
            if (k > 0) {
                game->PlayHole(record, true);
            }
            Hole* hole = ObjectCast<Hole>(game->hole.Get());
            ASSERT_TRUE(hole);
            ASSERT_EQ(game->goals.Count(), 1);
            Cannon* cannon = CharacterCannons(hole)[k];
            SCOPED_TRACE(Text(cannon->GetName()));
            ++cannons;
            ui->SetMode(WobbleUI::kPlaying);
            // Let the cannon settle into its idle sway first.
            for (int frame = 0; frame < 30; ++frame) {
                platform->Frame(16);
            }
            ASSERT_EQ(game->tee->State(), Tee::kLoaded);
            game->tee->Unload();
            WobbleTot* character = game->Character();
            character->PlaceLocal(nullptr, cannon->WorldPosition());
            character->physics->velocity = {0.0f, 0.0f, 0.0f};
            const Vector goal = game->goals[0]->WorldPosition();
            const Vector from = cannon->WorldPosition();
            const int32_t shot = game->run.shot;
            RandomSeed = 1;
            cannon->Enter(character);
            ASSERT_EQ(cannon->Captured(), character);
            // A hand cannon is fired by the player's tap, once it has swung
            // through its aim (a second after the capture).
            const bool byHand = (cannon->cannonFlags & Cannon::kAutoFire) == 0;
            constexpr int kTapFrame = 60;
            int32_t captures = 1;
            bool held = true;
            // Where it first comes down: into a barrel, or onto something it
            // bounces off or stops on.
            bool falling = false;
            bool landed = false;
            Vector landing = from;
            // Half a minute is far more than any shot of the hole flies.
            for (int frame = 0; frame < 1875 && game->run.shot == shot && ui->Mode() == WobbleUI::kPlaying; ++frame) {
                if (byHand && frame == kTapFrame) {
                    PendingAction& tap = game->Controls().pending;
                    ASSERT_EQ(tap.Target(), cannon);
                    const PendingAction::Operation fire = tap.GetOperation();
                    tap.Clear();
                    (cannon->*fire)(0);
                }
                platform->Frame(16);
                const bool now = cannon->Captured() == character;
                captures += now && !held ? 1 : 0;
                held = now;
                if (!landed && !held) {
                    const float down = character->physics->velocity.y;
                    if (character->GetParent() != hole || (falling && down >= 0.0f)) {
                        landed = true;
                        landing = character->WorldPosition();
                    }
                    falling = down < 0.0f;
                }
            }
            EXPECT_EQ(captures, 1);
            EXPECT_TRUE(landed) << "it never came down in the hole";
            EXPECT_LT(PlaneDistance(landing, goal), PlaneDistance(from, goal));
            EXPECT_EQ(game->goals[0]->Captured(), character) << "the shot ends out of the goal";
            EXPECT_EQ(game->shotState, Tumblequince::kHoleFinished);
        }
    });
    EXPECT_EQ(cannons, 7);
}

TEST_F(CourseContent, TheRopeSwingsTheCharacterItCatchesWithinItsLengthOfItsAnchor) {
    ReadyToPlay();
    HoleInfo* record = nullptr;
    for (int32_t i = 0; i < Course(0).holes.Count(); ++i) {
        if (Text(Course(0).holes[i]->map) == "RopeSwing") {
            record = Course(0).holes[i];
        }
    }
    ASSERT_TRUE(record);
    game->PlayHole(record, true);
    Hole* hole = ObjectCast<Hole>(game->hole.Get());
    ASSERT_TRUE(hole);
    Rope* rope = FirstKid<Rope>(hole);
    ASSERT_TRUE(rope);
    // Let the grab delay run out with the rope hanging.
    for (int frame = 0; frame < 150; ++frame) {
        platform->Frame(16);
    }
    const Vector anchor = rope->WorldPosition();
    game->tee->Unload();
    WobbleTot* character = game->Character();
    // Flying in from the left, three quarters of the rope out and below.
    character->PlaceLocal(nullptr, anchor + Vector{-0.6f * rope->length, -0.45f * rope->length, 0.0f});
    character->physics->velocity = {6.0f, 2.0f, 0.0f};
    Message caught(MessageIds::kSensorEnter, character, rope);
    ASSERT_EQ(caught.Send(), 1);
    ASSERT_EQ(rope->rider, character);
    float farthest = 0.0f;
    float highest = -1e9f;
    for (int frame = 0; frame < 90; ++frame) {
        platform->Frame(16);
        const Vector d = character->WorldPosition() - anchor;
        farthest = std::max(farthest, std::sqrt(d.x * d.x + d.y * d.y));
        highest = std::max(highest, d.y);
    }
    EXPECT_EQ(rope->rider, character);
    // The character hangs half a unit beyond the free end.
    EXPECT_LT(farthest, rope->length + 0.5f + 0.1f * rope->length);
    EXPECT_LT(highest, rope->length);
}

TEST_F(CourseContent, EveryBubbleCarriesTheCharacterItCatchesUpAndStaysAwayOnceBurst) {
    // A bubble is moved by the body it takes in and parked out of sight
    // when it bursts: nothing of its own (an idle animation of its place)
    // may hold it where the hole put it.
    ReadyToPlay();
    int bubbles = 0;
    ForEachHole([&](const WobbleCourse&, Hole* hole) {
        for (const Ref<Node>& kid : hole->GetKids()) {
            Bubble* bubble = ObjectCast<Bubble>(kid.Get());
            if (!bubble) {
                continue;
            }
            ++bubbles;
            game->tee->Unload();
            WobbleTot* character = game->Character();
            const Vector caught = character->WorldPosition();
            bubble->Capture(character);
            for (int frame = 0; frame < 60; ++frame) {
                platform->Frame(16);
            }
            EXPECT_EQ(character->GetParent(), bubble);
            const Vector carried = character->WorldPosition();
            EXPECT_NEAR(carried.x, caught.x, 1.0f);
            EXPECT_GT(carried.y, caught.y + 2.0f);
            bubble->Pop(0);
            for (int frame = 0; frame < 10; ++frame) {
                platform->Frame(16);
            }
            EXPECT_NE(character->GetParent(), bubble);
            EXPECT_LT(bubble->WorldPosition().y, -100.0f);
        }
    });
    EXPECT_EQ(bubbles, 2);
}

TEST_F(CourseContent, TheFloatingHolesBubbleIsDrawnSeeThroughAroundTheCharacterItCarries) {
    // The player sees the bubble on the hole's opening, around the
    // character while it carries it, and again after a retry: its one
    // sphere, with the pale see-through material the hole gives it.
    ReadyToPlay();
    HoleInfo* record = Course(0).holes[8];
    ASSERT_EQ(Text(record->map), "FloatAway");
    game->PlayHole(record, true);
    Hole* hole = ObjectCast<Hole>(game->hole.Get());
    ASSERT_TRUE(hole);
    Bubble* bubble = FirstKid<Bubble>(hole);
    ASSERT_TRUE(bubble);
    // Where the bubble's sphere is drawn; false when it is not.
    const auto drawnAt = [&](Vector& at) {
        LightNotingRenderer renderer;
        hole->Draw(renderer, IdentityMatrix);
        int32_t drawn = 0;
        for (const LightNotingRenderer::Item& item : renderer.items) {
            if (item.shape != &bubble->OwnSphere()) {
                continue;
            }
            ++drawn;
            at = item.at;
            const UberShader* material = ObjectCast<UberShader>(item.shader);
            EXPECT_TRUE(material && material->IsTransparent() && !material->IsLit());
            if (material) {
                EXPECT_FLOAT_EQ(material->colour.a, 0.4f);
                EXPECT_FLOAT_EQ(material->colour.b, 1.0f);
            }
        }
        EXPECT_LE(drawn, 1);
        return drawn == 1;
    };
    Vector at = ZeroVector;
    ASSERT_TRUE(drawnAt(at));
    EXPECT_NEAR(at.x, bubble->WorldPosition().x, 1e-4f);
    EXPECT_NEAR(at.y, bubble->WorldPosition().y, 1e-4f);

    game->tee->Unload();
    WobbleTot* character = game->Character();
    bubble->Capture(character);
    for (int frame = 0; frame < 30; ++frame) {
        platform->Frame(16);
    }
    ASSERT_EQ(bubble->Captive(), character);
    ASSERT_TRUE(drawnAt(at));
    // In front of the character, and wider than it (its "Body" is 0.5).
    const Vector carried = character->WorldPosition();
    EXPECT_NEAR(at.x, carried.x, 0.05f);
    EXPECT_NEAR(at.y, carried.y, 0.05f);
    EXPECT_GT(at.z, carried.z);
    EXPECT_FLOAT_EQ(bubble->OwnSphere().sphereRadius, 0.8f);

    bubble->Pop(0);
    game->Retry();
    for (int frame = 0; frame < 10; ++frame) {
        platform->Frame(16);
    }
    ASSERT_TRUE(drawnAt(at));
    EXPECT_NEAR(at.y, 2.0f, 0.1f);
}

}  // namespace

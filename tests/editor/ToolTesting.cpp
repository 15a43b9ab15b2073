/*
 * Supplies the shapes, screen, input devices and scene that the editor tool tests share. The shape
 * classes expose their sizes as named properties, and TopView stands in for the renderer by
 * looking straight down the z axis at a fixed scale. ToolFixture installs the view, devices,
 * editor and room as the globals the tools read, and its destructor puts the globals back. A test
 * calls PlaceThreeBlocks once to fill the room and attach its tool, then Point to move the mouse
 * before each event.
 */
#include "ToolTesting.h"

#include <cmath>

#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "editor/NodePlacement.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/PropertyInfo.h"
#include "scene/Camera.h"
#include "scene/ListContainer.h"
#include "ui/ScreenView.h"

// The record is a function-local static, so it is built on the first call. BeginRegistration
// guards the property list so that repeated calls do not add the properties again; each
// PropertyInfo attaches itself to the record it is given.
Class* TestBlock::StaticClass() {
    ClassOrder::Ensure();
    static Class record("EditorTestBlock", sizeof(TestBlock), Shape::StaticClass(), &CreateInstanceOf<TestBlock>,
                        nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Width", T::kReal, 0, MemberOffset(&TestBlock::width), &record);
        new PropertyInfo("Height", T::kReal, 0, MemberOffset(&TestBlock::height), &record);
        new PropertyInfo("Depth", T::kReal, 0, MemberOffset(&TestBlock::depth), &record);
        new PropertyInfo("Centre", T::kVector, 0, MemberOffset(&TestBlock::centre), &record);
    }
    return &record;
}

// Registered like TestBlock but with only Width and Height, for code that must cope with a shape
// lacking Depth and Centre.
Class* TestSlab::StaticClass() {
    ClassOrder::Ensure();
    static Class record("EditorTestSlab", sizeof(TestSlab), Shape::StaticClass(), &CreateInstanceOf<TestSlab>, nullptr);
    if (record.BeginRegistration()) {
        new PropertyInfo("Width", PropertyType::kReal, 0, MemberOffset(&TestSlab::width), &record);
        new PropertyInfo("Height", PropertyType::kReal, 0, MemberOffset(&TestSlab::height), &record);
    }
    return &record;
}

Class* TestBall::StaticClass() {
    ClassOrder::Ensure();
    static Class record("EditorTestBall", sizeof(TestBall), Shape::StaticClass(), &CreateInstanceOf<TestBall>, nullptr);
    if (record.BeginRegistration()) {
        new PropertyInfo("Radius", PropertyType::kReal, 0, MemberOffset(&TestBall::radius), &record);
    }
    return &record;
}

namespace {

// Getters rather than records, so filling this table builds no Class.
const ClassGetter kClasses[] = {
    &TestBlock::StaticClass,
    &TestSlab::StaticClass,
    &TestBall::StaticClass,
};

const ClassList kList(ClassGroup::kTests, kClasses);

}  // namespace

// Setting row 3 changes only the local position; the recompute carries it to the world position
// that picking and the checks read.
void PlaceAt(Node* node, const Vector& position) {
    node->local.SetRow(3, position);
    node->RecomputeWorld();
}

void ExpectAt(const Vector& actual, const Vector& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

Node* MakeBlockNode(const char* name, Node* parent, const Vector& position, const Vector& size) {
    Node* node = MakeNode(name, parent);
    TestBlock* block = new TestBlock();
    block->width = size.x;
    block->height = size.y;
    block->depth = size.z;
    node->AddComponent(block, true);
    PlaceAt(node, position);
    // Fixed at 1 whatever the size, and assigned last so that it is the value the tests see.
    node->radius = 1.0f;
    return node;
}

// Rays start at height 10 and run down z, so a node at z = 3 is 7 away.
void TopView::ScreenToRay(int32_t x, int32_t y, RayQuery& query) {
    query.origin = {static_cast<float>(x) / kPixelsPerUnit, static_cast<float>(y) / kPixelsPerUnit, 10.0f};
    query.direction = {0.0f, 0.0f, -1.0f};
}

bool TopView::RayCast(RayQuery& query) {
    Node* best = nullptr;
    for (Node* node : pickable) {
        int32_t pixel[2];
        // The comparison is in pixels: a node 2 pixels off on either axis is still hit, one 3 off
        // is not.
        WorldToScreen(pixel, node->WorldPosition());
        const float dx = static_cast<float>(pixel[0]) - query.origin.x * kPixelsPerUnit;
        const float dy = static_cast<float>(pixel[1]) - query.origin.y * kPixelsPerUnit;
        const float distance = query.origin.z - node->WorldPosition().z;
        // Strictly nearer wins, so on a tie the node listed first in pickable stays. The caller
        // must set query.distance beforehand, as it is also the limit.
        if (std::fabs(dx) <= 2.0f && std::fabs(dy) <= 2.0f && distance < query.distance) {
            query.distance = distance;
            best = node;
        }
    }
    // A miss clears the hit but leaves the distance alone.
    query.hit = best;
    return best != nullptr;
}

// The inverse of ScreenToRay. It rounds to the nearest pixel, since truncation could land one
// short when a product falls just below a whole number; z plays no part.
void TopView::WorldToScreen(int32_t pixel[2], const Vector& point) const {
    pixel[0] = static_cast<int32_t>(std::lround(point.x * kPixelsPerUnit));
    pixel[1] = static_cast<int32_t>(std::lround(point.y * kPixelsPerUnit));
}

std::vector<std::string> TestEditor::Selected() const {
    std::vector<std::string> names;
    for (const Ref<Node>& node : Selection()) {
        names.push_back(node->GetName().Text());
    }
    return names;
}

ToolFixture::ToolFixture() : pointer(new Mouse()), keyboard(new Keyboard()), editor(new TestEditor()),
                             room(new ListContainer()) {
    InitCosineTable();
    // The real size is saved before it is overwritten, for the destructor to restore.
    screen[0] = ScreenSize.width;
    screen[1] = ScreenSize.height;
    ScreenSize.width = 1000;
    ScreenSize.height = 600;
    ScreenView() = &view;
    CurrentPointerDevice() = pointer.Get();
    CurrentKeyboardDevice() = keyboard.Get();
    Editor::SetCurrent(editor);
    // Clears the editor's default flags, so a test gets only those it sets itself.
    editor->flags = 0;
    // The plane must face the view: with a normal along y it would run parallel to the rays, and
    // the pointer would never meet it.
    editor->EditPlane = {0.0f, 0.0f, 1.0f};
    editor->SetTargetContainer(room);
    CurrentCamera()->SetRoom(room);
}

ToolFixture::~ToolFixture() {
    CurrentCamera()->SetRoom(nullptr);
    ScreenView() = nullptr;
    CurrentPointerDevice() = nullptr;
    CurrentKeyboardDevice() = nullptr;
    Editor::SetCurrent(nullptr);
    // Tests set the engine clock to time their touches, so it goes back to zero for the next one.
    EngineClock()->realTime = 0;
    ScreenSize.width = screen[0];
    ScreenSize.height = screen[1];
}

// The old position has to be saved first, as the move is the difference between the two. Only the
// button bits are replaced, so a kDragged flag set between press and release survives.
void ToolFixture::Point(int32_t x, int32_t y, int32_t buttons) {
    pointer->previousX = pointer->x;
    pointer->previousY = pointer->y;
    pointer->x = x;
    pointer->y = y;
    pointer->flags = (pointer->flags & ~Mouse::kButtons) | buttons;
}

// Newest record first, following the queue from its head.
std::vector<int32_t> ToolFixture::UndoFlags() const {
    std::vector<int32_t> flags;
    for (const Undoable* r = editor->Undos().UndoHead(); r; r = r->next) {
        flags.push_back(r->flags);
    }
    return flags;
}

// The blocks stand one unit apart at x = 1, 2 and 3, far enough for each to have its own pixel
// range. The tool is passed as a bare pointer and stays the caller's.
void ToolFixture::PlaceThreeBlocks(Tool* tool) {
    a = MakeBlockNode("A", room, {1.0f, 0.0f, 0.0f});
    b = MakeBlockNode("B", room, {2.0f, 0.0f, 0.0f});
    c = MakeBlockNode("C", room, {3.0f, 0.0f, 0.0f});
    view.pickable = {a, b, c};
    editor->SetTool(tool);
}

/*
 * Fills the editor's palette row and carries out what is picked from it. BuildPalettes adds tiles
 * for the library's nodes, then popups for characters, templates and goals, whose actions carry
 * the number the choice is later made by. PlaceTile clones a pulled tile's node, puts it under the
 * finger and gives it the hole as parent through the undo queue; the touch handlers then finish or
 * cancel that drag by draggedNode and placeMark. The template choice is undoable too, while
 * character and goal are written straight to the hole or its record.
 */
#include <cmath>

#include "core/Console.h"
#include "editor/PropertyEdits.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/editor/WobbleEd.h"
#include "game/interface/IconAtlas.h"
#include "game/objects/WobbleTot.h"
#include "object/History.h"
#include "object/PropertyInfo.h"
#include "persist/ResourceManager.h"
#include "persist/ResourceServices.h"
#include "persist/StreamTranslator.h"
#include "scene/Picking.h"
#include "ui/Icon3d.h"
#include "ui/Mouse.h"
#include "ui/ScreenView.h"
#include "ui/TextWidget.h"

namespace {

// Below this |n.D| the finger's ray runs along the edit plane.
constexpr float kAlongPlane = 5e-8f;

// Where a loaded node came from: its library item's name, after the
// document's name and '#' when the document is named otherwise; the
// document's name alone for no item.
String ProvenanceName(const Object* node) {
    const History* history = node->GetHistory();
    if (!history) {
        return String();
    }
    if (!history->object) {
        return history->document;
    }
    const String itemName = history->object->GetName();
    // Item Ramp of document World gives World#Ramp; an item itself named world gives just world,
    // as case is ignored.
    if (!history->document.IsEmpty() && !history->document.EqualsNoCase(itemName)) {
        return history->document + "#" + itemName;
    }
    return itemName;
}

// A template's name from its file: no folders, no extension (a dot within a
// folder name is no extension).
String NameFromPath(const String& path) {
    const String extension = Resource::Extension(path);
    return Resource::LastComponent(path.SubString(0, path.Length() - extension.Length()));
}

// Searches HoleInfo's class record by name; null when it has no such property, and the goal popup
// then stays empty.
const PropertyInfo* HoleTypeInfo() {
    const Class* record = HoleInfo::StaticClass();
    const String wanted = String::Wrap("Type");
    for (int32_t i = 0; i < record->ChildCount(); ++i) {
        if (record->GetChild(i)->name.Equals(wanted)) {
            return record->GetChild(i);
        }
    }
    return nullptr;
}

void DebugLine(const char* what, const String& name) {
    Log() << "--DBG-- " << Log().IndentText() << what << name << " into palette " << EndLine;
}

}  // namespace

void WobbleEd::BuildPalettes(const Class* nodeClass) {
    plainRow.RemoveAll();
    Font* font = game ? game->Interface().captionFont.Get() : nullptr;
    const int32_t tileSize = IconAtlas::Get(IconAtlas::kEditorButton).Width();
    const Icon& smallButton = IconAtlas::Get(IconAtlas::kSmallButton);

    // Read once; a library read before (by a hole that places its tiles)
    // gives no second read, and is no error: its nodes are found loaded.
    Resource library(&ResourceKind::Objects, Resource::kRead, String::Wrap("World"));
    ResourceManager::Load(library, true);
    Array<Ref<Object>> loaded;
    ResourceManager::FindLoaded(loaded, nodeClass);
    for (const Ref<Object>& object : loaded) {
        Node* node = ObjectCast<Node>(object.Get());
        // FindLoaded is asked by class alone, so the provenance picks out the library's nodes; a
        // node without history gives an empty name and is passed over.
        if (!node || ProvenanceName(node).Find("World") < 0) {
            continue;
        }
        // Neither the picture nor its caption has an action: a tile works by being pulled, through
        // PlaceTile.
        const Icon3d picture(node, WidgetAction(), tileSize);
        const Ref<Widget> tile = new TextWidget<Icon3d>(node->GetName(), picture, font, WidgetAction());
        DebugLine("Loading tile ", node->GetName());
        plainRow.AddWidget(tile);
    }

    characterPopup = MakePopup("Character", kCharacterCommand);
    if (game) {
        const Array<Ref<WobbleTot>>& characters = game->Characters();
        for (int32_t i = 0; i < characters.Count(); ++i) {
            const WidgetAction choose = EditorAction(kCharacterCommand, i);
            const Icon3d picture(characters[i].Get(), choose, tileSize);
            characterPopup->AddWidget(new TextWidget<Icon3d>(characters[i]->GetName(), picture, font, choose));
        }
    }
    plainRow.AddWidget(characterPopup);

    themePopup = MakePopup("Theme", kThemeCommand);
    // Listed once and kept: the popup's numbers are indices into this array, which ChooseTemplate
    // reads later.
    if (templates.IsEmpty()) {
        if (ResourceServices* services = ResourceServices::Current()) {
            Resource request(&GameKinds::Templates(), Resource::kRead, String());
            services->ListResources(request, templates, true);
        }
    }
    for (int32_t i = 0; i < templates.Count(); ++i) {
        Resource& record = templates[i];
        const Ref<StreamTranslator> stream = StreamTranslator::Create(record);
        // A template that cannot be opened gets no entry, yet the others keep their indices: if
        // number 1 of three fails, the actions carry 0 and 2.
        if (!stream) {
            continue;
        }
        const Ref<Object> read = stream->ReadObject(Property::Empty());
        DebugLine("Loading template ", read ? read->GetName() : String());
        if (record.name.IsEmpty() && !record.path.IsEmpty()) {
            record.name = NameFromPath(record.path);
        }
        themePopup->AddWidget(
            new TextWidget<Icon>(record.name, smallButton, font, EditorAction(kThemeCommand, i)));
    }
    plainRow.AddWidget(themePopup);

    goalPopup = MakePopup("Goal", kGoalCommand);
    if (const PropertyInfo* type = HoleTypeInfo()) {
        // Last value first. The action carries the value's offset, the number SetGameType stores,
        // and not its place i in the list.
        for (int32_t i = type->ChildCount() - 1; i >= 0; --i) {
            const PropertyInfo* value = type->GetChild(i);
            DebugLine("Adding hole type ", value->name);
            goalPopup->AddWidget(new TextWidget<Icon>(value->name, smallButton, font,
                                                      EditorAction(kGoalCommand,
                                                                    static_cast<int32_t>(value->offset))));
        }
    }
    plainRow.AddWidget(goalPopup);
}

// Returns 1 when a tile is held under the finger, 0 when the item has no node, no hole is loaded
// or the clone is no Node.
int32_t WobbleEd::PlaceTile(Widget* item) {
    Icon3d* tile = ObjectCast<Icon3d>(item);
    Node* source = tile ? tile->GetNode() : nullptr;
    Container* hole = game ? game->hole.Get() : nullptr;
    if (!source || !hole) {
        return 0;
    }
    // The palette pulls again at every further move that meets its
    // conditions: one drag places one tile, and the later pulls bring that
    // tile under the finger.
    if (draggedNode) {
        PutUnderFinger(draggedNode.Get());
        SetCurrentNode(draggedNode.Get());
        return 1;
    }
    const Ref<Object> made = source->Clone(0);
    Node* copy = ObjectCast<Node>(made.Get());
    if (!copy) {
        return 0;
    }
    draggedNode = copy;
    PutUnderFinger(copy);

    const Property parent = Property::ForObject(copy).Find(String::Wrap("Parent"));
    // Taken before the parent edit is committed, so that joining since this mark includes it along
    // with the drag that follows.
    placeMark = Undos().UndoHead();
    (new EditObject(parent, Ref<Object>(hole)))->Commit(Undos(), Undoable::kAlone);

    // The first tool takes the drag from here, as TouchMove stops offering moves to the widgets.
    if (!tools.IsEmpty()) {
        SetTool(tools[0].Get());
    }
    SetCurrentNode(copy);
    selection.Clear();
    selection.Append(copy);
    return 1;
}

void WobbleEd::PutUnderFinger(Node* node) {
    RayQuery& ray = PickQuery();
    ray.ResetHit();
    ray.origin = ZeroVector;
    ray.direction = ZeroVector;
    if (PickView* view = ScreenView()) {
        const Mouse* pointer = CurrentPointerDevice();
        // Until a move has set fingerAt, the pointer's position serves, or 0, 0 without a pointer.
        if (fingerMoved) {
            view->ScreenToRay(fingerAt[0], fingerAt[1], ray);
        } else {
            view->ScreenToRay(pointer ? pointer->x : 0, pointer ? pointer->y : 0, ray);
        }
    }
    const Vector& N = EditPlane;
    const Vector O = ray.origin;
    const Vector D = ray.direction;
    const float across = N.Dot(D);
    Vector at = O;
    if (std::fabs(across) >= kAlongPlane) {
        // Solves N.P + editPlaneOffset = 0 along the ray. With N = (0, 0, 1), offset 0, O = (2, 3,
        // 10) and D = (0, 0, -1), across is -1 and the factor is -10 / -1 = 10, which gives (2, 3,
        // 0). A ray along the plane, or a zero ray for want of a view, leaves the point at the
        // ray's origin.
        at = O + D * (-(N.Dot(O) + editPlaneOffset) / across);
    }

    Matrix placed = node->WorldMatrix();
    IdentityQuaternion.ToRotationScale(placed, node->world.scale);
    // Only x and y of the plane point are used; at.z is dropped.
    placed.m[12] = at.x;
    placed.m[13] = at.y;
    node->world.matrix = placed;
    // Zero in m[15] marks a matrix as out of date, as PlaceAtTee tests it; the world matrix was
    // set directly, so the local one and the inverse no longer match it.
    node->local.m[15] = 0.0f;
    node->world.inverse.m[15] = 0.0f;
    node->TransformChanged(node, 0);

    // As if the finger had touched the node, so the move tool drags it.
    const Vector position = node->WorldPosition();
    if (std::fabs(across) >= kAlongPlane) {
        // Measured to the node's own depth, which may lie off the edit plane: in the example above
        // with the node at z = 4, (4 - 10) / -1 = 6.
        ray.distance = (position - O).Dot(N) / across;
    }
    ray.hit = node;
    editDepth = position.z;
}

void WobbleEd::SetHoleCharacter(const String& characterName) {
    Hole* hole = game ? ObjectCast<Hole>(game->hole.Get()) : nullptr;
    if (!hole) {
        return;
    }
    const int32_t index = game->SetCharacter(characterName);
    // An index of 0 or below is stored as an empty name, so the first character is not recorded by
    // name.
    hole->Character = index > 0 ? game->Characters()[index]->GetName() : String();
}

void WobbleEd::ChooseTemplate(int32_t index) {
    Hole* hole = game ? ObjectCast<Hole>(game->hole.Get()) : nullptr;
    if (!hole || index < 0 || index >= templates.Count()) {
        return;
    }
    const String name = templates[index].Name();
    // Choosing the template already set adds no undo step.
    if (name.Equals(hole->Template)) {
        return;
    }
    const Property handle = Property::ForObject(hole).Find(String::Wrap("Template"));
    (new EditString(handle, name))->Commit(Undos(), Undoable::kAlone);
}

void WobbleEd::SetGameType(int32_t type) {
    Log() << "++LOG++ " << "Setting game type to " << type << EndLine;
    HoleInfo* current = game ? game->holeRecord : nullptr;
    if (!current) {
        return;
    }
    Property::ForObject(current).Find(String::Wrap("Type")).SetInt(type);
    // Without a current course the new type stays in the record uncommitted.
    if (WobbleCourse* course = game->CurrentCourse()) {
        course->CommitEdits(0);
    }
}

// The commands that make, inspect, connect and message objects of the scene.
#include "script/ObjectCommands.h"

#include "core/Console.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "object/PropertyDump.h"
#include "persist/ResourceKind.h"
#include "script/ScriptNativeFn.h"
#include "persist/ResourceManager.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/Shape.h"
#include "scene/StateMessage.h"
#include "script/ScriptHost.h"
#include "script/VirtualMachine.h"

namespace {

// A name a node keeps: its own characters, not the script's literal.
String Kept(const String& text) {
    // The length is passed along because a script's literal need not end in a NUL.
    return text.IsEmpty() ? String() : String::Copy(text.Text(), text.Length());
}

// Where new and copied nodes go: the camera's room, else the world.
Node* PlacementParent() {
    if (Camera* camera = CurrentCamera()) {
        if (Container* room = camera->GetRoom()) {
            return room;
        }
    }
    // This is null when there is neither a room nor a world, so New and Copy test the result
    // before they parent to it.
    return CurrentWorld();
}

// The translation of the node's local placement, set directly: no
// connection of "Position" fires.
void PlaceAt(Node* node, const Vector& p) {
    // Called for its effect on the local matrix alone, since the result is dropped; it has to come
    // before the three elements are written.
    node->LocalMatrix();
    node->local.m[12] = p.x;
    node->local.m[13] = p.y;
    node->local.m[14] = p.z;
    // The world placement is worked out from the new local one before the node is told of the
    // change, so that what TransformChanged sets off does not meet the old position.
    node->RecomputeWorld();
    node->TransformChanged(node, 1);
}

// The light joins the lights of the container nearest the parent, else of
// the camera's room, else of the world.
void AddLight(Light* light, Object* parent) {
    Container* container = nullptr;
    if (Node* node = ObjectCast<Node>(parent)) {
        container = NearestContainer(node);
    }
    // Reached for a null parent, for one that is not a node, and for a node with no container at
    // or above it.
    if (!container) {
        Camera* camera = CurrentCamera();
        Container* room = camera ? camera->GetRoom() : nullptr;
        container = room ? NearestContainer(room) : CurrentWorld().Get();
    }
    // With no container found at all the light is filed nowhere, but New still hands it to the
    // script.
    if (container) {
        container->AddLight(light);
    }
}

// New( String Type, String Name = NULL, Position p = {0,0,0}, Object Parent = NULL)
int32_t New(VirtualMachine* m) {
    // The first parameter lies on top of the stack, so the pops follow the order of the signature;
    // swapping two would read one argument as another.
    const String type = m->PopString();
    const String name = m->PopString();
    const Vector p = m->PopVector();
    const Ref<Object> parent = m->PopObject();
    Ref<Object> object = type.IsEmpty() ? nullptr : ResourceManager::CreateNode(type, 0, false, true);
    if (!object) {
        // The signature promises an Object, so a null is pushed on failure too; without it the
        // caller would take whatever lay on the stack below.
        m->PushObject(nullptr);
        return 0;
    }
    object->Setup(nullptr);
    // A shape given a name is wrapped in a new node, which carries the name and the position. The
    // shape must be added to the node before object is pointed there, since that assignment gives
    // up the command's own hold on the shape.
    if (!name.IsEmpty() && object->IsA(Shape::StaticClass())) {
        Ref<Node> node = new Node();
        node->AddComponent(static_cast<Shape*>(object.Get()), true);
        object = node.Get();
    }
    if (Node* node = ObjectCast<Node>(object.Get())) {
        if (!name.IsEmpty()) {
            node->SetName(Kept(name));
        }
        node->MakeUniqueName();
        // The position is set before the parenting, and kKeepLocal keeps it as the local
        // placement, so p counts from whichever parent is chosen below.
        PlaceAt(node, p);
        Container* parentContainer = ObjectCast<Container>(parent.Get());
        // A parent that is a container takes the node. With no parent given and no world yet, a
        // new container becomes the world itself. Otherwise, also when the parent given is not a
        // container, the node goes to the camera's room or the world.
        if (parentContainer) {
            node->SetParent(parentContainer, ParentMode::kKeepLocal, nullptr);
        } else if (!parent && !CurrentWorld() && node->IsA(Container::StaticClass())) {
            CurrentWorld() = static_cast<Container*>(node);
        } else if (Node* under = PlacementParent()) {
            node->SetParent(under, ParentMode::kKeepLocal, nullptr);
        }
    } else if (Light* light = ObjectCast<Light>(object.Get())) {
        AddLight(light, parent);
    }
    m->PushObject(object);
    return 0;
}

// Copy( Object Src, String Name = NULL, Position p = {0,0,0})
int32_t Copy(VirtualMachine* m) {
    const Ref<Object> source = m->PopObject();
    const String name = m->PopString();
    const Vector p = m->PopVector();
    // A null source gives a null copy, which passes by the node steps and is pushed as the result.
    Ref<Object> copy = source ? source->Clone(0) : nullptr;
    if (Node* node = ObjectCast<Node>(copy.Get())) {
        // The name is set even when it is empty, so a copy made without one gets an empty name;
        // only a given name is made unique.
        node->SetName(Kept(name));
        if (!name.IsEmpty()) {
            node->MakeUniqueName();
        }
        PlaceAt(node, p);
        // The source's own parent plays no part: the copy goes where a new node without a parent
        // would go.
        if (Node* under = PlacementParent()) {
            node->SetParent(under, ParentMode::kKeepLocal, nullptr);
        }
    }
    m->PushObject(copy);
    return 0;
}

// IsA( Object Obj, String Type)
int32_t IsA(VirtualMachine* m) {
    const Ref<Object> object = m->PopObject();
    const String type = m->PopString();
    int32_t result = 0;
    // Walks from the object's own class up through its parents, comparing names without case, and
    // stops at the first match. The type is not looked up, so an unknown name simply gives 0, as a
    // null object does.
    for (const Class* c = object ? object->GetClass() : nullptr; c && !result; c = c->GetParent()) {
        result = c->name.EqualsNoCase(type) ? 1 : 0;
    }
    m->PushInt(result);
    return 0;
}

// Unshare( Property p)
int32_t Unshare(VirtualMachine* m) {
    Property p;
    m->PopProperty(p);
    const Ref<Object> shared = ReferredObject(p);
    // The popped handle itself holds no count: above 2 someone else holds
    // the object besides the property and this command.
    if (shared && shared->GetRefCount() > 2) {
        // When just the property and this command hold the object the count is 2 and nothing is
        // cloned. One more holder makes it 3: the property then gets a clone, and the other holder
        // keeps the shared object.
        Ref<Object> own = shared->Clone(CopyFlag::kReal);
        p.SetObject(own);
    }
    m->PushObject(shared);
    return 0;
}

// FindComponent( Object Obj, String Name)
int32_t FindComponent(VirtualMachine* m) {
    const Ref<Object> object = m->PopObject();
    const String name = m->PopString();
    Component* component = ObjectCast<Component>(object.Get());
    m->PushObject(component ? component->FindComponentByName(name) : nullptr);
    return 0;
}

// ls( String Path = NULL)
int32_t List(VirtualMachine* m) {
    String path = m->PopString();
    Container* at = CurrentWorld();
    // A literal of the script's code has no NUL behind it: the pattern
    // read up to one is a copy.
    const bool self = path.IsEmpty() || (at && at->GetName().MatchWildcard(Kept(path).Text()));
    // Each pass takes one name off the front of the path and steps into that container. For "a/b*"
    // the first cut is 1: at becomes the container "a", path becomes "b*", and the next pass finds
    // no separator and leaves "b*" as the pattern.
    for (;;) {
        int32_t cut = path.Find("/");
        if (cut < 0) {
            cut = path.Find("\\");
        }
        if (cut < 0) {
            break;
        }
        if (!at) {
            m->PushStrings(Array<String>());
            return 0;
        }
        // A cut at 0 is a leading or doubled separator; it is dropped without a step, so "/a"
        // reads like "a".
        if (cut > 0) {
            at = ObjectCast<Container>(at->Find(path.SubString(0, cut), nullptr));
        }
        path = path.SubString(cut + 1, -1);
    }
    // Catches a last step that found no container, as when "a" is missing in "a/b": the loop ends
    // before its own test sees the null.
    if (!at) {
        m->PushStrings(Array<String>());
        return 0;
    }
    Array<String> names;
    if (self) {
        names.Append(at->GetName());
    }
    for (Node* node : at->FindAll(path)) {
        names.Append(node->GetName());
    }
    m->PushStrings(names);
    return 0;
}

// ll( String Type = NULL, String Name = NULL)
int32_t ListClasses(VirtualMachine* m) {
    const String type = m->PopString();
    const String name = m->PopString();
    const Class* base = type.IsEmpty() ? nullptr : Class::Find(type, true);
    Array<String> names;
    // The pattern is held in a variable so that the text handed to ListNames outlives the call.
    // Names from the script are copied to gain a NUL; the literal "*" has one already.
    const String pattern = name.IsEmpty() ? String::Wrap("*") : Kept(name);
    ResourceManager::ListNames(names, base, pattern.Text());
    m->PushStrings(names);
    return 0;
}

// lp( Object Obj)
int32_t ListProperties(VirtualMachine* m) {
    const Ref<Object> object = m->PopObject();
    Array<String> names;
    if (object) {
        const Property whole = Property::ForObject(object);
        const int32_t count = whole.Count();
        for (int32_t i = 0; i < count; ++i) {
            const Property child = whole.Child(i);
            // A child without a description still adds an empty string, so an index in the list
            // stays the index of the child.
            names.Append(child.info ? child.info->name : String());
        }
    }
    m->PushStrings(names);
    return 0;
}

// lc( Property p)
int32_t ListConnections(VirtualMachine* m) {
    Property p;
    m->PopProperty(p);
    Array<String> lines;
    if (PropertyInfo* list = p.info ? p.CurrentInfo() : nullptr) {
        // The next link is asked for by list, so the walk has to pass the same list it started
        // from.
        for (Connection* c = list->connections; c; c = c->NextOn(list)) {
            lines.Append(c->Source().Path() + " -> " + c->Target().Path());
        }
    }
    m->PushStrings(lines);
    return 0;
}

// Dump( Object Obj)
int32_t Dump(VirtualMachine* m) {
    if (const Ref<Object> object = m->PopObject()) {
        DumpProperty(Property::ForObject(object), 5);
    }
    return 0;
}

// Connect( Property Source, Property Target)
int32_t ConnectCommand(VirtualMachine* m) {
    Property source;
    Property target;
    m->PopProperty(source);
    m->PopProperty(target);
    Connect(source, target);
    return 0;
}

// Disconnect( Property Source, Property Target = NULL)
int32_t DisconnectCommand(VirtualMachine* m) {
    Property source;
    Property target;
    m->PopProperty(source);
    m->PopProperty(target);
    // The target may be left out and is passed on as popped; a source without a description ends
    // the command here.
    if (source.info) {
        Disconnect(source, target);
    }
    return 0;
}

// Msg( Object Receiver, String Msg, Object Sender = NULL, int Arg1 = 0, int Arg2 = 0)
int32_t Msg(VirtualMachine* m) {
    const Ref<Object> receiver = m->PopObject();
    const String name = m->PopString();
    const Ref<Object> sender = m->PopObject();
    const int32_t first = m->PopInt();
    const int32_t second = m->PopInt();
    const int32_t id = MessageId(name);
    if (receiver) {
        // The message lives on this function's stack and is received at once, before the command
        // returns, unlike the delayed messages that wake a waiting script. The references above
        // hold sender and receiver meanwhile.
        StateMessage message(id, sender, receiver, first, second);
        receiver->Receive(&message);
    }
    return 0;
}

// Library( Enum <Add|Remove|Load|Unload> Op, String Name, Object Obj = NULL)
int32_t Library(VirtualMachine* m) {
    const int32_t op = m->PopInt();
    const String name = m->PopString();
    const Ref<Object> object = m->PopObject();
    if (op == 0 && !name.IsEmpty() && object) {
        // The name is copied because the resource is not to lean on characters that lie in the
        // script's code.
        ResourceManager::AddResource(Resource(&ResourceKind::Objects, Resource::kRead, Kept(name)), object, String());
    }
    return 0;
}

// Select( Object o)
int32_t Select(VirtualMachine* m) {
    const Ref<Object> object = m->PopObject();
    // Without a host the argument has still been popped, so the stack is left as the caller
    // expects.
    if (ScriptHost* host = ScriptHost::Installed()) {
        host->Select(object);
    }
    return 0;
}

// Edit( Object o)
int32_t Edit(VirtualMachine* m) {
    const Ref<Object> object = m->PopObject();
    if (ScriptHost* host = ScriptHost::Installed()) {
        host->Edit(object);
    }
    return 0;
}

}  // namespace

Object* ReferredObject(const Property& p) {
    if (!p.info || !PropertyType::IsSingleObject(p.Type())) {
        return nullptr;
    }
    // The pointer returned carries no count of its own; Unshare puts it in a Ref, which is one of
    // the 2 it allows for.
    return p.info->owner ? p.GetObject() : p.object;
}

Container* NearestContainer(Node* node) {
    // Starting at the node itself lets AddLight pass a room and get that room back; a null node
    // ends the loop at once.
    for (Node* at = node; at; at = at->GetParent()) {
        if (Container* container = ObjectCast<Container>(at)) {
            return container;
        }
    }
    return nullptr;
}

void RegisterObjectCommands() {
    // The signature text and the function must agree: parameters are popped in its order and by
    // its types, and a result is pushed on each path just when it names a return type. A change to
    // one needs the same change in the other.
    RegisterCommand(&New, "Object New( String Type, String Name = NULL, Position p = {0,0,0}, Object Parent = NULL)",
                    false);
    RegisterCommand(&Copy, "Object Copy( Object Src, String Name = NULL, Position p = {0,0,0})", false);
    RegisterCommand(&IsA, "int IsA( Object Obj, String Type)", false);
    RegisterCommand(&Unshare, "Object Unshare( Property p)", false);
    RegisterCommand(&FindComponent, "Object FindComponent( Object Obj, String Name)", false);
    RegisterCommand(&List, "String[] ls( String Path = NULL)", false);
    RegisterCommand(&ListClasses, "String[] ll( String Type = NULL, String Name = NULL)", false);
    RegisterCommand(&ListProperties, "String[] lp( Object Obj)", false);
    RegisterCommand(&ListConnections, "String[] lc( Property p)", false);
    RegisterCommand(&Dump, "Dump( Object Obj)", false);
    RegisterCommand(&ConnectCommand, "Connect( Property Source, Property Target)", false);
    RegisterCommand(&DisconnectCommand, "Disconnect( Property Source, Property Target = NULL)", false);
    RegisterKeyCommand();
    RegisterCommand(&Msg, "Msg( Object Receiver, String Msg, Object Sender = NULL, int Arg1 = 0, int Arg2 = 0)", false,
                    "Inject a game message");
    RegisterCommand(&Library, "Library( Enum <Add|Remove|Load|Unload> Op, String Name, Object Obj = NULL)", false);
    RegisterCommand(&Select, "Select( Object o)", false, "Select an object");
    RegisterCommand(&Edit, "Edit( Object o)", false, "Edit an object");
}

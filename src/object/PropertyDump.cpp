/*
 * Writes a property tree to the log by recursion. The entry points all end in DumpProperties,
 * which starts an empty expansion list and hands it to Dump. Dump chooses by type: arrays recurse
 * into their elements, single references into the members of the object held, and other values
 * become one line of text. The list works as a stack shared by the whole recursion, holding the
 * path of objects from the outermost to the current one.
 */
#include "object/PropertyDump.h"

#include "core/Console.h"
#include "object/Object.h"
#include "object/Property.h"

namespace {

constexpr int32_t kDefaultLimit = 256;

// Whether the object's class is "Node" or derives from it. The scene graph
// sits above the object model, so the class is known here by name only.
bool IsNode(const Object* object) {
    for (const Class* c = object->GetClass(); c; c = c->GetParent()) {
        if (c->name.EqualsText("Node")) {
            return true;
        }
    }
    return false;
}

// expanding: the objects whose members are being written, outermost first.
void Dump(const Property& handle, int32_t limit, const String& prefix, Array<const Object*>& expanding) {
    const PropertyInfo* info = handle.info;
    if (!info) {
        return;
    }
    Console& log = Log();
    const String name = handle.Path();
    const String inner = String::ConcatText(prefix, "  ");
    if (info->IsArray()) {
        const int32_t count = handle.Count();
        // A negative limit shows no elements. With limit 256 and count 300, 256 are written and
        // the line after them reports 44 more.
        const int32_t shown = limit < 0 ? 0 : (limit < count ? limit : count);
        log << prefix << name << "[" << count << "] = [" << EndLine;
        for (int32_t i = 0; i < shown; ++i) {
            Dump(handle.Child(i), limit, inner, expanding);
        }
        if (shown < count) {
            log << prefix << "   ... (" << count - shown << " more)" << EndLine;
        }
        log << prefix << "]" << EndLine;
        return;
    }
    if (!PropertyType::IsSingleObject(info->type)) {
        log << prefix << name << " = " << handle.GetText() << EndLine;
        return;
    }
    // A whole-object handle (a class, without owner) stands for its object.
    Object* held = info->owner ? handle.GetObject() : handle.object;
    if (!held) {
        log << prefix << name << " = NULL" << EndLine;
        return;
    }
    const String className = held->GetClass()->name;
    // Tested before the expansion list, so an object that lives elsewhere is neither entered nor
    // appended.
    if (info->flags & PropertyFlag::kElsewhere) {
        log << prefix << name << " = " << (IsNode(held) ? held->GetName() : className) << EndLine;
        return;
    }
    if (expanding.Find(held) >= 0) {
        log << prefix << name << " = " << className << " { ... }" << EndLine;
        return;
    }
    log << prefix << name << " = " << className << " {" << EndLine;
    expanding.Append(held);
    const Property whole = Property::ForObject(held);
    const int32_t members = whole.Count();
    for (int32_t i = 0; i < members; ++i) {
        Dump(whole.Child(i), limit, inner, expanding);
    }
    // Nested calls have removed their own entries, so the last one is held. Without this, a second
    // reference from a sibling property would print as a cycle.
    expanding.SetCount(expanding.Count() - 1);
    log << prefix << "}" << EndLine;
}

}  // namespace

void DumpObject(Object* object) {
    if (!object) {
        Log() << "NULL" << EndLine;
        return;
    }
    DumpProperties(Property::ForObject(object), kDefaultLimit, String());
}

void DumpProperty(const Property& handle, int32_t limit) {
    DumpProperties(handle, limit, String());
}

void DumpProperties(const Property& handle, int32_t limit, const String& prefix) {
    Array<const Object*> expanding;
    Dump(handle, limit, prefix, expanding);
}

/*
 * Runs a hole's scene: it sorts arriving kids into zones, star tokens and plain kids, merges in a
 * template's kids, and carries found stars between the tokens and the hole's record. AddKid and
 * RemoveKid keep the token list in step with the kids, because a token's place there decides its
 * bits in the record. SetTemplate swaps the kids marked kTemplateNode, and the same mark lets
 * GetKids leave them out of a write and TokensAsWritten put them first. Nested template reads
 * share one stack of names, which ends cycles.
 */
#include "game/Hole.h"

#include <cmath>

#include "core/BitField.h"
#include "core/Console.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/objects/Token.h"
#include "geometry/Curve.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "persist/Resource.h"
#include "persist/ResourceManager.h"
#include "scene/Renderer.h"
#include "scene/Shape.h"

namespace {

// Filled in when StaticClass registers the class; SetProperty compares handles with it to
// recognise Template.
PropertyInfo* templateInfo = nullptr;

// The names of the templates being read, outermost first: a template that
// names one of them again would read itself without end.
const String* loadingTemplates[Hole::kMaxTemplateDepth];
// How many entries of loadingTemplates are in use. Shared by all holes, since each nested template
// is read into a Hole of its own.
int32_t loadingDepth = 0;

bool IsLoading(const String& name) {
    for (int32_t i = 0; i < loadingDepth; ++i) {
        if (loadingTemplates[i]->Equals(name)) {
            return true;
        }
    }
    return false;
}

bool IsFinite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

Hole::Hole() : facade(this, nullptr) {
    // The facade is a member, not an object of its own on the heap: this standing count keeps a
    // passing Ref from bringing it to zero and deleting it.
    facade.AddRef();
    facade.flags = ComponentFlag::kVisible | ComponentFlag::kTransient;
}

// Template is copied as a bare name, past SetTemplate, so copying reads no template file. The
// token list starts empty and fills through AddKid.
Hole::Hole(const Hole& other)
    : VoxelContainer(other),
      facade(this, nullptr),
      Template(other.Template),
      FlyThrough(other.FlyThrough),
      Zoom(other.Zoom),
      FrameZoom(other.FrameZoom),
      WideShot(other.WideShot) {
    facade.AddRef();
    facade.flags = ComponentFlag::kVisible | ComponentFlag::kTransient;
}

Hole::~Hole() {
    // The members go after this, the token list first and the facade last.
    if (IndexOf(&facade) >= 0) {
        // The base class is destroyed after the facade, so its component list must not still point
        // at it.
        RemoveComponent(&facade);
    }
}

Class* Hole::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Hole", sizeof(Hole), VoxelContainer::StaticClass(), &Hole::Create, &Hole::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetPluralName("Tumblequince");
        new PropertyInfo("Character", T::kString, 0, MemberOffset(&Hole::Character), &record);
        templateInfo =
            new PropertyInfo("Template", T::kString, PropertyFlag::kSetter, MemberOffset(&Hole::Template), &record);
        new PropertyInfo("Zoom", T::kReal, 0, MemberOffset(&Hole::Zoom), &record);
        new PropertyInfo("FrameZoom", T::kReal, 0, MemberOffset(&Hole::FrameZoom), &record);
        new PropertyInfo("Volume", T::kObject, 0, MemberOffset(&Hole::Volume), &record, Shape::StaticClass());
        new PropertyInfo("Thumbnail", T::kObject, 0, MemberOffset(&Hole::Thumbnail), &record, Shape::StaticClass());
        new PropertyInfo("AimZone", T::kObject, 0, MemberOffset(&Hole::AimZone), &record, Shape::StaticClass());
        new PropertyInfo("PlayZone", T::kObject, 0, MemberOffset(&Hole::PlayZone), &record, Shape::StaticClass());
        new PropertyInfo("FlyThrough", T::kObject, 0, MemberOffset(&Hole::FlyThrough), &record,
                         Curve::StaticClass());
        new PropertyInfo("WideShot", T::kBit + 0, 0, MemberOffset(&Hole::WideShot), &record);
    }
    return &record;
}

Object* Hole::Create() {
    return new Hole();
}

Object* Hole::CreateCopy(const Object* source) {
    return new Hole(*static_cast<const Hole*>(source));
}

// Template cannot be a plain store: the kids have to change along with the name.
void Hole::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(templateInfo)) {
        SetTemplate(*static_cast<const String*>(value));
        return;
    }
    VoxelContainer::SetProperty(handle, value);
}

void Hole::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    const bool wasWritingOwnKids = writingOwnKids;
    // Reading, a null stream or an empty Template all leave the flag off, so GetKids then returns
    // every kid. The earlier value is put back afterwards.
    writingOwnKids = stream && stream->IsWriting() && !Template.IsEmpty();
    VoxelContainer::Serialise(stream, prototype, description);
    writingOwnKids = wasWritingOwnKids;
}

Array<Ref<Node>> Hole::GetKids() {
    if (!writingOwnKids) {
        return VoxelContainer::GetKids();
    }
    Array<Ref<Node>> own;
    for (const Ref<Node>& kid : kids.Entries()) {
        if (!(kid->flags & kTemplateNode)) {
            own.Append(kid);
        }
    }
    return own;
}

void Hole::Draw(Renderer& renderer, const Matrix& world) {
    renderer.BeginGroup(Ref<Object>(&Lights()));
    facade.Draw(renderer, world);
    VoxelContainer::Draw(renderer, world);
}

// A kid with a zone's name but no curve or shape is refused here, and AddKid goes on to add it as
// an ordinary kid. A later zone of the same name replaces the earlier one.
bool Hole::TakeZone(Node* kid) {
    const String name = kid->GetName();
    if (name.EqualsTextNoCase("FlyThrough")) {
        Curve* curve = static_cast<Curve*>(kid->GetComponent(Curve::StaticClass()));
        if (!curve) {
            return false;
        }
        FlyThrough = curve;
        return true;
    }
    Ref<Shape>* zone = nullptr;
    if (name.EqualsTextNoCase("PlayArea") || name.EqualsTextNoCase("Volume")) {
        zone = &Volume;
    } else if (name.EqualsTextNoCase("Thumbnail")) {
        zone = &Thumbnail;
    } else if (name.EqualsTextNoCase("AimZone")) {
        zone = &AimZone;
    } else if (name.EqualsTextNoCase("PlayZone")) {
        zone = &PlayZone;
    } else {
        return false;
    }
    Shape* shape = static_cast<Shape*>(kid->FindShape());
    if (!shape) {
        return false;
    }
    *zone = shape;
    return true;
}

bool Hole::AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) {
    if (!kid) {
        return false;
    }
    // Must be read before the base call, which may list the kid. A kid already here is neither
    // taken for a zone nor entered a second time among the tokens.
    const bool listed = kid->GetParent() == this && kids.IndexOf(kid) >= 0;
    if (!listed && TakeZone(kid)) {
        // True means handled, not added: the kid is not in kids after this.
        return true;
    }
    if (!VoxelContainer::AddKid(kid, mode, transfer, put)) {
        return false;
    }
    if (!listed && kid->IsA(Token::StaticClass())) {
        tokens.Append(Ref<Token>(static_cast<Token*>(kid)));
    }
    return true;
}

void Hole::RemoveKid(Node* kid) {
    if (!kid || kids.IndexOf(kid) < 0) {
        VoxelContainer::RemoveKid(kid);
        return;
    }
    // The base may drop the last reference to the kid, whose address is still compared with the
    // tokens below.
    KeepAlive held(kid);
    VoxelContainer::RemoveKid(kid);
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        if (tokens[i].Get() == kid) {
            // The later tokens move down: bit k stays with the k-th token.
            tokens.RemoveAt(i);
            break;
        }
    }
}

void Hole::GridBounds(Vector& centre, Vector& size, float& margin, int32_t& x, int32_t& y, int32_t& z) {
    Vector min;
    Vector max;
    KidBounds(min, max);
    margin = 2.0f;
    // Tested as well as the two corners, since finite corners near the float limits can still
    // overflow when subtracted.
    const Vector extent = max - min;
    // No kids, or a kid at infinity in a damaged file: nothing to span.
    if (!IsFinite(min) || !IsFinite(max) || !IsFinite(extent)) {
        centre = ZeroVector;
        size = {6.0f, 6.0f, 6.0f};
        x = y = z = 1;
        return;
    }
    centre = (min + max) * 0.5f;
    // Kids 100 wide and 40 high give cells of 10; kids 30 by 20 would give 3, which is raised to
    // 6.
    const float cell = std::fmax(6.0f, (extent.x > extent.y ? extent.x : extent.y) / 10.0f);
    size = {cell, cell, extent.z};
    x = VoxelCount(extent.x, cell);
    y = VoxelCount(extent.y, cell);
    z = 1;
}

void Hole::SetTemplate(const String& newName) {
    if (newName.Equals(Template)) {
        return;
    }
    if (!Template.IsEmpty()) {
        RemoveTemplateNodes();
    }
    // The name is stored before the checks below, so it stays, and is written with the hole, even
    // when its template is refused.
    Template = newName;
    if (Template.IsEmpty()) {
        return;
    }
    // If A names B and B names A, setting A reads A, then B, and B's request for A ends here. With
    // eight reads under way a ninth is refused too, under the same message.
    if (loadingDepth >= kMaxTemplateDepth || IsLoading(Template)) {
        Log() << "**ERR** " << "Hole::SetTemplate template cycle at " << Template << EndLine;
        return;
    }
    LoadTemplate();
}

void Hole::RemoveTemplateNodes() {
    // Detaching changes kids, so the walk runs over a copy, whose references also keep the nodes
    // alive meanwhile.
    const Array<Ref<Node>> all = CopyKids();
    for (int32_t i = all.Count() - 1; i >= 0; --i) {
        if (all[i]->flags & kTemplateNode) {
            all[i]->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        }
    }
}

void Hole::LoadTemplate() {
    const String name = Template;
    // The stack holds a pointer to this local name, so the entry must be popped before the
    // function returns.
    loadingTemplates[loadingDepth++] = &name;
    Resource record(&GameKinds::Templates(), Resource::kRead, name);
    const Ref<Object> loaded = ResourceManager::CreateNodeFromResource(record, 0);
    --loadingDepth;
    // Null when nothing was loaded or the object is no Hole; the template's kids are then simply
    // absent.
    Hole* source = ObjectCast<Hole>(loaded.Get());
    if (!source) {
        return;
    }
    const Array<Ref<Node>> moved = source->CopyKids();
    for (int32_t i = moved.Count() - 1; i >= 0; --i) {
        // Every kid is marked, including those the source took from a template of its own, so that
        // a later change of template removes them all.
        moved[i]->flags |= kTemplateNode;
        moved[i]->SetParent(this, ParentMode::kKeepLocal, nullptr);
    }
}

// With tokens listed as own A, template T, own B, the result is T, A, B, provided the kids hold A
// before B.
Array<Ref<Token>> Hole::TokensAsWritten() const {
    // The template's kids come back with its name, which is read before the
    // kids; a hole without one writes every kid.
    const bool templated = !Template.IsEmpty();
    Array<Ref<Token>> order;
    if (templated) {
        for (const Ref<Token>& token : tokens) {
            if (token->flags & kTemplateNode) {
                order.Append(token);
            }
        }
    }
    for (const Ref<Node>& kid : kids.Entries()) {
        if (templated && (kid->flags & kTemplateNode)) {
            continue;
        }
        if (Token* token = ObjectCast<Token>(kid.Get())) {
            order.Append(Ref<Token>(token));
        }
    }
    return order;
}

bool Hole::StarsReadInPart(const HoleInfo& record) const {
    // If a damaged file yields 3 tokens and the record has 5 bits, this is true. With equal sizes
    // the bits are used as usual, even for a file read in part.
    return !partlyRead.IsEmpty() && record.tokens.Size() != tokens.Count();
}

int32_t Hole::RecordTokens(HoleInfo& record) const {
    if (!StarsReadInPart(record)) {
        int32_t i = 0;
        for (const Ref<Token>& token : tokens) {
            // Each token returns the index at which the next one starts, so the list's order alone
            // ties tokens to bits. RestoreTokens walks the same way.
            i = token->SaveFound(record.tokens, i);
        }
    }
    // Recounted even when the bits were left alone, so the total always agrees with the bits kept.
    record.starsFound = record.tokens.Count();
    return record.starsFound;
}

void Hole::RestoreTokens(HoleInfo& record) {
    const int32_t n = tokens.Count();
    const bool readInPart = StarsReadInPart(record);
    if (readInPart) {
        Log() << "++LOG++ " << "Hole::RestoreTokens keeps the found stars of " << GetName()
              << " as they are: " << partlyRead << " was read only in part (save data has "
              << record.tokens.Size() << ", the hole read has " << n << ")" << EndLine;
    } else if (record.tokens.Size() != n) {
        Log() << "**ERR** " << "Invalid Token data for " << GetName() << ": save data has "
              << record.tokens.Size() << ", but actual hole has " << n << EndLine;
        // Old bits cannot be matched to a different number of tokens, so the record is resized and
        // emptied. This comes before the return for a hole without tokens, whose record thus ends
        // with size 0.
        record.tokens.SetSize(n);
        record.tokens.ClearAll();
    }
    if (n == 0) {
        return;
    }
    const bool shown = record.incomplete == 0 && record.starsTotal != 0;
    // Stars read in part start as those of a record that does not fit.
    const BitField none{};
    // Passing the empty set to the tokens leaves the record's own bits untouched.
    const BitField& found = readInPart ? none : record.tokens;
    int32_t i = 0;
    for (const Ref<Token>& token : tokens) {
        i = token->RestoreFound(found, shown, i);
    }
}

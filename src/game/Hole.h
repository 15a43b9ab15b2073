#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "game/objects/Facade.h"
#include "scene/VoxelContainer.h"

class Curve;
class HoleInfo;
class Shape;
class Token;

// The scene of one hole: the root of a hole file and the game's world while
// the hole is played. Its kids are the scenery and the game objects; on top
// it keeps the character to play with, the zones that bound the camera and
// the shot, the fly-through of the hole's opening, the camera zooms, its star
// tokens in the order they came, the facade drawn with it, and the name of a
// template hole whose kids it takes in without storing them.
//
// Zones and the fly-through are no kids: a kid named after one hands its
// shape or curve over and is dropped.
class Hole : public VoxelContainer {
public:
    // Kids that came from the template (the node flag otherwise known as
    // "Background").
    static constexpr uint32_t kTemplateNode = 0x2000;
    // Templates nest no deeper than this.
    static constexpr int32_t kMaxTemplateDepth = 8;

    // No zones, no template, no tokens, zooms 0.
    Hole();
    // The voxel container's copy with a facade of its own; Template,
    // FlyThrough (shared), Zoom, FrameZoom and WideShot come along. The
    // character, the zones and the tokens do not; tokens come back with the
    // kids a full copy puts under it.
    Hole(const Hole& other);
    Hole& operator=(const Hole&) = delete;
    ~Hole() override;

    // "Hole", with the data a hole file stores.
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // "Template" goes through SetTemplate.
    void SetProperty(const Property& handle, const void* value) override;
    // Writing with a template, the template's kids are left out.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // The facade, then the kids.
    void Draw(Renderer& renderer, const Matrix& world) override;
    // A kid named "FlyThrough", "Volume" (or "PlayArea"), "Thumbnail",
    // "AimZone" or "PlayZone", in any letter case, that carries a curve or a
    // shape becomes that zone and is not added. A token is listed once it
    // has come.
    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override;
    // A token leaves the list with the kid, whichever road it takes.
    void RemoveKid(Node* kid) override;
    // While the hole writes itself without its template, only its own kids.
    Array<Ref<Node>> GetKids() override;
    // Cells of a tenth of the larger of the kids' width and height, at least
    // 6, one layer as deep as the kids, a margin of 2. Kids whose bounds are
    // not finite give one cell of 6 at the origin.
    void GridBounds(Vector& centre, Vector& size, float& margin, int32_t& x, int32_t& y, int32_t& z) override;

    // Replaces the template's kids by those of the "Templates" resource of
    // the name; the same name changes nothing, an empty one leaves none. A
    // template that cannot be read, or is not a hole, leaves none under the
    // new name; so does one already being read further out (a cycle) or one
    // nested too deep, which is logged.
    void SetTemplate(const String& newName);

    const Array<Ref<Token>>& Tokens() const { return tokens; }
    // The tokens in the order a read of the hole as it would be written now
    // lists them: those the template brings first, in the order it brings
    // them, then the hole's own in the order its kids are written.
    Array<Ref<Token>> TokensAsWritten() const;
    // Sets the record's bit of every token no longer to collect and recounts
    // its StarsFound; that count. Bits of stars read in part are left as
    // they are.
    int32_t RecordTokens(HoleInfo& record) const;
    // Each token's state from the record's bits. A record whose bit count is
    // not the hole's token count is logged and starts with every star
    // unfound; it keeps its bits when the stars were read in part. Tokens
    // are shown (those not yet found) only on a completed course with stars;
    // otherwise every one is hidden.
    void RestoreTokens(HoleInfo& record);

    // Held by value and counted once for good; drawn only.
    Facade facade;
    // Matched ignoring case; empty or unknown: the first character.
    String Character;
    String Template;
    Ref<Shape> Volume;
    Ref<Shape> Thumbnail;
    Ref<Shape> AimZone;
    Ref<Shape> PlayZone;
    Ref<Curve> FlyThrough;
    // 0: the camera's own.
    float Zoom = 0.0f;
    float FrameZoom = 0.0f;
    // Bit 0 "WideShot": kept and copied; nothing acts on it.
    int32_t WideShot = 0;
    // The file the hole came from when its reading logged error lines (it
    // holds more than the hole does); empty otherwise. Not stored, not
    // copied: it belongs to this read of that file.
    String partlyRead;

private:
    // Takes the curve or shape of a zone kid; false when the kid is none.
    bool TakeZone(Node* kid);
    // Whether the record's found stars are for another count of stars than
    // this read of a file read in part holds: they belong to the stars of
    // the whole file, which this read may lack, so they are no bits of
    // these tokens.
    bool StarsReadInPart(const HoleInfo& record) const;
    // Detaches every kid that came from the template.
    void RemoveTemplateNodes();
    // Moves the kids of the named template in; false when there is none.
    void LoadTemplate();

    // The hole's star tokens; bit k of the hole record's tokens is entry k.
    Array<Ref<Token>> tokens;
    // Set while Serialise writes without the template's kids.
    bool writingOwnKids = false;
};

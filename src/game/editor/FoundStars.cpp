#include "game/editor/FoundStars.h"

#include <utility>

#include "core/BitField.h"
#include "core/PointerIndex.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"

namespace {

// Each star of the list by its place, so that finding one among many costs
// the same whatever their number: a hole of thousands of stars is tied in
// time that grows with them, not with their square.
PointerIndex Places(const Array<Ref<Token>>& stars) {
    PointerIndex places;
    for (int32_t i = 0; i < stars.Count(); ++i) {
        places.Add(stars[i].Get(), i);
    }
    return places;
}

// Copied star by star: an array copy would share the source's buffer and
// follow it (the hole's list as stars come and go).
void CopyStars(const Array<Ref<Token>>& from, Array<Ref<Token>>& to) {
    to.Clear();
    for (const Ref<Token>& star : from) {
        to.Append(star);
    }
}

}  // namespace

void FoundStars::Tie(const Hole& hole, const HoleInfo& record) {
    Forget();
    CopyStars(hole.Tokens(), listed);
    if (record.tokens.Size() == listed.Count()) {
        for (int32_t k = 0; k < listed.Count(); ++k) {
            if (record.tokens.Get(k)) {
                found.Append(listed[k]);
            }
        }
    } else {
        // Marks of another count belong to no star here that anyone can
        // name (the stars of a whole file this read lacks, or a record out
        // of step): a Save that leaves the stars as read leaves them alone,
        // for a play to settle as it settles any such record.
        keepRecord = true;
    }
}

void FoundStars::Forget() {
    listed.Clear();
    found.Clear();
    keepRecord = false;
}

bool FoundStars::SameStars(const Array<Ref<Token>>& a, const Array<Ref<Token>>& b) {
    if (a.Count() != b.Count()) {
        return false;
    }
    const PointerIndex inB = Places(b);
    for (const Ref<Token>& star : a) {
        if (inB.Find(star.Get()) < 0) {
            return false;
        }
    }
    return true;
}

FoundStars::Change FoundStars::Record(const Hole& hole, HoleInfo& record) {
    const Array<Ref<Token>> order = hole.TokensAsWritten();
    if (keepRecord) {
        if (SameStars(order, listed)) {
            return Change::kKept;
        }
        // Stars placed or taken out: the record's marks are still no bits of
        // these stars, and the hole as written is whole from now on.
        keepRecord = false;
    }
    if (listed.Count() == record.tokens.Size()) {
        // The bit each listed star has now; a found star the record does not
        // list (one deleted) keeps its mark.
        PointerIndex bitOf;
        for (int32_t k = 0; k < listed.Count(); ++k) {
            bitOf.Set(listed[k].Get(), record.tokens.Get(k) ? 1 : 0);
        }
        const PointerIndex wasFound = Places(found);
        Array<Ref<Token>> nowFound;
        for (const Ref<Token>& star : found) {
            if (bitOf.Find(star.Get()) != 0) {
                nowFound.Append(star);
            }
        }
        for (int32_t k = 0; k < listed.Count(); ++k) {
            if (record.tokens.Get(k) && wasFound.Find(listed[k].Get()) < 0) {
                nowFound.Append(listed[k]);
            }
        }
        found = std::move(nowFound);
    }
    const PointerIndex foundAt = Places(found);
    BitField bits(order.Count());
    bits.ClearAll();
    for (int32_t k = 0; k < order.Count(); ++k) {
        if (foundAt.Find(order[k].Get()) >= 0) {
            bits.Set(k);
        }
    }
    const Change change = bits.Size() != record.tokens.Size() ? Change::kCount
                          : bits != record.tokens          ? Change::kFound
                                                           : Change::kNone;
    record.tokens = bits;
    listed = order;
    return change;
}

void FoundStars::StartAfresh(const Hole& hole, HoleInfo& record) {
    Forget();
    listed = hole.TokensAsWritten();
    record.tokens.SetSize(listed.Count());
    record.tokens.ClearAll();
}

FoundStars::Kept FoundStars::Keep() const {
    Kept kept;
    CopyStars(listed, kept.listed);
    CopyStars(found, kept.found);
    kept.keepRecord = keepRecord;
    return kept;
}

void FoundStars::PutBack(const Kept& kept) {
    CopyStars(kept.listed, listed);
    CopyStars(kept.found, found);
    keepRecord = kept.keepRecord;
}

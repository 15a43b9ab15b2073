/*
 * Keeps one record's play counters and moves them between records, and describes its stored fields
 * to the property system so that a stream can read and write them by name. A play count of -1
 * marks a record not yet played, and Write, ClearTotals and AddPlays each treat it as a mark
 * rather than a number. Accumulate sums the hole, completion and star totals itself and leaves
 * plays and time to AddPlays. Additions go through SaturatedSum, so a total stops at the end of
 * its range.
 */
#include "game/WobbleData.h"

#include <limits>

#include "game/KeptRecords.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"

namespace {

PropertyInfo* playCountInfo = nullptr;

}  // namespace

Class* WobbleData::StaticClass() {
    ClassOrder::Ensure();
    // Never made from data: no factory, no copy factory.
    static Class record("WobbleData", sizeof(WobbleData), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetPluralName(kPluralName);
        new PropertyInfo("Name", T::kString, 0, MemberOffset(&WobbleData::name), &record);
        // The handle is kept so that Write can tell this field from the others. A count of 0 is to
        // be written, since a record read without the field keeps its default of -1.
        playCountInfo = new PropertyInfo("PlayCount", T::kInteger, PropertyFlag::kWriteZero,
                                         MemberOffset(&WobbleData::playCount), &record);
        new PropertyInfo("CompleteCount", T::kInteger, 0, MemberOffset(&WobbleData::completeCount), &record);
        new PropertyInfo("TotalTime", T::kInteger, 0, MemberOffset(&WobbleData::totalTime), &record);
    }
    return &record;
}

Class* WobbleData::GetClass() const {
    return StaticClass();
}

WobbleData::WobbleData() = default;

WobbleData::WobbleData(const WobbleData& other) : Object(other), name(other.name) {}

String WobbleData::GetName() const {
    return name.IsEmpty() ? GetClass()->name : name;
}

void WobbleData::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    if (handle.Is(playCountInfo) && playCount == kNeverPlayed) {
        return;
    }
    Object::Write(handle, stream, prototype);
}

void WobbleData::ReadUnknownElement(const String& elementName, ObjectStream* stream) {
    // Dropped with no more than a debug line, it was gone for good with the
    // next save.
    PassForeignElement(stream, "WobbleData::Read", elementName, "the fields of a " + GetClass()->name + " record");
}

void WobbleData::SetReadOnly(int32_t value) {
    readOnly = value;
}

int32_t WobbleData::CommitEdits(int32_t) {
    commitTrouble = EditTrouble::kNone;
    return 0;
}

int32_t WobbleData::StarsToUnlock() const {
    return 0;
}

// A play count of -1 is copied as it stands. The hole counts and the locked and incomplete states
// keep their values.
void WobbleData::CopyStats(const WobbleData& other) {
    playCount = other.playCount;
    completeCount = other.completeCount;
    totalTime = other.totalTime;
    starsFound = other.starsFound;
    starsTotal = other.starsTotal;
}

void WobbleData::ClearTotals() {
    playCount = kNeverPlayed;
    completeCount = 0;
    totalTime = 0;
    starsFound = 0;
    starsTotal = 0;
    holeCount = 0;
    completedCount = 0;
}

int32_t WobbleData::SaturatedSum(int32_t a, int32_t b) {
    // Added in 64 bits, where two 32-bit numbers cannot overflow: 2147483647 + 1 gives 2147483648
    // here and is returned as 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(sum);
}

void WobbleData::Accumulate(const WobbleData& other) {
    holeCount = SaturatedSum(holeCount, other.holeCount);
    completedCount = SaturatedSum(completedCount, other.completedCount);
    starsFound = SaturatedSum(starsFound, other.starsFound);
    starsTotal = SaturatedSum(starsTotal, other.starsTotal);
    AddPlays(other);
}

void WobbleData::AddPlays(const WobbleData& other) {
    // The mark must stay out of the sum: -1 here and 5 there gives 0 + 5 = 5, not 4.
    if (other.playCount != kNeverPlayed) {
        if (playCount == kNeverPlayed) {
            playCount = 0;
        }
        playCount = SaturatedSum(playCount, other.playCount);
    }
    completeCount = SaturatedSum(completeCount, other.completeCount);
    totalTime = SaturatedSum(totalTime, other.totalTime);
}

/*
 * Stores, edits and streams keys packed in one byte buffer, where each key holds the time since
 * the key before it. Times along the curve are therefore running sums, and inserting a key has to
 * split the duration of the one after it. Curves may share a buffer, so the editing methods call
 * MakeOwn before they change its size or contents, while the single-key SetDuration writes
 * straight into the buffer and leaves that to its caller. WriteSampler and ReadSampler form a
 * pair: the writer repeats the reader's arithmetic to choose a form that reads back unchanged.
 */
#include "geometry/AnimationCurve.h"

#include <cstring>

#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/String.h"
#include "object/ObjectStream.h"

namespace {

// Every key's duration, in an aligned copy for the streams: keys whose values
// hold an Index16 need not start on a 4-byte boundary.
Array<int32_t> Durations(const AnimationCurve& curve) {
    Array<int32_t> times;
    times.SetCount(curve.KeyCount());
    for (int32_t i = 0; i < curve.KeyCount(); ++i) {
        times[i] = curve.Duration(i);
    }
    return times;
}

}  // namespace

int32_t AnimationCurve::Duration(int32_t i) const {
    int32_t milliseconds = 0;
    // Copied as bytes because the word may be unaligned: with two value bytes the stride is 6, and
    // key 1 starts at offset 6.
    std::memcpy(&milliseconds, Key(i), sizeof(milliseconds));
    return milliseconds;
}

void AnimationCurve::SetDuration(int32_t i, int32_t milliseconds) {
    std::memcpy(Key(i), &milliseconds, sizeof(milliseconds));
}

bool AnimationCurve::Resize(int32_t count, int32_t valueBytes) {
    // The stride is set before the size checks, so a curve left without keys still remembers its
    // value size for keys added later.
    stride = valueBytes + 4;
    if (count <= 0 || valueBytes <= 0) {
        keys.Clear();
        return count == 0 || valueBytes == 0;
    }
    // Dividing the limit by the stride avoids the product count * stride, which could overflow 32
    // bits before it was compared.
    if (count > (ByteBuffer::kMaxSize - 1) / stride) {
        keys.Clear();
        return false;
    }
    keys.Resize(count * stride);
    return true;
}

void AnimationCurve::MakeOwn() {
    const ByteBuffer* shared = keys.GetBuffer();
    // A reference count of 1 means this curve is the sole holder, and no buffer means there is
    // nothing to copy; both cases cost no allocation.
    if (!shared || shared->GetRefCount() == 1) {
        return;
    }
    Array<uint8_t> own;
    own.Resize(keys.Length());
    std::memcpy(own.Data(), keys.Data(), static_cast<size_t>(keys.Length()));
    keys = own;
}

void AnimationCurve::ReadSampler(ObjectStream& stream) {
    // Each key takes a byte of the input after the count at least, its
    // duration or its values: a count beyond that made hundreds of thousands
    // of keys out of a few bytes.
    int32_t count = 0;
    if (!stream.TakeHeldListCount(count, ByteBuffer::kMaxSize, "AnimationCurve::ReadSampler")) {
        if (stride == 0) {
            stride = 4;
        }
        keys.Clear();
        return;
    }
    // A stride of 0 or 4 leaves no room for values, so no keys are made. The element is still read
    // to its end below, which takes in the loop word and leaves the stream in the right place for
    // the owner.
    if (stride == 0) {
        stride = 4;
        keys.Clear();
    } else if (count <= 0 || stride == 4) {
        keys.Clear();
    } else {
        // The buffer is made its own before the resize, so reading into a copied curve leaves the
        // curve it was copied from as it was.
        MakeOwn();
        if (!Resize(count, stride - 4)) {
            Log() << "**ERR** " << "AnimationCurve::ReadSampler too many keys " << count << EndLine;
        }
    }
    const int32_t n = KeyCount();
    bool timed = false;
    stream.EnterElement();
    for (String name = stream.NextElement(); !name.IsEmpty(); name = stream.NextElement()) {
        if (name.EqualsTextNoCase("FPS")) {
            const float fps = stream.ReadReal();
            // The result is whole milliseconds, rounded down: 30 frames per second give 33.3 and
            // so 33 ms. A rate of 0 gives infinity and one of 2000 gives 0.5; both fail the range
            // test and end as 1 ms.
            const float each = 1.0f / (fps * 0.001f);
            // Truncation toward zero of a value out of range is undefined.
            int32_t milliseconds = each >= 1.0f && each < 2147483520.0f ? static_cast<int32_t>(each) : 0;
            if (milliseconds == 0) {
                milliseconds = 1;
            }
            for (int32_t i = 0; i < n; ++i) {
                SetDuration(i, milliseconds);
            }
            timed = true;
        } else if (name.EqualsTextNoCase("Time")) {
            // The element's own integer is read only to move past it; the number of durations
            // taken is the key count n.
            stream.ReadInteger();
            if (n > 0) {
                // Durations the element does not give stay as they were.
                Array<int32_t> times = Durations(*this);
                stream.Read(times.Data(), n, static_cast<int32_t>(sizeof(int32_t)));
                for (int32_t i = 0; i < n; ++i) {
                    SetDuration(i, times[i]);
                }
            }
            timed = true;
        } else if (name.EqualsTextNoCase("Loop")) {
            loop = stream.ReadInteger();
        } else {
            stream.SkipElement();
        }
    }
    // With neither a rate nor times given, each key lasts 1 ms, which also replaces durations kept
    // from before the read.
    if (!timed) {
        for (int32_t i = 0; i < n; ++i) {
            SetDuration(i, 1);
        }
    }
    stream.LeaveElement();
}

int32_t AnimationCurve::Duration() const {
    const int32_t n = KeyCount();
    if (n == 0) {
        return 0;
    }
    // Key 0 is left out because playing starts on it. With durations 10, 20, 30 and 40 the sum is
    // 90; a loop of 2 adds the 30 of key 2, the key wrapped into, and gives 120. The sum is kept
    // in 64 bits so that adding cannot overflow.
    int64_t total = 0;
    for (int32_t i = 1; i < n; ++i) {
        total += Duration(i);
    }
    if (loop > 0 && loop <= n) {
        total += Duration(n - loop);
    }
    return static_cast<int32_t>(total);
}

void AnimationCurve::SetDuration(int32_t) {}

uint8_t* AnimationCurve::InsertKey(int32_t milliseconds) {
    const int32_t n = KeyCount();
    const int32_t valueBytes = stride - 4;
    if (n == 0) {
        MakeOwn();
        if (!Resize(1, valueBytes > 0 ? valueBytes : 0) && valueBytes > 0) {
            return nullptr;
        }
        if (valueBytes <= 0) {
            // A curve of durations only still holds its key.
            stride = 4;
            keys.Resize(4);
        }
        SetDuration(0, milliseconds);
        return Key(0);
    }
    int32_t before = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Editing times count key 0's duration as well. Durations 10, 20 and 30 put the keys at
        // 10, 30 and 60; inserting at 40 gives the new key 10 and cuts the next one to 20, so that
        // one stays at 60.
        const int32_t at = before + Duration(i);
        if (milliseconds == at) {
            return Key(i);
        }
        if (milliseconds < at) {
            MakeOwn();
            keys.Resize(keys.Length() + stride);
            // The move copies the tail one key up and leaves the old bytes in slot i, which is how
            // the new key comes to hold the next key's value. It must follow the resize, which
            // makes the room and may move the buffer, so earlier key pointers are no longer valid.
            std::memmove(Key(i + 1), Key(i), static_cast<size_t>((n - i) * stride));
            SetDuration(i + 1, at - milliseconds);
            SetDuration(i, milliseconds - before);
            return Key(i);
        }
        before = at;
    }
    // Past the last key the new one takes the time left over: 75 after a key at 60 gives it 15.
    MakeOwn();
    keys.Resize(keys.Length() + stride);
    SetDuration(n, milliseconds - before);
    return Key(n);
}

uint8_t* AnimationCurve::FindKey(int32_t milliseconds) {
    const int32_t n = KeyCount();
    int32_t left = milliseconds;
    for (int32_t i = 0; i < n; ++i) {
        // Taking the durations off the time finds the key where exactly 0 is left: with 10, 20 and
        // 30, a time of 30 stops at key 1, while 35 falls to -25 at key 2 and gives null.
        left -= Duration(i);
        if (left == 0) {
            return Key(i);
        }
        if (left < 0) {
            return nullptr;
        }
    }
    return nullptr;
}

void AnimationCurve::SetDurations(int32_t milliseconds) {
    MakeOwn();
    const int32_t each = milliseconds == 0 ? 1 : milliseconds;
    for (int32_t i = 0; i < KeyCount(); ++i) {
        SetDuration(i, each);
    }
}

void AnimationCurve::WriteSampler(ObjectStream& stream) const {
    const int32_t n = KeyCount();
    if (n == 0) {
        return;
    }
    ObjectStream::GroupState group(stream, String::Wrap("Sampler"), n);
    const int32_t first = Duration(0);
    bool even = true;
    for (int32_t i = n - 1; i >= 1 && even; --i) {
        even = Duration(i) == first;
    }
    // "FPS" only where the reader's formula gives the duration back: 30 ms
    // keys written as 1000 / 30 would come back as 29 ms.
    bool asRate = false;
    float fps = 0.0f;
    if (even && first != 0) {
        fps = 1000.0f / static_cast<float>(first);
        const float each = 1.0f / (fps * 0.001f);
        asRate = each >= 1.0f && each < 2147483520.0f && static_cast<int32_t>(each) == first;
    }
    // Uneven durations, or an even one that the rate cannot reproduce, are written out one by one.
    if (!even || (first != 0 && !asRate)) {
        const Array<int32_t> times = Durations(*this);
        stream.WriteIntegers(String::Wrap("Time"), times.Data(), n, static_cast<int32_t>(sizeof(int32_t)));
    } else if (asRate) {
        stream.WriteReal(String::Wrap("FPS"), fps, true);
    }
    stream.WriteInteger(String::Wrap("Loop"), loop, true);
    stream.EndGroup(group);
}

#include "geometry/AnimationCurve.h"

#include <cstring>

#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/String.h"
#include "object/ObjectStream.h"

int32_t AnimationCurve::Duration(int32_t i) const {
    int32_t milliseconds = 0;
    std::memcpy(&milliseconds, Key(i), sizeof(milliseconds));
    return milliseconds;
}

void AnimationCurve::SetDuration(int32_t i, int32_t milliseconds) {
    std::memcpy(Key(i), &milliseconds, sizeof(milliseconds));
}

bool AnimationCurve::Resize(int32_t count, int32_t valueBytes) {
    stride = valueBytes + 4;
    if (count <= 0 || valueBytes <= 0) {
        keys.Clear();
        return count == 0 || valueBytes == 0;
    }
    if (count > (ByteBuffer::kMaxSize - 1) / stride) {
        keys.Clear();
        return false;
    }
    keys.Resize(count * stride);
    return true;
}

void AnimationCurve::MakeOwn() {
    const ByteBuffer* shared = keys.GetBuffer();
    if (!shared || shared->GetRefCount() == 1) {
        return;
    }
    Array<uint8_t> own;
    own.Resize(keys.Length());
    std::memcpy(own.Data(), keys.Data(), static_cast<size_t>(keys.Length()));
    keys = own;
}

void AnimationCurve::ReadSampler(ObjectStream& stream) {
    const int32_t count = stream.ReadInteger();
    if (stride == 0) {
        stride = 4;
        keys.Clear();
    } else if (count <= 0 || stride == 4) {
        keys.Clear();
    } else {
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
            stream.ReadInteger();
            if (n > 0) {
                stream.Read(reinterpret_cast<int32_t*>(Key(0)), n, stride);
            }
            timed = true;
        } else if (name.EqualsTextNoCase("Loop")) {
            loop = stream.ReadInteger();
        } else {
            stream.SkipElement();
        }
    }
    if (!timed) {
        for (int32_t i = 0; i < n; ++i) {
            SetDuration(i, 1);
        }
    }
    stream.LeaveElement();
}

#include "editor/PropertyEdits.h"

#include <cmath>
#include <climits>
#include <cstdlib>

#include "core/Angle.h"
#include "core/Console.h"

namespace {

// stored + 0.5 truncated toward zero; beyond the int range it saturates and
// NaN gives 0.
int32_t RoundedHalfUp(float stored) {
    const float v = stored + 0.5f;
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

// The n numbers of a vector's text, as the text form writes it ("{ 1, 2,
// 3}") or without the braces; false when the text holds anything else.
bool ParseNumbers(const String& text, float* values, int32_t n) {
    const char* at = text.IsEmpty() ? "" : text.Text();
    const auto skipBlanks = [&at] {
        while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r') {
            ++at;
        }
    };
    skipBlanks();
    const bool braced = *at == '{';
    if (braced) {
        ++at;
    }
    for (int32_t i = 0; i < n; ++i) {
        skipBlanks();
        if (i > 0 && *at == ',') {
            ++at;
            skipBlanks();
        }
        char* end = nullptr;
        values[i] = std::strtof(at, &end);
        if (end == at || !std::isfinite(values[i])) {
            return false;
        }
        at = end;
    }
    skipBlanks();
    if (braced) {
        if (*at != '}') {
            return false;
        }
        ++at;
        skipBlanks();
    }
    return *at == '\0';
}

}  // namespace

// Reads go through the owner's accessor or the storage by the description's
// flags; writes go through Property::Store, the one write path: the accessor
// or the storage, the owner's notice, then the connections that the object's
// own class record lists for the property.

void EditString::Do() {
    if (!handle.object) {
        return;
    }
    const String old = handle.GetText();
    // The property's own text form stores texts, enumerators and
    // references; a vector's numbers are read here.
    const int32_t type = handle.Type();
    if (type == PropertyType::kVector || type == PropertyType::kVector2) {
        float numbers[3] = {0.0f, 0.0f, 0.0f};
        if (!ParseNumbers(value, numbers, type == PropertyType::kVector ? 3 : 2)) {
            Log() << "**ERR** " << "EditString::Do no vector in \"" << value << "\"" << EndLine;
            return;
        }
        if (type == PropertyType::kVector) {
            const Vector stored = {numbers[0], numbers[1], numbers[2]};
            handle.Store(&stored, sizeof(stored));
        } else {
            const Vector2 stored = {numbers[0], numbers[1]};
            handle.Store(&stored, sizeof(stored));
        }
    } else {
        handle.SetText(value);
    }
    value = old;
}

void EditReal::Do() {
    if (!handle.object) {
        return;
    }
    float old = 0.0f;
    switch (handle.Type()) {
        case PropertyType::kReal:
            old = handle.GetReal();
            handle.Store(&value, sizeof(value));
            break;
        case PropertyType::kAngle: {
            old = AngleToDegrees(handle.GetAngle());
            const Angle angle = DegreesToAngle(value);
            handle.Store(&angle, sizeof(angle));
            break;
        }
        default:
            old = static_cast<float>(handle.GetInt());
            handle.SetInt(RoundedHalfUp(value));
            break;
    }
    value = old;
}

void EditVector::Do() {
    if (!handle.object) {
        return;
    }
    Vector old = ZeroVector;
    if (handle.Type() == PropertyType::kVector) {
        old = handle.GetVector();
        handle.Store(&value, sizeof(value));
    } else if (handle.Type() == PropertyType::kVector2) {
        const Vector2 flat = handle.GetVector2();
        old = {flat.x, flat.y, 0.0f};
        const Vector2 written = {value.x, value.y};
        handle.Store(&written, sizeof(written));
    }
    value = old;
}

void EditQuaternion::Do() {
    if (!handle.object) {
        return;
    }
    Quaternion old = IdentityQuaternion;
    if (handle.Type() == PropertyType::kQuaternion) {
        old = handle.GetQuaternion();
        handle.Store(&value, sizeof(value));
    }
    value = old;
}

void EditObject::Do() {
    if (!handle.object) {
        return;
    }
    // Held before the write: taking a node out of its parent may drop the
    // parent's last other reference.
    Ref<Object> old = handle.GetObject();
    handle.SetObject(value.Get());
    value = old;
}

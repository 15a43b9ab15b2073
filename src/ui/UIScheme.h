#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "object/Object.h"
#include "render/Font.h"

// The fonts the engine's own on-screen tools take when they have none: slot
// 0 the console's, slot 1 the frame-rate display's; slot 2 is read by
// nothing. One scheme, or none, is installed at a time. Schemes are made in
// code (or by a class derived from this one and registered by name, as the
// console's "SystemUI"); data and scripts install one through "Install".
class UIScheme : public Object {
public:
    static constexpr int32_t kSlots = 3;
    static constexpr int32_t kConsoleSlot = 0;
    static constexpr int32_t kFrameRateSlot = 1;

    UIScheme() = default;
    ~UIScheme() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Makes this scheme the installed one; the one installed before loses
    // the installation's reference.
    virtual void Install();

    // A negative slot sets slots 0 and 1 both; a slot beyond the last does
    // nothing.
    void SetFont(Font* font, int32_t slot);
    // Null for an empty slot or one that does not exist.
    Font* GetFont(int32_t slot) const;

private:
    Ref<Font> fonts[kSlots];
};

// The installed scheme; null when none is.
Ref<UIScheme>& CurrentUIScheme();

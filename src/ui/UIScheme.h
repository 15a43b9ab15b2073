#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "object/Object.h"
#include "render/Font.h"

// The look of the user interface; here its two fonts: the first for text
// such as the console's, the second for small read-outs such as the frame
// rate.
class UIScheme : public Object {
public:
    static constexpr int32_t kFonts = 2;

    UIScheme() = default;
    ~UIScheme() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    Ref<Font> fonts[kFonts];
};

// The installed scheme; null when none is.
Ref<UIScheme>& CurrentUIScheme();

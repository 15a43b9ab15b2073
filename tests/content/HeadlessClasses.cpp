/*
 * Gives four drawing classes records named RenderTarget, Sprite, UberShader and FileTexture, each
 * with its engine class as parent. A file-level list holds their getters, and each getter returns
 * its class's record.
 */
#include "HeadlessClasses.h"

#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &CountingScreen::StaticClass,
    &PlainSprite::StaticClass,
    &PlainShader::StaticClass,
    &PlainTexture::StaticClass,
};

const ClassList kList(ClassGroup::kTests, kClasses);

}  // namespace

Class* CountingScreen::StaticClass() {
    ClassOrder::Ensure();
    // Built once, on the first call, after Ensure; the null stands where the three classes below
    // pass a copy function.
    static Class record("RenderTarget", sizeof(CountingScreen), RenderTarget::StaticClass(),
                        &CreateInstanceOf<CountingScreen>, nullptr);
    // Runs on every call, not just the first.
    record.BeginRegistration();
    return &record;
}

Class* PlainSprite::StaticClass() {
    return ClassRecordOf<PlainSprite>("Sprite", Sprite::StaticClass(), &CreateInstanceOf<PlainSprite>,
                                      &CopyInstanceOf<PlainSprite>);
}

Class* PlainShader::StaticClass() {
    return ClassRecordOf<PlainShader>("UberShader", UberShader::StaticClass(), &CreateInstanceOf<PlainShader>,
                                      &CopyInstanceOf<PlainShader>);
}

Class* PlainTexture::StaticClass() {
    return ClassRecordOf<PlainTexture>("FileTexture", FileTexture::StaticClass(), &CreateInstanceOf<PlainTexture>,
                                       &CopyInstanceOf<PlainTexture>);
}

// Draws nothing and ignores the colour: clears with flags 3, then 1, leave a count of 2 and
// lastFlags 1.
void CountingScreen::Clear(const Colour&, int32_t clearFlags) {
    ++clears;
    lastFlags = clearFlags;
}


#include <gtest/gtest.h>

#include <string>

#include "SilentFont.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "persist/ResourceManager.h"
#include "render/Font.h"
#include "render/RenderCaches.h"
#include "render/Texture.h"
#include "StringTesting.h"

namespace {

// The texture class the resource manager makes by name: counts what
// happens to its textures.
class TestFileTexture : public Texture {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    TestFileTexture() { ++made; }
    void Unload() override { ++unloads; }

    // The count is shared by the class, while unloads belongs to one texture.
    static int made;
    int unloads = 0;
};

int TestFileTexture::made = 0;

Class* TestFileTexture::StaticClass() {
    // The class order has to be ready before the static record is built. The record is built on
    // the first call only; later calls return the same one.
    ClassOrder::Ensure();
    static Class record("FileTexture", sizeof(TestFileTexture), Texture::StaticClass(),
                        &CreateInstanceOf<TestFileTexture>, nullptr);
    record.BeginRegistration();
    return &record;
}

const ClassGetter kClasses[] = {
    &TestFileTexture::StaticClass,
};

const ClassList kList(ClassGroup::kTests, kClasses);

}  // namespace

namespace {

int fontsMade = 0;

// The third argument is ignored, so the fonts here differ by name and size alone.
Ref<Font> MakeFont(const String& name, int32_t size, int32_t) {
    ++fontsMade;
    return new SilentFont(name, size);
}

}  // namespace

TEST(RenderCaches, TexturesAndFontsAreCached) {
    ResourceManager::Clear();
    ResourceManager::ForgetTextures();
    // Textures are counted from this value on, because the total may already include objects made
    // earlier.
    const int before = TestFileTexture::made;
    Ref<Texture> wood = ResourceManager::GetTexture(String::Wrap("Wood-64x64.raw"));
    ASSERT_TRUE(wood);
    EXPECT_EQ(Text(wood->GetName()), "Wood");
    // The size suffix and the extension are both cut from the name, so "Wood-64x64.raw" and
    // "Wood.png" share one entry.
    EXPECT_EQ(ResourceManager::GetTexture(String::Wrap("Wood.png")).Get(), wood.Get());
    EXPECT_EQ(TestFileTexture::made, before + 1);
    EXPECT_FALSE(ResourceManager::GetTexture(String()));

    // Without a maker there is no font, and the failure is not remembered: the same request
    // succeeds once a maker is set.
    EXPECT_FALSE(ResourceManager::GetFont(String::Wrap("Sans"), 12, 0));
    ResourceManager::SetFontMaker(&MakeFont);
    fontsMade = 0;
    Ref<Font> twelve = ResourceManager::GetFont(String::Wrap("Sans"), 12, 0);
    Ref<Font> twenty = ResourceManager::GetFont(String::Wrap("Sans"), 20, 0);
    EXPECT_NE(twelve.Get(), twenty.Get());
    // Size 0 is answered from the cache with the 20 point font, without making another.
    EXPECT_EQ(ResourceManager::GetFont(String::Wrap("Sans"), 0, 0).Get(), twenty.Get());
    EXPECT_EQ(ResourceManager::GetFont(String::Wrap("Sans"), 12, 0).Get(), twelve.Get());
    EXPECT_EQ(fontsMade, 2);
    // Clearing makes fonts anew; textures only let go of their data.
    ResourceManager::Clear();
    // The old font is still held here, so its address cannot be reused and a different pointer
    // really means a new font.
    EXPECT_NE(ResourceManager::GetFont(String::Wrap("Sans"), 12, 0).Get(), twelve.Get());
    EXPECT_EQ(static_cast<TestFileTexture*>(wood.Get())->unloads, 1);
    EXPECT_EQ(ResourceManager::GetTexture(String::Wrap("Wood")).Get(), wood.Get());
    ResourceManager::SetFontMaker(nullptr);
    ResourceManager::Clear();
    ResourceManager::ForgetTextures();
}

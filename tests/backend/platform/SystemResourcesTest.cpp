/*
 * Checks the process-wide set-up of resource kinds and modules, the saving, loading and deleting
 * of objects by name, installing with or without translation, and the choice of a console font.
 * The fixture makes a headless system over a scratch folder tree and has object files served as
 * text, so that expected contents can be spelled out. Files are written first and modules loaded
 * after them, then the system is called and both its result and the disk are checked. Kinds,
 * loaded modules and the current system outlive a single test, which is why clean-up unloads
 * modules and clears the current system explicitly.
 */
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "PersistTesting.h"
#include "SilentFont.h"
#include "persist/Resource.h"
#include "persist/ResourceManager.h"
#include "render/Font.h"
#include "runtime/HeadlessPlatform.h"

namespace {

// The tree served by a headless System whose runtime folder is the test's.
class SystemResourcesTest : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        // Paired with the Stop call in TearDown; the text form would otherwise carry over into
        // later tests of the process.
        ServeObjectFilesAsText();
        system = new HeadlessPlatform(String::Copy(folder.c_str()));
    }
    // Undoes SetUp in reverse: modules go while the system still exists. CurrentSystem() is a
    // holder of its own, so clearing the fixture's reference alone would leave it set.
    void TearDown() override {
        UnloadAll();
        system = nullptr;
        CurrentSystem() = nullptr;
        StopServingObjectFilesAsText();
        ModuleTree::TearDown();
    }

    // Gives -1 for a null object or one of another type, so a single comparison covers the load,
    // the type and the value. The cast relies on the IsA check before it.
    int32_t CountIn(const Ref<Object>& object) const {
        return object && object->IsA(Counter::StaticClass()) ? static_cast<Counter*>(object.Get())->count : -1;
    }

    Ref<HeadlessPlatform> system;
};

TEST(SystemResourceKindsTest, InitResourcesRegistersTheEngineKindsOnceAndLoadsTheRootModule) {
    // The order and the count can only be checked from an empty registry, and registration lasts
    // for the whole process.
    if (ResourceKind::Count() != 0) {
        GTEST_SKIP() << "kinds were registered earlier in this process";
    }
    Ref<HeadlessSystem> system = new HeadlessSystem(String::Copy((ScratchFolder() + "tree_InitResources/").c_str()));
    system->InitResources();
    ResourceKind* const order[] = {&ResourceKind::Objects, &ResourceKind::Maps,        &ResourceKind::Games,
                                   &ResourceKind::Textures, &ResourceKind::Fonts,      &ResourceKind::Screenshots,
                                   &ResourceKind::Scripts, &ResourceKind::Sounds,      &ResourceKind::Shaders};
    // Ten kinds are registered but nine are compared: At(1) to At(9) against order[0] to order[8].
    // The kind at index 0 is not compared.
    ASSERT_EQ(ResourceKind::Count(), 10);
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(ResourceKind::At(i + 1), order[i]);
    }
    ASSERT_EQ(Module::Loaded().Count(), 1);
    Module* root = Module::Loaded()[0];
    EXPECT_TRUE(root->ModuleName().IsEmpty());
    EXPECT_EQ(root->WritableKinds(), 0u);

    // A second call must add nothing: still ten kinds and one module.
    system->InitResources();
    EXPECT_EQ(ResourceKind::Count(), 10);
    EXPECT_EQ(Module::Loaded().Count(), 1);
    // This test has no fixture, so it removes the module and the system itself.
    Module::Unload(root);
    system = nullptr;
    CurrentSystem() = nullptr;
}

TEST_F(SystemResourcesTest, SavedObjectsLoadBackAndDelete) {
    LoadRootAndUser();
    Ref<Counter> progress = new Counter;
    progress->count = 5;
    // Only a name is given: the kind folder, the writable module and the extension are chosen by
    // the system.
    system->SaveObject(String::Wrap("Tumble"), progress);
    EXPECT_EQ(Read("data/User/Games/Tumble.cog"), "object Counter\nCount=5\nend\n");

    EXPECT_EQ(CountIn(system->LoadObject(String::Wrap("Tumble"), nullptr)), 5);
    // With a target, LoadObject fills that object and returns it; with null, as above, it makes a
    // new one.
    Ref<Counter> into = new Counter;
    EXPECT_EQ(system->LoadObject(String::Wrap("Tumble"), into).Get(), into.Get());
    EXPECT_EQ(into->count, 5);

    system->DeleteObject(String::Wrap("Tumble"));
    EXPECT_FALSE(Exists("data/User/Games/Tumble.cog"));
    // Once the file is gone, a given target comes back as it was, still 9, while a null target
    // yields null.
    Ref<Counter> untouched = new Counter;
    untouched->count = 9;
    EXPECT_EQ(system->LoadObject(String::Wrap("Tumble"), untouched).Get(), untouched.Get());
    EXPECT_EQ(untouched->count, 9);
    EXPECT_FALSE(system->LoadObject(String::Wrap("Tumble"), nullptr));
}

TEST_F(SystemResourcesTest, LoadObjectReadsTheFileItFound) {
    // An object file of the same name in a kind that a look-up by name tries
    // before "Games".
    Write(std::string(kRootObjects) + "Tumble.cog", "object Counter\nCount=1\nend\n");
    Write("data/User/Games/Tumble.cog", "object Counter\nCount=2\nend\n");
    LoadRootAndUser();
    EXPECT_EQ(CountIn(system->LoadObject(String::Wrap("Tumble"), nullptr)), 2);
}

TEST_F(SystemResourcesTest, InstallCopiesOrTranslatesByExtension) {
    Write(std::string(kRootObjects) + "Course.cog", "object Counter\nName=Course\nCount=3\nend\n");
    LoadRootAndUser();

    Resource source(&ResourceKind::Objects, Resource::kRead, String::Wrap("Course"));
    Resource copy(&ResourceKind::Objects, Resource::kWrite, String::Wrap("Copy"));
    // A record marked resolved with module and path filled in is used as it stands, so the folder
    // that a write look-up would make has to be created by hand below.
    copy.resolved = 1;
    copy.module = user;
    copy.path = Path("data/User/Objects/Copy.COG");
    std::filesystem::create_directories(folder + kUserObjects);
    ASSERT_TRUE(system->InstallResource(source, copy));
    // The target path ended in ".COG", yet the bytes must lie unchanged in "Copy.cog", with the
    // source's spelling of the extension.
    EXPECT_EQ(Read(std::string(kUserObjects) + "Copy.cog"), Read(std::string(kRootObjects) + "Course.cog"));

    // ".cog" to ".jug" is a change of extension, so the object is read and written anew. The
    // result is still text because the fixture serves object files that way.
    Resource again(&ResourceKind::Objects, Resource::kRead, String::Wrap("Course"));
    Resource binary(&ResourceKind::Objects, Resource::kWrite, String::Wrap("Course.jug"));
    ASSERT_TRUE(system->InstallResource(again, binary));
    EXPECT_EQ(binary.path, Path(std::string(kUserObjects) + "Course.jug"));
    EXPECT_EQ(Read(std::string(kUserObjects) + "Course.jug"), "object Counter\nName=Course\nCount=3\nend\n");
}

TEST_F(SystemResourcesTest, InstallReportsWhatItCannotReadOrWrite) {
    Write(std::string(kRootObjects) + "Course.cog", "object Counter\nCount=3\nend\n");
    Write(std::string(kRootObjects) + "Notes.txt", "no object here");
    root = new Module();
    Module::Load(root, 0);
    LogCapture log;
    Resource missing(&ResourceKind::Objects, Resource::kRead, String::Wrap("Missing"));
    Resource target(&ResourceKind::Objects, Resource::kWrite, String::Wrap("Target.jug"));
    // At this point the source is absent and no module takes writes; the message expected is the
    // one about the source.
    EXPECT_FALSE(system->InstallResource(missing, target));
    EXPECT_EQ(log.Count("**ERR** Install: Unable to find readable source Missing"), 1);

    // Only the root module is loaded: nowhere takes a write.
    Resource source(&ResourceKind::Objects, Resource::kRead, String::Wrap("Course"));
    EXPECT_FALSE(system->InstallResource(source, target));
    EXPECT_EQ(log.Count("**ERR** Install: Unable to find writable target for Target.jug"), 1);

    // A source that no translator reads writes nothing.
    user = new Module(String::Wrap("User"), ~1u, true);
    Module::Load(user, 0);
    Resource notes(&ResourceKind::Objects, Resource::kRead, String::Wrap("Notes"));
    Resource translated(&ResourceKind::Objects, Resource::kWrite, String::Wrap("Notes.jug"));
    EXPECT_FALSE(system->InstallResource(notes, translated));
    EXPECT_FALSE(Exists(std::string(kUserObjects) + "Notes.jug"));
}

}  // namespace

namespace {

// A headless System that makes a font of every name it is asked for.
class FontMakingSystem : public HeadlessPlatform {
public:
    explicit FontMakingSystem(const String& folder) : HeadlessPlatform(folder) {}
    // Keeps the name so that the test can see which font was requested; the two numbers are
    // ignored.
    Ref<Font> CreateFont(const String& fontName, int32_t, int32_t) override {
        asked = fontName;
        return new SilentFont;
    }
    String asked;
};

// Built on ModuleTree directly because it needs its own kind of system, so it also repeats the
// clean-up, with the resource manager emptied while the system still exists.
TEST_F(ModuleTree, TheConsoleFontIsTheFirstFontTheModulesOffer) {
    Write("app/native/Resources/Fonts/Small.fnt", "<Font/>");
    Ref<FontMakingSystem> system = new FontMakingSystem(String::Copy(folder.c_str()));
    LoadRootAndUser();
    Ref<Font> font = system->FirstFont();
    EXPECT_NE(font.Get(), nullptr);
    EXPECT_TRUE(system->asked.StartsWith(String::Wrap("Small"))) << system->asked.Text();
    UnloadAll();
    ResourceManager::Clear();
    system = nullptr;
    CurrentSystem() = nullptr;
}

}  // namespace

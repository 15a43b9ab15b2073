/*
 * Tests how resources are found through kinds, records and modules. A kind names a folder and
 * holds an index, a record joins a kind with a name and an access, and the loaded modules form an
 * ordered list that a lookup walks, passing over those that cannot serve the access. Loading a
 * module also runs its init script and binds material names when it has shaders. Kinds and modules
 * are kept in shared lists, so the order of registering, loading and unloading matters throughout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "PersistTesting.h"
#include "persist/Module.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"

namespace {

TEST(ResourceKindTest, RegisteringNamesTheFolderAndSharesIndicesByName) {
    ResourceKind::Register(&ResourceKind::Objects);
    EXPECT_EQ(ResourceKind::Objects.GetName(), String::Wrap("Objects/"));
    EXPECT_GT(ResourceKind::Objects.GetIndex(), 0);
    EXPECT_EQ(ResourceKind::At(0), &ResourceKind::Default);

    const int32_t count = ResourceKind::Count();
    // With or without the slash the name is the same folder, so both take the index of Objects and
    // the number of kinds stays as it was.
    ResourceKind same("Objects");
    ResourceKind sameWithSlash("Objects/");
    ResourceKind::Register(&same);
    ResourceKind::Register(&sameWithSlash);
    EXPECT_EQ(same.GetIndex(), ResourceKind::Objects.GetIndex());
    EXPECT_EQ(sameWithSlash.GetIndex(), ResourceKind::Objects.GetIndex());
    EXPECT_EQ(sameWithSlash.GetName(), String::Wrap("Objects/"));
    EXPECT_EQ(ResourceKind::Count(), count);
    {
        ResourceKind passing("Passing");
        ResourceKind::Register(&passing);
        // A new name goes to the end of the list, so its index is the count from before.
        EXPECT_EQ(passing.GetIndex(), count);
        EXPECT_EQ(ResourceKind::At(count), &passing);
    }
    // A kind that goes leaves the list.
    EXPECT_EQ(ResourceKind::Count(), count);
}

TEST(ResourceTest, NameComesFromThePathWhenEmpty) {
    Resource record;
    // Just the last extension is cut off, which leaves Castle.old, and the call also stores the
    // result in the record's name.
    record.path = String::Wrap("data/User/Objects/Castle.old.cog");
    EXPECT_EQ(record.Name(), String::Wrap("Castle.old"));
    EXPECT_EQ(record.name, String::Wrap("Castle.old"));
    Resource named(&ResourceKind::Objects, Resource::kRead, String::Wrap("Given"));
    named.path = String::Wrap("x/Other.cog");
    EXPECT_EQ(named.Name(), String::Wrap("Given"));
    // A dot in a folder's name starts no extension, and neither does one that begins the file's
    // name.
    EXPECT_EQ(Resource::Extension(String::Wrap("a.b/c")), String());
    EXPECT_EQ(Resource::Extension(String::Wrap(".cog")), String());
    EXPECT_EQ(Resource::LastComponent(String::Wrap("Archive/Holes/Hole3")), String::Wrap("Hole3"));
}

class ModuleTest : public ModuleTree {};

TEST_F(ModuleTest, NamesEndInADotAndNameTheirInitScript) {
    // The dot is added only where it is missing. The script's name is the module's name with init
    // behind it, so a module without a name gets plain init.
    EXPECT_EQ(Module(String::Wrap("User"), 0, false).ModuleName(), String::Wrap("User."));
    EXPECT_EQ(Module(String::Wrap("User."), 0, false).ModuleName(), String::Wrap("User."));
    EXPECT_EQ(Module(String::Wrap("User"), 0, false).InitScriptName(), String::Wrap("User.init"));
    EXPECT_EQ(Module().InitScriptName(), String::Wrap("init"));
    EXPECT_EQ(Module().GetName(), String::Wrap("Module"));
    Ref<Object> made = Class::CreateByName(String::Wrap("Module"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsA(Module::StaticClass()));
}

TEST_F(ModuleTest, LoadPositionsAndUnloadSetTheSearchOrder) {
    LoadRootAndUser();
    // This is a reference to the live list, so the checks below see each load and unload without
    // asking again.
    const Array<Ref<Module>>& loaded = Module::Loaded();
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded[0].Get(), user.Get());
    EXPECT_EQ(loaded[1].Get(), root.Get());
    Ref<Module> third = new Module(String::Wrap("Extra"), 0, false);
    // Position 7 is past the end of a list of two, so the module goes last, to index 2.
    Module::Load(third, 7);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded[2].Get(), third.Get());
    // The case of the name does not matter, but its closing dot does.
    EXPECT_EQ(Module::Find(String::Wrap("user.")), user.Get());
    EXPECT_EQ(Module::Find(String::Wrap("User")), nullptr);

    // Unloading the first of three: the last moves into its place.
    Module::Unload(user);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded[0].Get(), third.Get());
    EXPECT_EQ(loaded[1].Get(), root.Get());
    EXPECT_TRUE(user->BasePath().IsEmpty());
    EXPECT_FALSE(user->HasFolder(&ResourceKind::Objects));
    // Unloading a module that is no longer loaded changes nothing.
    Module::Unload(user);
    EXPECT_EQ(loaded.Count(), 2);
}

TEST_F(ModuleTest, TheIteratorVisitsOnlyModulesThatCanServe) {
    Write(std::string(kRootObjects) + "a.cog", "x");
    LoadRootAndUser();
    int visited = 0;
    for (ModuleIterator it; !it.AtEnd(); it.Next()) {
        ++visited;
    }
    EXPECT_EQ(visited, 2);
    visited = 0;
    // For the default kind both modules serve even a write, the root's included; the kinds with a
    // folder are pickier.
    for (ModuleIterator it(&ResourceKind::Default, Resource::kWrite, nullptr); !it.AtEnd(); it.Next()) {
        ++visited;
    }
    EXPECT_EQ(visited, 2);

    ModuleIterator read(&ResourceKind::Objects, Resource::kRead, nullptr);
    EXPECT_EQ(read.Current(), root.Get());
    read.Next();
    EXPECT_TRUE(read.AtEnd());
    // The user's module is offered for writing although the read just passed it over: a write does
    // not ask for the folder to be there.
    ModuleIterator write(&ResourceKind::Objects, Resource::kWrite, nullptr);
    EXPECT_EQ(write.Current(), user.Get());
    // Deleting needs the folder as well as the mask's bit.
    EXPECT_TRUE(ModuleIterator(&ResourceKind::Objects, Resource::kDelete, nullptr).AtEnd());
    // The last argument narrows the walk to one module, and the root does not take writes of this
    // kind.
    EXPECT_TRUE(ModuleIterator(&ResourceKind::Objects, Resource::kWrite, root).AtEnd());

    // A kind that no module may take.
    Module::Unload(user);
    EXPECT_TRUE(ModuleIterator(&ResourceKind::Objects, Resource::kWrite, nullptr).AtEnd());
    Resource shipped(&ResourceKind::Objects, Resource::kRead, String::Wrap("a"));
    EXPECT_TRUE(shipped.Exists());
    EXPECT_FALSE(shipped.IsWritable());
}

TEST_F(ModuleTest, KindsPastTheMaskWidthAreNeverWritable) {
    LoadRootAndUser();
    std::vector<std::unique_ptr<ResourceKind>> extra;
    // Kinds are added until there are 34, so that the indices reach 33. Index 31 is the last that
    // the write mask has a bit for, and 32 is the first beyond it.
    while (ResourceKind::Count() < 34) {
        extra.push_back(std::make_unique<ResourceKind>(("Extra" + std::to_string(extra.size())).c_str()));
        ResourceKind::Register(extra.back().get());
    }
    ResourceKind* wide = ResourceKind::At(32);
    EXPECT_FALSE(user->MayWrite(wide));
    EXPECT_TRUE(user->MayWrite(ResourceKind::At(31)));
    Resource record(wide, Resource::kWrite, String::Wrap("Anything"));
    EXPECT_FALSE(record.IsWritable());
    EXPECT_TRUE(record.path.IsEmpty());
    // Gone in reverse order, each the last entry when it leaves.
    while (!extra.empty()) {
        extra.pop_back();
    }
}

TEST_F(ModuleTest, LoadingHandsTheInitScriptToTheScriptRunner) {
    Write("app/native/Resources/Scripts/init.cs", "print 1");
    Write("data/User/Scripts/init.cs", "print 2");
    // The runner has to stand before the modules load, since the scripts run during the load.
    RecordingScriptRunner runner;
    LogCapture log;
    LoadRootAndUser();
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].name, "init");
    EXPECT_EQ(runner.runs[0].module, root.Get());
    EXPECT_EQ(runner.runs[0].found, folder + "app/native/Resources/Scripts/init.cs");
    EXPECT_EQ(log.Count("++LOG++ Running Module init script init"), 1);
    // "User" runs "User.init" from its own folder alone: the root's "init"
    // is not its script, and it has none of its own.
    EXPECT_EQ(log.Count("User.init"), 0);

    Write("data/User/Scripts/User.init.cs", "print 3");
    // A module looks for its script when it loads, so the new file takes effect by unloading and
    // loading again. The root stays loaded and its script does not run twice.
    Module::Unload(user);
    Module::Load(user, 0);
    ASSERT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(runner.runs[1].name, "User.init");
    EXPECT_EQ(runner.runs[1].module, user.Get());
    EXPECT_EQ(runner.runs[1].found, folder + "data/User/Scripts/User.init.cs");
    EXPECT_EQ(log.Count("++LOG++ Running Module init script User.init"), 1);
    EXPECT_EQ(log.Count("**ERR** "), 0);
}

TEST_F(ModuleTest, AScriptOfAModulesInitNameInAnotherModulesFolderIsNotRunForIt) {
    // Each is the other module's to run or not: the user's module and one
    // loaded behind it find none of their own.
    Write("app/native/Resources/Scripts/init.cs", "print 1");
    Write("app/native/Resources/Scripts/User.init.cs", "print 2");
    Write("data/User/Scripts/Extra.init.cs", "print 3");
    RecordingScriptRunner runner;
    LogCapture log;
    LoadRootAndUser();
    const Ref<Module> extra = new Module(String::Wrap("Extra"), 0, false);
    Module::Load(extra, 7);
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].module, root.Get());
    // The one line is for the root's own init; the two named after other modules are not
    // mentioned.
    EXPECT_EQ(log.Count("init script"), 1);
    EXPECT_EQ(log.Count("**ERR** "), 0);
}

TEST_F(ModuleTest, AModuleWithoutItsInitScriptLoadsRunningNoneAndTellingNothingMissing) {
    // An init script is the module's to carry or not: a new user's module,
    // without scripts at all or with scripts of its own but no init.
    Write("data/User/Games/Saved.cog", "<Node id=\"0\"/>\n");
    RecordingScriptRunner runner;
    LogCapture log;
    LoadRootAndUser();
    // The first load found no scripts folder. This file makes one without an init script, and the
    // second load covers that case.
    Write("data/User/Scripts/Other.cs", "print 3");
    Module::Unload(user);
    Module::Load(user, 0);
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(log.Count("init script"), 0);
    EXPECT_EQ(log.Count("**ERR** "), 0);
}

TEST_F(ModuleTest, AShaderFolderBindsTheMaterialNamesOnce) {
    Write("app/native/Resources/Shaders/Glow.fx", "shader");
    LogCapture log;
    // This module has no shader folder of its own, so loading it binds nothing.
    Ref<Module> plain = new Module(String::Wrap("Plain"), 0, false);
    Module::Load(plain, 0);
    EXPECT_EQ(log.Count("Lambert"), 0);

    root = new Module();
    Module::Load(root, 0);
    EXPECT_EQ(log.Count("++LOG++ Binding Lambert to UberShader"), 1);
    EXPECT_EQ(log.Count("++LOG++ Binding Phong to UberShader"), 1);
    Ref<Object> lambert = Class::CreateByName(String::Wrap("Lambert"));
    ASSERT_TRUE(lambert);
    EXPECT_TRUE(lambert->IsA(TestUberShader::StaticClass()));

    Module::Unload(root);
    Module::Load(root, 0);
    // Still the two lines of the first load, one for each material: loading the root again does
    // not bind them anew.
    EXPECT_EQ(log.Count("Binding"), 2);
}

}  // namespace

/*
 * Checks how a kind, a mode and a name are turned into a file in the folders of the loaded
 * modules, and how listing, naming, copying, renaming and deleting build on that. Resolving fills
 * a record with module, path and size; an empty path means that nothing was found or the name was
 * refused. Reads try the user module before the root module, while writes and deletes pass over
 * the root module. Modules remember their folders, so a test that changes the tree after loading
 * calls SetModuleFolders before it goes on. Results are checked both in the record and on disk,
 * since a refused operation must leave the files alone.
 */
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "persist/Resource.h"

namespace {

class FileResourcesTest : public ModuleTree {
protected:
    // A failed look-up is not reported here: the record comes back with an empty path, and the
    // caller has to check its fields.
    Resource Resolved(ResourceKind* kind, uint32_t mode, const char* name) {
        Resource record(kind, mode, String::Wrap(name));
        record.Resolve();
        return record;
    }

    std::vector<std::string> Names(const Array<Resource>& list) {
        std::vector<std::string> names;
        for (const Resource& record : list) {
            names.emplace_back(record.name.Text(), record.name.Length());
        }
        // Sorted because directories are read in no fixed order. The sort is by character code, so
        // "." comes before letters and "Hole2" before "hole3".
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FileResourcesTest, UserModuleIsSearchedBeforeTheRootModule) {
    Write(std::string(kRootObjects) + "Both.cog", "root");
    Write(std::string(kUserObjects) + "Both.cog", "user");
    Write(std::string(kRootObjects) + "Shipped.cog", "root");
    Write(std::string(kRootObjects) + "Empty.cog", "root");
    Write(std::string(kUserObjects) + "Empty.cog", "");
    LoadRootAndUser();

    Resource both = Resolved(&ResourceKind::Objects, Resource::kRead, "Both");
    EXPECT_EQ(both.module, user.Get());
    EXPECT_EQ(both.path, Path(std::string(kUserObjects) + "Both.cog"));
    // "root" and "user" are both four bytes long, so only the module and the path tell which file
    // was found.
    EXPECT_EQ(both.size, 4);

    Resource shipped = Resolved(&ResourceKind::Objects, Resource::kRead, "Shipped");
    EXPECT_EQ(shipped.module, root.Get());
    EXPECT_FALSE(shipped.IsWritable());
    EXPECT_TRUE(both.IsWritable());

    // An empty file is passed over and the search goes on.
    EXPECT_EQ(Resolved(&ResourceKind::Objects, Resource::kRead, "Empty").module, root.Get());

    Resource missing = Resolved(&ResourceKind::Objects, Resource::kRead, "Missing");
    // A look-up that finds nothing still counts as done; the empty path and a size below 1 mark
    // the failure.
    EXPECT_EQ(missing.resolved, 1);
    EXPECT_TRUE(missing.path.IsEmpty());
    EXPECT_LT(missing.size, 1);
}

TEST_F(FileResourcesTest, KindFoldersAndTheDataFallback) {
    Write("app/native/Resources/Objects/a.cog", "x");
    Write("data/Games/b.cog", "x");
    LoadRootAndUser();
    // "data/Games/" exists as well, but is not used while the folder under "app" is there.
    EXPECT_EQ(root->BasePath(), Path("app/native/Resources/"));
    EXPECT_EQ(root->Folder(&ResourceKind::Objects), Path("app/native/Resources/Objects/"));
    // A module has a folder for a kind only when that folder is on disk. The user module has none
    // yet, although its base path is already set.
    EXPECT_FALSE(root->HasFolder(&ResourceKind::Scripts));
    EXPECT_FALSE(root->HasFolder(&ResourceKind::Default));
    EXPECT_EQ(user->BasePath(), Path("data/User/"));
    EXPECT_FALSE(user->HasFolder(&ResourceKind::Objects));

    // Without "app/native/Resources/" a read-only module takes "data/".
    std::filesystem::remove_all(folder + "app");
    // This module is never loaded; its folders are worked out by the direct call.
    Ref<Module> other = new Module();
    files->SetModuleFolders(other);
    EXPECT_EQ(other->BasePath(), Path("data/"));
    EXPECT_EQ(other->Folder(&ResourceKind::Games), Path("data/Games/"));
    // The fallback replaces the base path as a whole, and there is no "data/Objects/".
    EXPECT_FALSE(other->HasFolder(&ResourceKind::Objects));
}

TEST_F(FileResourcesTest, NamesMatchWholeFileNamesWithOrWithoutExtension) {
    Write(std::string(kRootObjects) + "x.cog", "");
    Write(std::string(kRootObjects) + "x.jug", "binary");
    Write(std::string(kRootObjects) + "xy.cog", "other");
    Write(std::string(kRootObjects) + "y.cog", "top");
    Write(std::string(kRootObjects) + "sub/y.cog", "below");
    Write(std::string(kRootObjects) + "sub/z.cog", "below");
    LoadRootAndUser();
    // "x.cog" is empty and passed over, so the name without extension leads to "x.jug". "xy.cog"
    // is no candidate, because the whole name before the extension has to match.
    EXPECT_EQ(Resolved(&ResourceKind::Objects, Resource::kRead, "x").path,
              Path(std::string(kRootObjects) + "x.jug"));
    EXPECT_EQ(Resolved(&ResourceKind::Objects, Resource::kRead, "x.jug").size, 6);
    EXPECT_EQ(Resolved(&ResourceKind::Objects, Resource::kRead, "xy").size, 5);
    EXPECT_TRUE(Resolved(&ResourceKind::Objects, Resource::kRead, "xyz").path.IsEmpty());
    // A name with folders: its last part in the kind's folder first, then in
    // its folders below the kind's folder.
    EXPECT_EQ(Resolved(&ResourceKind::Objects, Resource::kRead, "sub/y").size, 3);
    EXPECT_EQ(Resolved(&ResourceKind::Objects, Resource::kRead, "sub/z").path,
              Path(std::string(kRootObjects) + "sub/z.cog"));
    // Kinds are matched by their own folder only.
    EXPECT_TRUE(Resolved(&ResourceKind::Maps, Resource::kRead, "y").path.IsEmpty());
}

TEST_F(FileResourcesTest, AWriteMakesTheMissingKindFolderWithMode0755) {
    LoadRootAndUser();
    // With the mask cleared, the folders show exactly the mode that was asked for. Under a common
    // mask of 022, a request for 0777 would also end as 0755 and go unnoticed. The old mask is put
    // back at once because it belongs to the whole process.
    const mode_t previous = umask(0);
    Resource record = Resolved(&ResourceKind::Games, Resource::kWrite, "Progress.cog");
    umask(previous);
    EXPECT_EQ(record.module, user.Get());
    EXPECT_EQ(record.path, Path("data/User/Games/Progress.cog"));
    // A resolved write target has size 0 and still counts as existing: for a write, having a place
    // to go is enough.
    EXPECT_EQ(record.size, 0);
    EXPECT_TRUE(record.Exists());
    EXPECT_EQ(user->Folder(&ResourceKind::Games), Path("data/User/Games/"));
    for (const char* made : {"data", "data/User", "data/User/Games"}) {
        struct stat info;
        ASSERT_EQ(stat((folder + made).c_str(), &info), 0) << made;
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(info.st_mode & 0777, 0755u) << made;
    }
    // The root module takes no writes, even of a file it has.
    Write(std::string(kRootObjects) + "Shipped.cog", "root");
    // The root module's folder for objects was made after loading, so the module has to look for
    // it again. Without this the test would not show that an existing file is passed over.
    files->SetModuleFolders(root);
    Resource shipped = Resolved(&ResourceKind::Objects, Resource::kWrite, "Shipped");
    EXPECT_EQ(shipped.module, user.Get());
    // The name had no extension, and a new write target is not given one.
    EXPECT_EQ(shipped.path, Path(std::string(kUserObjects) + "Shipped"));
}

TEST_F(FileResourcesTest, AWriteOrDeleteOfANameWithFoldersStaysInThoseFolders) {
    Write(std::string(kUserObjects) + "y.cog", "top");
    LoadRootAndUser();
    // The folder has a dot in its name, so the extension must be looked for in the last part only.
    // The "y.cog" directly in the kind's folder must not be taken for this one.
    Resource made = Resolved(&ResourceKind::Objects, Resource::kWrite, "a.b/y.cog");
    EXPECT_EQ(made.module, user.Get());
    EXPECT_EQ(made.path, Path(std::string(kUserObjects) + "a.b/y.cog"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + kUserObjects + "a.b"));
    // The write made the folder but no file in it. Unlike a read, a delete does not turn to
    // "y.cog" in the kind's folder, which would remove the wrong file.
    EXPECT_TRUE(Resolved(&ResourceKind::Objects, Resource::kDelete, "a.b/y").path.IsEmpty());

    Write(std::string(kUserObjects) + "a.b/y.cog", "below");
    // Size 5 is "below", the file inside "a.b"; the one above it has 3.
    EXPECT_EQ(Resolved(&ResourceKind::Objects, Resource::kWrite, "a.b/y").size, 5);
    EXPECT_EQ(Resolved(&ResourceKind::Objects, Resource::kDelete, "a.b/y").size, 5);
    // A name that climbs out of the kind's folder is refused.
    LogCapture log;
    // One step up leads from "a.b" back to the kind's folder, the second one out of it.
    EXPECT_TRUE(Resolved(&ResourceKind::Objects, Resource::kWrite, "a.b/../../y").path.IsEmpty());
    EXPECT_EQ(log.Count("Refusing resource name"), 1);
}

TEST_F(FileResourcesTest, ListsFilesByPrefixAcrossModules) {
    for (const char* name : {"Hole1.cog", "Hole2.jug", "hole3.cog", "Course.cog", ".", "..", ".a", "..b", ".abc"}) {
        Write(std::string(kRootObjects) + name, "content");
    }
    Write(std::string(kRootObjects) + "Hole4.cog", "");
    Write(std::string(kUserObjects) + "Hole1.cog", "mine");
    LoadRootAndUser();

    Resource request(&ResourceKind::Objects, Resource::kRead, String::Wrap("Hole"));
    Array<Resource> list;
    files->ListResources(request, list, false);
    // "hole3" is left out because the prefix is matched with its case, and "Hole4" because it is
    // empty. "Hole1" appears once for each module.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Hole1", "Hole1", "Hole2"}));
    // The list itself is unsorted by the helper, so this shows that the user module's files come
    // first.
    EXPECT_EQ(list[0].module, user.Get());
    EXPECT_EQ(list[0].resolved, 1);
    EXPECT_EQ(list[0].size, 4);

    Array<Resource> unique;
    files->ListResources(request, unique, true);
    ASSERT_EQ(Names(unique), (std::vector<std::string>{"Hole1", "Hole2"}));
    // Of the two files named "Hole1", the first one found is kept, and that is the user module's.
    EXPECT_EQ(unique[0].module, user.Get());

    Resource every(&ResourceKind::Objects, Resource::kRead, String());
    Array<Resource> all;
    files->ListResources(every, all, true);
    // A leading dot does not start an extension, so ".abc" is listed under its whole name, while
    // ".a" and "..b" are not listed.
    EXPECT_EQ(Names(all), (std::vector<std::string>{".abc", "Course", "Hole1", "Hole2", "hole3"}));
}

TEST_F(FileResourcesTest, MakeUniqueNameCountsPastTakenNames) {
    LoadRootAndUser();
    struct Case {
        std::vector<const char*> files;
        const char* name;
        const char* expected;
    };
    // The first free number wins, even below a taken one: with "Hole" and "Hole2" in use the
    // answer is "Hole1". "Castle.old.cog" takes the name "Castle", and an extension in the
    // requested name is dropped from the result.
    const Case cases[] = {
        {{"Hole.cog", "Hole1.cog"}, "Hole", "Hole2"},
        {{"Hole.cog", "Hole2.cog"}, "Hole", "Hole1"},
        {{"Other.cog"}, "Hole", "Hole"},
        {{"Castle.old.cog"}, "Castle", "Castle1"},
        {{"hole.cog", "Hole.cog"}, "Hole", "Hole1"},
        // A name with folders keeps them and is counted among their files
        // only.
        {{"c.cog"}, "a.b/c", "a.b/c"},
        {{"a.b/c.cog", "a.b/c1.cog"}, "a.b/c.cog", "a.b/c2"},
    };
    for (const Case& c : cases) {
        // Every case starts from an empty folder. The module is told to look again because its
        // folder was removed and made anew.
        std::filesystem::remove_all(folder + kUserObjects);
        for (const char* file : c.files) {
            Write(std::string(kUserObjects) + file, "x");
        }
        files->SetModuleFolders(user);
        Resource record(&ResourceKind::Objects, Resource::kWrite, String::Wrap(c.name));
        record.MakeUniqueName();
        EXPECT_EQ(record.name, String::Wrap(c.expected)) << c.name << " with " << c.files[0];
        // Finding a name must leave the record's mode as the caller set it.
        EXPECT_EQ(record.mode, Resource::kWrite);
    }
    // With a separator: the base, the base and the separator, then 2, 3 ...
    for (const char* file : {"Hole.cog", "Hole_.cog", "Hole_2.cog"}) {
        Write(std::string(kUserObjects) + file, "x");
    }
    Resource record(&ResourceKind::Objects, Resource::kRead, String::Wrap("Hole"));
    // "Hole", "Hole_" and "Hole_2" are taken, so 3 is next. "Hole_1" would be free but is never
    // tried, as counting after a separator starts at 2.
    files->MakeUniqueName(record, "_");
    EXPECT_EQ(record.name, String::Wrap("Hole_3"));
}

TEST_F(FileResourcesTest, CopyTakesTheSourceExtension) {
    Write(std::string(kRootObjects) + "a.cog", "course");
    LoadRootAndUser();
    Resource source(&ResourceKind::Objects, Resource::kRead, String::Wrap("a"));
    // Made for reading on purpose: CopyResource itself switches the target to writing, looks up
    // its place and adds the source's ".cog".
    Resource target(&ResourceKind::Objects, Resource::kRead, String::Wrap("b"));
    ASSERT_TRUE(files->CopyResource(source, target));
    EXPECT_EQ(target.mode, Resource::kWrite);
    EXPECT_EQ(target.path, Path(std::string(kUserObjects) + "b.cog"));
    EXPECT_EQ(Read(std::string(kUserObjects) + "b.cog"), "course");

    // Copying a resource onto itself is refused.
    Resource again(&ResourceKind::Objects, Resource::kRead, String::Wrap("b"));
    Resource same(&ResourceKind::Objects, Resource::kWrite, String::Wrap("b"));
    LogCapture log;
    // Both names lead to the same "b.cog", although one record is for reading and the other for
    // writing.
    EXPECT_FALSE(files->CopyResource(again, same));
    EXPECT_EQ(log.Count("Copy: Source and Target the same ("), 1);

    Resource missing(&ResourceKind::Objects, Resource::kRead, String::Wrap("nothing"));
    Resource other(&ResourceKind::Objects, Resource::kRead, String::Wrap("c"));
    EXPECT_FALSE(files->CopyResource(missing, other));
    EXPECT_EQ(log.Count("**ERR** Copy: Unable to find readable source nothing"), 1);
}

TEST_F(FileResourcesTest, AFailedCopyLeavesTheTargetAsItWas) {
    Write(std::string(kUserObjects) + "b.cog", "old");
    LoadRootAndUser();
    // A source whose reading fails at once.
    Resource source(&ResourceKind::Objects, Resource::kRead, String::Wrap("mem"));
    // Filling in the record by hand skips the look-up, which would not find this path. Size 1
    // makes the source count as readable, so the failure comes from the read itself: the start of
    // a process's memory is not mapped on Linux.
    source.resolved = 1;
    source.path = String::Wrap("/proc/self/mem");
    source.size = 1;
    Resource target(&ResourceKind::Objects, Resource::kRead, String::Wrap("b"));
    LogCapture log;
    EXPECT_FALSE(files->CopyResource(source, target));
    EXPECT_EQ(log.Count("**ERR** Copy: Unable to copy"), 1);
    // The source path has no extension, so a copy would have been named "b"; no such file may
    // appear.
    EXPECT_EQ(Read(std::string(kUserObjects) + "b"), "<missing>");
    EXPECT_EQ(Read(std::string(kUserObjects) + "b.cog"), "old");
    // One entry, the old "b.cog", means that no partly written file was left behind either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + kUserObjects),
                            std::filesystem::directory_iterator()),
              1);

    // A target whose folder has gone away.
    Write(std::string(kUserObjects) + "a.cog", "new");
    Resource real(&ResourceKind::Objects, Resource::kRead, String::Wrap("a"));
    Resource gone(&ResourceKind::Objects, Resource::kWrite, String::Wrap("c"));
    gone.resolved = 1;
    gone.module = user;
    // This folder was never made, and since the record is already resolved, no look-up makes it.
    // The copy has to fail without creating it.
    gone.path = Path("data/User/Gone/c");
    EXPECT_FALSE(files->CopyResource(real, gone));
    EXPECT_FALSE(Exists("data/User/Gone"));
}

TEST_F(FileResourcesTest, RenameKeepsTheExtensionAndReplacesNothing) {
    Write(std::string(kUserObjects) + "Hole1.cog", "one");
    Write(std::string(kUserObjects) + "Hole2.cog", "two");
    Write(std::string(kRootObjects) + "Shipped.cog", "root");
    LoadRootAndUser();

    Resource record(&ResourceKind::Objects, Resource::kRead, String::Wrap("Hole1"));
    // The new name has no extension; ".cog" is carried over, and the record then describes the
    // renamed file.
    ASSERT_TRUE(files->RenameResource(record, String::Wrap("Renamed")));
    EXPECT_EQ(Read(std::string(kUserObjects) + "Renamed.cog"), "one");
    EXPECT_FALSE(Exists(std::string(kUserObjects) + "Hole1.cog"));
    EXPECT_EQ(record.name, String::Wrap("Renamed"));
    EXPECT_EQ(record.path, Path(std::string(kUserObjects) + "Renamed.cog"));

    LogCapture log;
    Resource taken(&ResourceKind::Objects, Resource::kRead, String::Wrap("Renamed"));
    EXPECT_FALSE(files->RenameResource(taken, String::Wrap("Hole2")));
    // The same name with its extension in capitals must be recognised as taken too, even though no
    // file is spelled that way.
    EXPECT_FALSE(files->RenameResource(taken, String::Wrap("Hole2.COG")));
    EXPECT_EQ(Read(std::string(kUserObjects) + "Hole2.cog"), "two");
    EXPECT_EQ(Read(std::string(kUserObjects) + "Renamed.cog"), "one");
    // A rename stays within its folder, so a new name with a folder part is refused.
    EXPECT_FALSE(files->RenameResource(taken, String::Wrap("Sub/Name")));
    // One error line for each of the three refusals above.
    EXPECT_EQ(log.Count("**ERR** "), 3);

    // A file of a module that takes no writes stays where it is.
    Resource shipped(&ResourceKind::Objects, Resource::kRead, String::Wrap("Shipped"));
    EXPECT_FALSE(files->RenameResource(shipped, String::Wrap("Moved")));
    // The file exists, but the search for a rename covers only modules that take writes, so it is
    // reported as not found.
    EXPECT_EQ(log.Count("**ERR** Rename: Unable to find readable source Shipped"), 1);
    EXPECT_EQ(Read(std::string(kRootObjects) + "Shipped.cog"), "root");
}

TEST_F(FileResourcesTest, DeleteRemovesOnlyWritableFiles) {
    Write(std::string(kUserObjects) + "Mine.cog", "mine");
    Write(std::string(kRootObjects) + "Shipped.cog", "root");
    LoadRootAndUser();
    LogCapture log;
    Resource mine(&ResourceKind::Objects, Resource::kRead, String::Wrap("Mine"));
    // Delete changes the record from reading to deleting before the look-up, which limits the
    // search to files that may be removed.
    EXPECT_TRUE(mine.Delete());
    EXPECT_EQ(mine.mode, Resource::kDelete);
    EXPECT_FALSE(Exists(std::string(kUserObjects) + "Mine.cog"));

    Resource shipped(&ResourceKind::Objects, Resource::kRead, String::Wrap("Shipped"));
    EXPECT_FALSE(shipped.Delete());
    EXPECT_TRUE(Exists(std::string(kRootObjects) + "Shipped.cog"));
    Resource missing(&ResourceKind::Objects, Resource::kRead, String::Wrap("Missing"));
    EXPECT_FALSE(missing.Delete());
    // The two failed deletes are told by the return value alone; nothing is logged as an error.
    EXPECT_EQ(log.Count("**ERR** "), 0);
}

TEST_F(FileResourcesTest, CreateDirectoriesMakesEveryMissingParent) {
    std::filesystem::create_directories(folder + "data");
    // 0 means success. "data" is already there, so only "A", "B" and "C" are made.
    EXPECT_EQ(files->CreateDirectories(Path("data/A/B/C/")), 0);
    EXPECT_TRUE(FileResources::IsDirectory(Path("data/A/B/C")));
    // Nothing is left to make, and that is not reported as success: callers cannot read a result
    // other than 0 as proof that the folder is absent.
    EXPECT_NE(files->CreateDirectories(Path("data/A/B/C/")), 0);
    // A folder is given size 0, not the size the system keeps for it, so it looks like an empty
    // file.
    EXPECT_EQ(FileResources::FileSize(Path("data/A")), 0);
}

TEST_F(FileResourcesTest, UnsafeNamesAreRefusedEverywhere) {
    Write(std::string(kUserObjects) + "Safe.cog", "safe");
    // From the user module's objects folder, "../Secret" and "a/../../Secret" would both lead to
    // this file.
    Write("data/User/Secret.cog", "secret");
    Write("Outside.cog", "outside");
    LoadRootAndUser();
    // One name for each rule: climbing up, directly or after a step down, a "." part, an absolute
    // path, a backslash, an empty part, a control character, an embedded null and a bare "..". The
    // literal with "\x01" is split because "fe" would otherwise be read as more hex digits. The
    // one with a null needs its length, 9, as it would end after "Safe" without it.
    const String unsafe[] = {
        String::Wrap("../Secret"),
        String::Wrap("a/../../Secret"),
        String::Wrap("./Safe"),
        String::Wrap("/etc/passwd"),
        String::Wrap("..\\Secret"),
        String::Wrap("a//Safe"),
        String::Wrap("Sa\x01" "fe"),
        String::Copy("Safe\0.cog", 9),
        String::Wrap(".."),
    };
    for (const String& name : unsafe) {
        SCOPED_TRACE(std::string(name.Text(), name.Length()));
        LogCapture log;
        Resource read(&ResourceKind::Objects, Resource::kRead, name);
        // Refusal looks like a failed look-up to the caller: resolved, with an empty path.
        read.Resolve();
        EXPECT_TRUE(read.path.IsEmpty());
        EXPECT_EQ(read.resolved, 1);

        Resource write(&ResourceKind::Objects, Resource::kWrite, name);
        EXPECT_FALSE(write.Exists());

        Array<Resource> list;
        Resource request(&ResourceKind::Objects, Resource::kRead, name);
        files->ListResources(request, list, false);
        EXPECT_TRUE(list.IsEmpty());

        // The name is tried on each side of a copy in turn, with a valid name on the other side,
        // so that neither check can hide behind the other.
        Resource safe(&ResourceKind::Objects, Resource::kRead, String::Wrap("Safe"));
        Resource target(&ResourceKind::Objects, Resource::kWrite, name);
        EXPECT_FALSE(files->CopyResource(safe, target));
        Resource source(&ResourceKind::Objects, Resource::kRead, name);
        Resource copy(&ResourceKind::Objects, Resource::kWrite, String::Wrap("Copy"));
        EXPECT_FALSE(files->CopyResource(source, copy));

        Resource renamed(&ResourceKind::Objects, Resource::kRead, String::Wrap("Safe"));
        EXPECT_FALSE(files->RenameResource(renamed, name));
        Resource doomed(&ResourceKind::Objects, Resource::kRead, name);
        EXPECT_FALSE(doomed.Delete());

        // Seven operations were tried with the name: read, write, list, copy to, copy from, rename
        // and delete. The counts are lower limits, since one operation may log more than one line.
        EXPECT_GE(log.Count("**ERR** "), 7);
        EXPECT_GE(log.Count("Refusing resource name"), 6);
    }
    // Looked at after all the names have been tried: contents are unchanged, and the single folder
    // entry shows that no "Copy" or renamed file was made.
    EXPECT_EQ(Read(std::string(kUserObjects) + "Safe.cog"), "safe");
    EXPECT_EQ(Read("data/User/Secret.cog"), "secret");
    EXPECT_EQ(Read("Outside.cog"), "outside");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + kUserObjects),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace

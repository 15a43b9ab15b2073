/*
 * Tests how a stream for a file is found, opened, read, written and closed, and the memory buffer
 * and object table that streams work with. The fixture's helpers save and load a single counter
 * object in the temporary module tree, so a test can tell from one number which version of a file
 * it sees. A stream comes from a path, from a name looked up in the modules, or from a resource
 * record; a failure gives a null stream, mostly with an error in the log that the tests count.
 * Written data takes the place of the old file at Close, and that is when a failed write becomes
 * known.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "PersistTesting.h"
#include "persist/ByteStreamBuffer.h"
#include "persist/StreamTranslator.h"
#include "persist/ObjectTable.h"
#include "persist/Resource.h"

namespace {

class ObjectStreamTest : public ModuleTree {
protected:
    Ref<Counter> MakeCounter(int32_t count) {
        Ref<Counter> counter = new Counter;
        counter->count = count;
        return counter;
    }

    // Writes a counter to the file and closes; the result of Close.
    bool Save(const std::string& path, int32_t count) {
        Ref<StreamTranslator> stream = StreamTranslator::CreateNamed(Path(path), ObjectStream::kWrite, true);
        if (!stream) {
            return false;
        }
        stream->WriteObject(MakeCounter(count));
        // Close comes before the question, since a write may turn out to have failed as late as
        // that.
        stream->Close();
        return !stream->WriteFailed();
    }

    // Gives -1 when there is no stream or no object, so the tests save counts of zero or more. The
    // cast is unchecked: the file must hold a Counter.
    int32_t LoadCount(const std::string& path) {
        Ref<StreamTranslator> stream = StreamTranslator::CreateNamed(Path(path), ObjectStream::kRead, true);
        const Ref<Object> object = stream ? stream->ReadObject(Property::Empty()) : Ref<Object>();
        return object ? static_cast<Counter*>(object.Get())->count : -1;
    }

    // Counts the entries directly in the folder, whatever their names, so that a leftover of an
    // unfinished write is counted too.
    size_t FilesIn(const std::string& path) {
        size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(folder + path); it != std::filesystem::directory_iterator();
             ++it) {
            ++n;
        }
        return n;
    }
};

TEST_F(ObjectStreamTest, TheNewestTranslatorOfAMatchingExtensionOpensTheFile) {
    Write("Course1.TXO", "object Counter\nCount=3\nend\n");
    Write("Course1.fail.txo", "object Counter\nCount=4\nend\n");
    // The extension matches whatever its case, but it has to match whole: one letter more and no
    // translator takes it.
    EXPECT_TRUE(StreamTranslator::HasTranslator(String::Wrap("a.tXo")));
    EXPECT_FALSE(StreamTranslator::HasTranslator(String::Wrap("a.txox")));

    LogCapture log;
    Ref<StreamTranslator> stream = StreamTranslator::CreateNamed(Path("Course1.TXO"), ObjectStream::kRead, true);
    ASSERT_TRUE(stream);
    EXPECT_STREQ(static_cast<TextStream*>(stream.Get())->tag, "newer");
    EXPECT_EQ(stream->GetPath(), Path("Course1.TXO"));

    // A translator that cannot open the file hands it to an older one.
    Ref<StreamTranslator> fallback = StreamTranslator::CreateNamed(Path("Course1.fail.txo"), ObjectStream::kRead, true);
    ASSERT_TRUE(fallback);
    EXPECT_STREQ(static_cast<TextStream*>(fallback.Get())->tag, "newer");
    EXPECT_EQ(log.Count("**ERR** "), 0);

    // No file of this name was written either, yet the error is about its type.
    EXPECT_FALSE(StreamTranslator::CreateNamed(Path("Course1.txox"), ObjectStream::kRead, true));
    EXPECT_EQ(log.Count("**ERR** ObjectStream::Create: No registered translator handles file type "), 1);
}

TEST_F(ObjectStreamTest, ReadingFromAFileGivesModeOneAndTheWholeFile) {
    Write("Hole.txo", "object Counter\nCount=12\nend\n");
    Write("Empty.txo", "");
    // The mode asked for is 9, but the stream reports plain kRead.
    Ref<StreamTranslator> stream = StreamTranslator::CreateNamed(Path("Hole.txo"), 9, true);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetMode(), ObjectStream::kRead);
    EXPECT_EQ(stream->Tell(), 0);
    const Ref<Object> object = stream->ReadObject(Property::Empty());
    ASSERT_TRUE(object);
    EXPECT_EQ(static_cast<Counter*>(object.Get())->count, 12);
    // The three lines take 15, 9 and 4 bytes with their line ends, 28 together. A seek to 1000
    // leaves the position at that end.
    EXPECT_EQ(stream->Tell(), 28);
    stream->Seek(1000);
    EXPECT_EQ(stream->Tell(), 28);

    LogCapture log;
    EXPECT_FALSE(StreamTranslator::CreateNamed(Path("Empty.txo"), ObjectStream::kRead, true));
    // The two counts together show that the unreadable file is the one error logged.
    EXPECT_EQ(log.Count("**ERR** "), 1);
    EXPECT_EQ(log.Count("**ERR** ObjectStream::Create: Unable to read file " + std::string(Path("Empty.txo").Text())), 1);
}

TEST_F(ObjectStreamTest, NamesAreLookedUpInObjectsMapsAndGames) {
    // Hole3 lies in Games alone, so its lookup has to get that far. Hole4 lies in both Maps and
    // Objects, and the path found shows that Objects comes first.
    Write("app/native/Resources/Games/Hole3.txo", "object Counter\nCount=3\nend\n");
    Write("app/native/Resources/Maps/Hole4.txo", "object Counter\nCount=4\nend\n");
    Write("app/native/Resources/Objects/Hole4.txo", "object Counter\nCount=5\nend\n");
    LoadRootAndUser();
    Ref<StreamTranslator> games = StreamTranslator::CreateNamed(String::Wrap("Hole3.txo"), ObjectStream::kRead, false);
    ASSERT_TRUE(games);
    EXPECT_EQ(games->GetPath(), Path("app/native/Resources/Games/Hole3.txo"));
    Ref<StreamTranslator> objects = StreamTranslator::CreateNamed(String::Wrap("Hole4.txo"), ObjectStream::kRead, false);
    ASSERT_TRUE(objects);
    EXPECT_EQ(objects->GetPath(), Path("app/native/Resources/Objects/Hole4.txo"));

    LogCapture log;
    // Found, but a name without the file's extension finds no translator.
    EXPECT_FALSE(StreamTranslator::CreateNamed(String::Wrap("Hole3"), ObjectStream::kRead, false));
    EXPECT_EQ(log.Count("No registered translator handles file type Hole3"), 1);
    EXPECT_FALSE(StreamTranslator::CreateNamed(String::Wrap("Hole9.txo"), ObjectStream::kRead, false));
    EXPECT_EQ(log.Count("**ERR** ObjectStream::Create: Unable to locate resource Hole9.txo"), 1);

    // A record of a missing file gives none, silently.
    Resource missing(&ResourceKind::Objects, Resource::kRead, String::Wrap("Hole9"));
    EXPECT_FALSE(StreamTranslator::Create(missing));
    // The one line is the error of the lookup before, so the record added none.
    EXPECT_EQ(log.Count("Hole9"), 1);
}

TEST_F(ObjectStreamTest, AWrittenFileReplacesTheOldOneOnlyWhenComplete) {
    Write("data/User/Games/Progress.txo", "");
    ASSERT_TRUE(Save("data/User/Games/Progress.txo", 1));
    EXPECT_EQ(Read("data/User/Games/Progress.txo"), "object Counter\nCount=1\nend\n");

    // A write that fails leaves the file as it was.
    {
        Ref<StreamTranslator> stream =
            StreamTranslator::CreateNamed(Path("data/User/Games/Progress.txo"), ObjectStream::kWrite, true);
        ASSERT_TRUE(stream);
        stream->WriteObject(MakeCounter(2));
        // The object is already written when the output is made to fail, so Close has to look at
        // the state of the stream to notice it.
        stream->GetOutput()->setstate(std::ios::badbit);
        LogCapture log;
        stream->Close();
        EXPECT_TRUE(stream->WriteFailed());
        EXPECT_EQ(log.Count("**ERR** ObjectStream::Close: Unable to write file "), 1);
    }
    EXPECT_EQ(LoadCount("data/User/Games/Progress.txo"), 1);

    // So does a write that never gets to its Close.
    {
        Ref<StreamTranslator> stream =
            StreamTranslator::CreateNamed(Path("data/User/Games/Progress.txo"), ObjectStream::kWrite, true);
        ASSERT_TRUE(stream);
        stream->WriteObject(MakeCounter(3));
        // The stream is still open here, and a reader sees the old contents: the new ones are kept
        // apart until Close.
        EXPECT_EQ(LoadCount("data/User/Games/Progress.txo"), 1);
    }
    EXPECT_EQ(LoadCount("data/User/Games/Progress.txo"), 1);
    // The failed write and the abandoned one have left nothing beside the file itself.
    EXPECT_EQ(FilesIn("data/User/Games"), 1u);

    ASSERT_TRUE(Save("data/User/Games/Progress.txo", 4));
    EXPECT_EQ(LoadCount("data/User/Games/Progress.txo"), 4);
}

TEST_F(ObjectStreamTest, AFileThatCannotBeCreatedGivesNoStream) {
    LogCapture log;
    EXPECT_FALSE(StreamTranslator::CreateNamed(Path("nowhere/Progress.txo"), ObjectStream::kWrite, true));
    // The single call logs two errors, both about the folder, and the count of all errors shows
    // there is no third.
    EXPECT_EQ(log.Count("**ERR** ObjectStream::Open: Unable to create file "), 2);
    EXPECT_EQ(log.Count(": its folder does not exist"), 2);
    EXPECT_EQ(log.Count("**ERR** "), 2);
    // The missing folder is not made on the way.
    EXPECT_FALSE(Exists("nowhere"));
}

TEST_F(ObjectStreamTest, AResourceWriteGoesToTheWritableModule) {
    LoadRootAndUser();
    // The record gives a kind and a name but no module. The count is read back by its full path,
    // which shows that the user's module was chosen and that the kind named the folder.
    Resource record(&ResourceKind::Games, Resource::kWrite, String::Wrap("Tumble.txo"));
    Ref<StreamTranslator> stream = StreamTranslator::Create(record);
    ASSERT_TRUE(stream);
    stream->WriteObject(MakeCounter(8));
    stream->Close();
    EXPECT_FALSE(stream->WriteFailed());
    EXPECT_EQ(LoadCount("data/User/Games/Tumble.txo"), 8);

    // An unsafe name never reaches the file system.
    LogCapture log;
    Resource escape(&ResourceKind::Games, Resource::kWrite, String::Wrap("../../Escape.txo"));
    EXPECT_FALSE(StreamTranslator::Create(escape));
    EXPECT_EQ(log.Count("**ERR** ResolveResource: Refusing resource name"), 1);
    // Two steps up from data/User/Games is data, where the file would land if the name were
    // followed. The line after looks at the top of the tree as well.
    EXPECT_FALSE(Exists("data/Escape.txo"));
    EXPECT_FALSE(Exists("Escape.txo"));
}

TEST(ByteStreamBufferTest, SeekingMovesOnlyTheEnd) {
    ByteStreamBuffer bytes;
    std::ostream out(&bytes);
    // There is no block to point at until something is written.
    EXPECT_EQ(bytes.Data(), nullptr);
    out << "abc";
    // The X goes over the b and gives aXc. The position must then go back to 3, or the block
    // written further down would start at 2 and overwrite the c.
    out.seekp(1);
    out << "X";
    out.seekp(3);
    ASSERT_EQ(bytes.Length(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data()->Data()), 3), "aXc");
    EXPECT_EQ(static_cast<int64_t>(out.tellp()), 3);
    // The closing zero goes in at index 3, after the text, and is not counted. The next write
    // therefore starts at 3, over the zero, and the length becomes 3 + 5000 = 5003.
    bytes.Terminate();
    EXPECT_EQ(bytes.Data()->Data()[3], 0);
    EXPECT_EQ(bytes.Length(), 3);

    // Growth past the first block keeps what was written.
    const std::string block(5000, 'z');
    out << block;
    ASSERT_EQ(bytes.Length(), 5003);
    EXPECT_EQ(bytes.Data()->Data()[1], 'X');
    EXPECT_EQ(bytes.Data()->Data()[5002], 'z');
}

TEST(MemoryStreamTest, ObjectsWrittenToMemoryReadBack) {
    ByteStreamBuffer bytes;
    std::ostream out(&bytes);
    Ref<StreamTranslator> writer = new TextStream;
    writer->SetOutput(&out, ObjectStream::kWrite);
    Ref<Counter> counter = new Counter;
    counter->count = 42;
    counter->name = String::Wrap("Answer");
    writer->WriteObject(counter);
    writer->Close();
    EXPECT_FALSE(writer->WriteFailed());
    writer->SetOutput(nullptr, ObjectStream::kWrite);

    Ref<StreamTranslator> reader = new TextStream;
    // A null buffer is refused, and the same reader can still open a real one afterwards.
    EXPECT_FALSE(reader->OpenBuffer(nullptr, ObjectStream::kRead));
    ASSERT_TRUE(reader->OpenBuffer(bytes.Data(), ObjectStream::kRead));
    const Ref<Object> object = reader->ReadObject(Property::Empty());
    ASSERT_TRUE(object && object->IsA(Counter::StaticClass()));
    EXPECT_EQ(static_cast<Counter*>(object.Get())->count, 42);
    EXPECT_EQ(object->GetName(), String::Wrap("Answer"));

    // One memory stream copied into another.
    reader->Seek(0);
    ByteStreamBuffer copied;
    std::ostream copyOut(&copied);
    Ref<StreamTranslator> copier = new TextStream;
    copier->SetOutput(&copyOut, ObjectStream::kWrite);
    EXPECT_TRUE(copier->CopyFrom(reader));
    // There is no seek between the two calls, and the second has to report that it copied nothing.
    EXPECT_FALSE(copier->CopyFrom(reader));
    copier->SetOutput(nullptr, ObjectStream::kWrite);
    ASSERT_EQ(copied.Length(), bytes.Length());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copied.Data()->Data()), copied.Length()),
              std::string(reinterpret_cast<const char*>(bytes.Data()->Data()), bytes.Length()));
    // Loading must leave this shared counter balanced at zero.
    EXPECT_EQ(LoadingDepth, 0);
}

TEST(ObjectTableTest, IdsAreSharedBetweenStreams) {
    Ref<StreamTranslator> first = new TextStream;
    Ref<StreamTranslator> second = new TextStream;
    Ref<ObjectTable> table;
    // Nobody gave the first stream a table, yet it hands one out. The second takes the same one
    // over, so an object has one id in both.
    first->GetObjectTable(table);
    ASSERT_TRUE(table);
    second->SetObjectTable(table);
    Ref<ObjectTable> seen;
    second->GetObjectTable(seen);
    EXPECT_EQ(seen.Get(), table.Get());

    Ref<Counter> a = new Counter;
    Ref<Counter> b = new Counter;
    // Ids count up from 0 in the order in which objects are first seen; asking again for a known
    // object gives its old id.
    EXPECT_EQ(table->FindOrAdd(a), 0);
    EXPECT_EQ(table->FindOrAdd(b), 1);
    EXPECT_EQ(table->FindOrAdd(a), 0);
    // An object that was added but has no place in a file yet has the offset -1, unlike the unused
    // entries below, which have 0.
    EXPECT_EQ(table->GetOffset(1), -1);
    // Binding id 4 stretches a table of two entries to five, 0 to 4. Entries 2 and 3 are gaps
    // without an object, and b is from now on found under 4 instead of 1.
    ASSERT_TRUE(table->Bind(4, b));
    EXPECT_EQ(table->Count(), 5);
    EXPECT_EQ(table->GetObject(3), nullptr);
    EXPECT_EQ(table->GetOffset(3), 0);
    EXPECT_EQ(table->Find(b), 4);
    LogCapture log;
    // Ids run from 0 to kMaxEntries - 1, so both of these are refused and the table keeps its
    // size. Just one of the two refusals is logged.
    EXPECT_FALSE(table->Bind(ObjectTable::kMaxEntries, a));
    EXPECT_FALSE(table->Bind(-1, a));
    EXPECT_EQ(log.Count("**ERR** "), 1);
    EXPECT_EQ(table->Count(), 5);
}

}  // namespace

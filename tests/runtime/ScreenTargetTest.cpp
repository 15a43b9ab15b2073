/*
 * Checks that the System's Screen is found by each route that can name it: a copy in an object
 * file, the resource table, an id in a file read into the System, and a script. Object files are
 * given as text and read through an XMLObjectStream over a memory buffer. Where a clear pass is
 * involved, running it makes the test render target note the clear in Events(), and the noted text
 * shows the target, flags and colour that came out of the file.
 */
#include "LogCapture.h"
#include "RuntimeTesting.h"

#include <cstring>

#include "core/ByteBuffer.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "persist/ResourceManager.h"
#include "persist/XMLObjectStream.h"
#include "render/ClearPasses.h"
#include "script/ScriptLibrary.h"
#include "script/VirtualMachine.h"

namespace {

// The text read as an object file, into the object when one is given.
Ref<Object> ReadText(const char* text, Object* into = nullptr) {
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    // One byte more than the text is allocated, but SetLength leaves it out of what the stream
    // reads.
    Ref<ByteBuffer> bytes = ByteBuffer::Allocate(length + 1, false);
    std::memcpy(bytes->Data(), text, static_cast<size_t>(length));
    bytes->SetLength(length);
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    if (!stream->OpenBuffer(bytes, ObjectStream::kRead)) {
        return nullptr;
    }
    // Without a target the root is created from the text. With one, the text is read into that
    // object and the same object is returned, so the caller can compare the two. A buffer that
    // cannot be opened gives null.
    if (!into) {
        return stream->ReadObject(Property::Empty());
    }
    stream->ReadInto(into);
    return into;
}

// A clear pass wired to the System's "Render" output.
const char* const kChain =
    "<ClearBuffer id=\"0\">\n"
    "\t<Target>\n\t\t<Copy doc=\"Screen\" id=\"1\">\n\t\t</Copy>\n\t</Target>\n"
    "%s"
    "\t<ClearColour>0.25,0.5,0.75,1</ClearColour>\n"
    "</ClearBuffer>\n";

// The flag elements go in at the %s, between the target and the colour. The result is null if the
// root is not a ClearBuffer, so callers check it first.
Ref<ClearBuffer> ReadChain(const char* flags) {
    char text[512];
    std::snprintf(text, sizeof(text), kChain, flags);
    return ObjectCast<ClearBuffer>(ReadText(text).Get());
}

}  // namespace

using ScreenTargetTest = RuntimeTest;

TEST_F(ScreenTargetTest, AChainFileNamingTheScreenClearsItWithTheFileFlags) {
    const Ref<ClearBuffer> clear = ReadChain("\t<Colour>1</Colour>\n\t<Stencil>1</Stencil>\n");
    ASSERT_TRUE(clear);
    // A copy of an object that is no node is the object itself.
    EXPECT_EQ(clear->Target.Get(), system->Screen());
    Connect(Named(system, "Render"), Named(clear, "In"));
    system->Frame(16);
    // Colour and Stencil together make 5; the Depth flag alone, in a later test, makes 2.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Target:Clear Screen 5 0.25 0.5 0.75 1"}));
    // The system outlives this pass, which is local to the test, so the wire between them is taken
    // down here.
    Disconnect(Named(system, "Render"), Named(clear, "In"));

    // The same pass without its flags is read as a file's: it clears nothing.
    const Ref<ClearBuffer> bare = ReadChain("");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->Target.Get(), system->Screen());
    Events().clear();
    // Fired directly, without a frame. The target is still called, with flags 0.
    bare->In(0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Target:Clear Screen 0 0.25 0.5 0.75 1"}));
}

TEST_F(ScreenTargetTest, TheScreenIsAnItemAgainAfterTheTableIsCleared) {
    // A System kept for good leaves its Screen behind; the current one's
    // takes the name.
    Ref<HeadlessSystem> kept = new HeadlessSystem();
    // Made after the kept one, so the name must now lead to this System's Screen although the
    // other is still alive.
    system = new HeadlessSystem();
    EXPECT_EQ(ResourceManager::CreateNode(String::Wrap("Screen"), ResourceManager::kShared, true, false).Get(),
              system->Screen());
    kept = nullptr;
    // Empties the table while the System lives on, so the next lookup has to bring its Screen back
    // in.
    ResourceManager::Clear();
    const Ref<Object> shared = ResourceManager::CreateNode(String::Wrap("Screen"), ResourceManager::kShared, true, false);
    EXPECT_EQ(shared.Get(), system->Screen());
    Array<Ref<Object>> targets;
    ResourceManager::FindLoaded(targets, RenderTarget::StaticClass());
    // One target in all: the Screens of the earlier Systems are gone and the current one was not
    // entered twice.
    EXPECT_EQ(targets.Count(), 1);
}

TEST_F(ScreenTargetTest, AFileReadIntoTheSystemBindsTheScreenById) {
    // Ids tie the text together: 0 is the System, 3 its Screen and 4 the pass. The connection
    // names 4 before the element that defines it, so the id has to be resolved after the pass is
    // read.
    const Ref<Object> read = ReadText(
        "<System id=\"0\">\n"
        "\t<Screen id=\"3\"/>\n"
        "\t<Connection src=\"0:Render\" dest=\"4:In\">\n"
        "\t\t<ClearBuffer id=\"4\">\n\t\t\t<Target ref=\"3\"/>\n\t\t\t<Depth>1</Depth>\n\t\t</ClearBuffer>\n"
        "\t</Connection>\n"
        "</System>\n",
        system);
    ASSERT_EQ(read.Get(), system.Get());
    system->Frame(16);
    // Depth alone gives 2, and with no ClearColour in the text the colour is all zeros. The name
    // Screen shows that ref 3 led to the System's existing target.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Target:Clear Screen 2 0 0 0 0"}));
    // The reader made the pass and the test has no pointer to it, so an empty Property stands in
    // for the other end.
    Disconnect(Named(system, "Render"), Property());
}

TEST_F(ScreenTargetTest, AScriptNamesTheScreenThroughTheSystem) {
    RegisterScriptLibrary();
    // Started after the library is registered, so that the script's own output is all it is
    // expected to hold.
    LogCapture log;
    const Ref<VirtualMachine> machine =
        VirtualMachine::RunText("Object s = System.Screen\nPrint(IsA(s, \"RenderTarget\"))", 0, nullptr, 0);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"1"}));
}

/*
 * Checks the chain of render objects that the started platform builds, then runs one frame through
 * it. The first test starts at the System's "Render" property and follows connections from one
 * object's "Out" to the next, expecting a ClearBuffer, a RenderScene and a RenderUI in that order.
 * The second parses a scene file from memory into an object tree and runs a frame while that tree
 * is alive. Both count clears on the platform's CountingScreen, so each depends on exactly one
 * frame having run.
 */
#include "ContentTesting.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "object/Connection.h"
#include "core/ByteBuffer.h"
#include "persist/XMLObjectStream.h"
#include "scene/Container.h"
#include "render/ClearPasses.h"
#include "render/RenderScene.h"
#include "render/RenderUI.h"

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using RenderChain = ContentTest;

// The objects the System's "Render" output drives, as the course editor
// looks for its clear pass.
std::vector<Object*> RenderTargets(System* system) {
    std::vector<Object*> targets;
    const Property render = Property::ForObject(system).Find(String::Wrap("Render"));
    const PropertyInfo* list = render.CurrentInfo();
    // Without a PropertyInfo there is nothing to walk, and the result stays empty.
    for (Connection* c = list ? list->connections : nullptr; c; c = c->NextOn(list)) {
        // Connections on this list that do not start at Render are passed over.
        if (c->IsFrom(render)) {
            targets.push_back(c->Target().object);
        }
    }
    return targets;
}

TEST_F(RenderChain, TheInitScriptWiresTheSystemsRenderToAClearOfTheScreenThenTheSceneThenTheInterface) {
    EXPECT_EQ(Errors(), std::vector<std::string>());
    CountingScreen* screen = static_cast<CountingScreen*>(platform->Screen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->DepthBits, 16);

    const std::vector<Object*> targets = RenderTargets(platform.Get());
    ASSERT_EQ(targets.size(), 1u);
    ClearBuffer* clear = ObjectCast<ClearBuffer>(targets[0]);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->Target.Get(), screen);

    // Out to In: the clear, the scene on the current camera, the interface.
    const Property out = Property::ForObject(clear).Find(String::Wrap("Out"));
    const PropertyInfo* list = out.CurrentInfo();
    // Stops the test before the first connection is dereferenced; later connections on the list
    // are not looked at.
    ASSERT_TRUE(list && list->connections);
    RenderScene* scene = ObjectCast<RenderScene>(list->connections->Target().object);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->camera.Get(), nullptr);
    const Property sceneOut = Property::ForObject(scene).Find(String::Wrap("Out"));
    ASSERT_TRUE(sceneOut.CurrentInfo() && sceneOut.CurrentInfo()->connections);
    EXPECT_TRUE(ObjectCast<RenderUI>(sceneOut.CurrentInfo()->connections->Target().object));

    // A frame clears the screen's colour and depth.
    platform->Frame(16);
    // A clear made before this frame would fail this too, as the count would be 2.
    EXPECT_EQ(screen->clears, 1);
    EXPECT_NE(screen->lastFlags, 0);
}

TEST_F(RenderChain, TheFirstModulesDemoSceneStillReadsAndDrawsThroughTheChain) {
    // The first module's scene: three shapes and a start, kept with the
    // tests.
    const std::string text = ReadAll(TQ_DEMO_SCENE);
    // One byte more than the text is allocated, but the length set below leaves it out: 100 bytes
    // of text get 101 bytes of room and a length of 100.
    const Ref<ByteBuffer> bytes = ByteBuffer::Allocate(static_cast<int32_t>(text.size()) + 1, false);
    std::memcpy(bytes->Data(), text.data(), text.size());
    bytes->SetLength(static_cast<int32_t>(text.size()));
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    ASSERT_TRUE(stream->OpenBuffer(bytes, ObjectStream::kRead));
    // This reference owns the result while the raw scene pointer below is in use.
    const Ref<Object> read = stream->ReadObject(Property::Empty());
    Container* scene = ObjectCast<Container>(read.Get());
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->GetKids().Count(), 4);
    platform->Frame(16);
    EXPECT_EQ(static_cast<CountingScreen*>(platform->Screen())->clears, 1);
    // Asked last, so that errors from both the reading and the frame count.
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

}  // namespace

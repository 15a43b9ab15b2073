/*
 * Checks what an animator writes, what it leaves out when compared with the item it was copied
 * from, and what reading does to an animator already in use. The fixture supplies a new node and
 * animator for each test, and tests move the engine clock by hand to advance plays. Attaching an
 * animator starts its Idle animation, which is why records exist in tests that never call Play.
 * Text is either read into a new object or laid over an existing one by ReadInto, and the snapshot
 * test writes and restores the same live node.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../LogCapture.h"
#include "../NodeTesting.h"
#include "../geometry/ShapeTesting.h"
#include "animation/NodeAnimator.h"
#include "core/ByteBuffer.h"
#include "object/Clock.h"
#include "object/History.h"
#include "object/ObjectStream.h"
#include "persist/BinaryObjectStream.h"
#include "persist/ByteStreamBuffer.h"
#include "persist/ObjectTable.h"
#include "persist/XMLObjectStream.h"

namespace {

class NodeAnimatorStorage : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock outlives the test, so its time is kept here and put back in TearDown;
        // otherwise one test's ticks would carry over into the next.
        saved = EngineClock()->Time;
        node = MakeNode("Actor");
        animator = new NodeAnimator();
    }
    void TearDown() override {
        animator = nullptr;
        node = nullptr;
        EngineClock()->Time = saved;
    }
    // An animation of two Position keys 100 ms apart.
    NodeAnimation* Add(NodeAnimator* to, const char* id, const char* channels) {
        NodeAnimation* a = to->AddAnimation();
        a->id = Signal(id);
        // These channels decide which plays compete with one another. The call after it sets
        // something else: which values each key stores.
        a->SetChannelsText(String::Wrap(channels));
        a->SetChannels(2, NodeAnimation::kPosition, nullptr);
        a->keys.SetDuration(1, 100);
        a->SetPosition(1, {1.0f, 0.0f, 0.0f});
        return a;
    }
    float GetSpeed(NodeAnimator* a) {
        // Goes through the property found by name, the same route that sets the speed in the idle
        // test, so both directions of the property are covered.
        const Property handle = Property::ForObject(a).Find(String::Wrap("Speed"));
        return handle.GetReal();
    }
    // Reads an object element's contents into the existing object.
    static void ReadInto(Object* animator, const std::string& text) {
        // One byte more than the text is allocated, but the length is then set to the text alone,
        // so the spare byte does not count as content.
        Ref<ByteBuffer> buffer = ByteBuffer::Allocate(static_cast<int32_t>(text.size()) + 1, true);
        std::memcpy(buffer->Data(), text.data(), text.size());
        buffer->SetLength(static_cast<int32_t>(text.size()));
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        stream->OpenBuffer(buffer, ObjectStream::kRead);
        // The depth is not part of the fixture, so it must be lowered again after reading or later
        // tests would run as if still loading. Binding comes before Serialise so that the stream
        // knows the existing object it is filling.
        ++LoadingDepth;
        stream->BindObject(animator, false);
        animator->Serialise(stream.Get(), nullptr, nullptr);
        --LoadingDepth;
    }

    int32_t saved = 0;
    Ref<Node> node;
    Ref<NodeAnimator> animator;
};

}  // namespace

TEST_F(NodeAnimatorStorage, APlainIdlePlayIsNotWritten) {
    Add(animator.Get(), "Idle", "Legs");
    node->AddComponent(animator.Get(), true);
    // Nothing called Play: attaching alone made this record.
    ASSERT_EQ(animator->RecordCount(), 1);
    std::string text = CogText(animator.Get());
    // An Idle play at its usual speed starts again on attaching, so storing it would add nothing.
    EXPECT_EQ(text.find("<Play"), std::string::npos) << text;
    EXPECT_EQ(text.find("<Speed"), std::string::npos) << text;

    // A changed speed cannot be recovered by starting Idle again, so the play now has to be
    // written.
    Property::ForObject(animator.Get()).Find(String::Wrap("Speed")).SetReal(0.5f);
    EXPECT_EQ(GetSpeed(animator.Get()), 0.5f);
    text = CogText(animator.Get());
    EXPECT_NE(text.find("<Play length=\"1\">"), std::string::npos) << text;
    const size_t play = text.find("<Play");
    EXPECT_NE(text.find("<Speed>0.5</Speed>", play), std::string::npos) << text;
    // The clock has not moved, so the play is still at its start and no time is written. The
    // search begins at the play element to stay clear of other elements with the same name.
    EXPECT_EQ(text.find("<Time", play), std::string::npos) << text;
}

TEST_F(NodeAnimatorStorage, WithoutRecordsTheSpeedIsZero) {
    Add(animator.Get(), "Run", "Legs");
    EXPECT_EQ(animator->RecordCount(), 0);
    // With no play to ask, the property yields 0 instead of failing.
    EXPECT_EQ(GetSpeed(animator.Get()), 0.0f);
}

TEST_F(NodeAnimatorStorage, ACopyWritesOnlyTheElementsItChanged) {
    Ref<NodeAnimator> item = new NodeAnimator();
    Add(item.Get(), "Idle", "Legs");
    Add(item.Get(), "Run", "Legs");
    Add(item.Get(), "Jump", "Arms");
    Ref<NodeAnimator> copy = static_cast<NodeAnimator*>(NodeAnimator::CreateCopy(item.Get()));
    EXPECT_EQ(CogTextAgainst(copy.Get(), item.Get()).find("Animations"), std::string::npos);
    // Its own list, equal elements: still nothing.
    copy->MakeOwnList();
    EXPECT_FALSE(copy->SharesAnimations(*item));
    EXPECT_EQ(CogTextAgainst(copy.Get(), item.Get()).find("Animations"), std::string::npos);

    copy->GetAnimation(2)->translation = {0.0f, 3.0f, 0.0f};
    const std::string text = CogTextAgainst(copy.Get(), item.Get());
    // Only the changed element is written, addressed by its index; its two equal neighbours are
    // left to the item.
    EXPECT_NE(text.find("Animations[2]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Animations[0]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Animations[1]"), std::string::npos) << text;
    // The copy reads it back into its own list.
    Ref<NodeAnimator> again = static_cast<NodeAnimator*>(NodeAnimator::CreateCopy(item.Get()));
    // The text written against the item holds only contents, so it needs an enclosing element
    // before it can be read.
    ReadInto(again.Get(), "<NodeAnimator>\n" + text + "</NodeAnimator>\n");
    EXPECT_EQ(again->GetAnimation(2)->translation.y, 3.0f);
    // The item still has its old value, so reading into a sharing copy must separate the list
    // before changing an element.
    EXPECT_EQ(item->GetAnimation(2)->translation.y, 0.0f);
}

TEST_F(NodeAnimatorStorage, ACopyOfALibraryNodeReadsBackWhatItWroteWithItsPlayUnderWay) {
    Add(animator.Get(), "Idle", "Legs");
    Add(animator.Get(), "Run", "Arms");
    node->AddComponent(animator.Get(), true);
    const Ref<Node> placed = ObjectCast<Node>(node->Clone(0));
    ASSERT_TRUE(placed);
    NodeAnimator* playing = static_cast<NodeAnimator*>(placed->GetComponent(NodeAnimator::StaticClass()));
    ASSERT_TRUE(playing);
    playing->Play(Signal("Run"), 2.0f, nullptr);
    EngineClock()->Time += 20;
    // Moving the clock alone does nothing to a play; this call advances it, so the written text
    // holds a play in progress.
    playing->ModifyNode(placed.Get());
    const std::string text = CogTextAgainst(placed.Get(), node.Get());

    const Ref<Node> read = ObjectCast<Node>(node->Clone(0));
    ASSERT_TRUE(read);
    LogCapture log;
    ReadInto(read.Get(), "<Node>\n" + text + "</Node>\n");
    // Reading back the animator's own output must raise no report; the text is shown if it does.
    EXPECT_EQ(log.Reported(), std::vector<std::string>()) << text;
    NodeAnimator* back = static_cast<NodeAnimator*>(read->GetComponent(NodeAnimator::StaticClass()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->AnimationCount(), 2);
    // Idle and Run use different channels, so starting Run did not displace Idle, and Idle must
    // still play after the read.
    EXPECT_TRUE(back->IsPlaying(Signal("Idle")));
}

TEST_F(NodeAnimatorStorage, ReadingAnimationsReplacesTheListAndRestartsIdle) {
    Ref<NodeAnimator> source = new NodeAnimator();
    Add(source.Get(), "Idle", "Legs");
    Add(source.Get(), "Run", "Arms");
    const std::string text = CogText(source.Get());

    Add(animator.Get(), "Jump", "Legs");
    node->AddComponent(animator.Get(), true);
    // Jump uses the same channels as the Idle about to be read, so its play has to go before Idle
    // can stand there.
    animator->Play(Signal("Jump"), 1.0f, nullptr);
    ReadInto(animator.Get(), text);
    ASSERT_EQ(animator->AnimationCount(), 2);
    EXPECT_EQ(animator->GetAnimation(0)->id, Signal("Idle"));
    EXPECT_EQ(animator->GetAnimation(1)->id, Signal("Run"));
    EXPECT_FALSE(animator->IsPlaying(Signal("Jump")));
    // Nothing in the test starts Idle after the read; replacing the list does so, just as
    // attaching would.
    EXPECT_TRUE(animator->IsPlaying(Signal("Idle")));
}

TEST_F(NodeAnimatorStorage, AnElementPastTheEndGrowsOnlyTheCopysList) {
    Ref<NodeAnimator> item = new NodeAnimator();
    Add(item.Get(), "Idle", "Legs");
    Add(item.Get(), "Run", "Legs");
    Ref<NodeAnimator> copy = static_cast<NodeAnimator*>(NodeAnimator::CreateCopy(item.Get()));
    ReadInto(copy.Get(), "<NodeAnimator>\n\t<Animations[3].Priority>4</Animations[3].Priority>\n"
                         "</NodeAnimator>\n");
    // Reaching index 3 from a list of two needs four elements, so index 2 comes into being
    // although the text never names it.
    ASSERT_EQ(copy->AnimationCount(), 4);
    EXPECT_EQ(copy->GetAnimation(3)->priority, 4);
    EXPECT_EQ(item->AnimationCount(), 2);
    // The copy has stopped sharing: even the untouched first animation is now an object of its
    // own.
    EXPECT_NE(copy->GetAnimation(0), item->GetAnimation(0));
}

TEST_F(NodeAnimatorStorage, AnIndexFarPastTheEndIsRefused) {
    LogCapture log;
    ReadInto(animator.Get(), "<NodeAnimator>\n\t<Animations[2000].Priority>4</Animations[2000].Priority>\n"
                             "</NodeAnimator>\n");
    // Growing the list to reach this index would create 2001 animations from one short line, so
    // the element is dropped and the list stays empty.
    EXPECT_EQ(animator->AnimationCount(), 0);
    EXPECT_GE(log.Count("**ERR** NodeAnimator::GetProperty Refusing animation index 2000"), 1);
}

TEST_F(NodeAnimatorStorage, AnimatorsAndTheirPlaysRoundTrip) {
    Add(animator.Get(), "Idle", "Legs");
    Add(animator.Get(), "Run", "Arms");
    node->AddComponent(animator.Get(), true);
    animator->Play(Signal("Run"), 2.0f, nullptr);
    EngineClock()->Time += 20;
    animator->ModifyNode(node.Get());
    // At speed 2 the 20 ms of clock time become 40 ms of play time, still short of the key at 100.
    ASSERT_EQ(animator->GetTime(Signal("Run")), 40);
    const std::string text = CogText(node.Get());
    for (const std::string& form : {text, JugBytes(node.Get())}) {
        Ref<Node> back = ObjectCast<Node>((form == text ? ReadCog(form) : ReadJug(form)).Get());
        ASSERT_TRUE(back);
        NodeAnimator* read = static_cast<NodeAnimator*>(back->GetComponent(NodeAnimator::StaticClass()));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->AnimationCount(), 2);
        EXPECT_FALSE(static_cast<NodeAnimation*>(read->GetAnimation(1))
                         ->Differs(*static_cast<NodeAnimation*>(animator->GetAnimation(1))));
        EXPECT_TRUE(read->IsPlaying(Signal("Run")));
        // The play's own position is restored, 40 and not the 20 ms that the clock moved.
        EXPECT_EQ(read->GetTime(Signal("Run")), 40);
    }
}

// A plain node, and a tile placed as a copy of a library item, whose
// animator a snapshot writes against the item's.
TEST_F(NodeAnimatorStorage, ASnapshotRestoresThePlaysAndKeepsTheAnimations) {
    for (const bool placedCopy : {false, true}) {
        SCOPED_TRACE(placedCopy ? "placed copy" : "plain node");
        const Ref<Node> item = MakeNode("Tile");
        const Ref<NodeAnimator> own = new NodeAnimator();
        Add(own.Get(), "Idle", "Legs");
        Add(own.Get(), "Run", "Arms");
        item->AddComponent(own.Get(), true);
        Ref<Node> tile = item;
        if (placedCopy) {
            tile = ObjectCast<Node>(item->Clone(0));
            ASSERT_TRUE(tile);
            // The history names the item that the tile came from, which gives the writer something
            // to compare the placed copy with.
            tile->SetHistory(new History(item.Get(), String::Wrap("Tiles")));
        }
        NodeAnimator* playing = static_cast<NodeAnimator*>(tile->GetComponent(NodeAnimator::StaticClass()));
        ASSERT_TRUE(playing);
        // The plain node plays through the animator it was built with, while a clone has one of
        // its own.
        ASSERT_EQ(playing == own.Get(), !placedCopy);
        // Kept as a bare pointer to test identity after the restore: the animation must be the
        // same object, not an equal replacement.
        const Animation* run = playing->GetAnimation(1);
        playing->Play(Signal("Run"), 1.0f, nullptr);
        EngineClock()->Time += 20;
        playing->ModifyNode(tile.Get());
        ASSERT_EQ(playing->GetTime(Signal("Run")), 20);

        // Captured and restored in place, as a retry takes a hole back.
        constexpr uint32_t kCapture = ObjectStream::kSnapshot | ObjectStream::kWrite;
        constexpr uint32_t kRestore = ObjectStream::kSnapshot | ObjectStream::kRead;
        ByteStreamBuffer bytes;
        Ref<ObjectTable> table;
        {
            const Ref<BinaryObjectStream> writer = new BinaryObjectStream();
            std::ostream output(&bytes);
            writer->SetOutput(&output, kCapture);
            writer->WriteObject(tile.Get());
            // Close comes first, while the output still exists. The writer then lets go of the
            // stream, which is local to this block, and hands over its object table.
            writer->Close();
            writer->SetOutput(nullptr, 0);
            writer->GetObjectTable(table);
        }
        // Disturbs the play and moves time on, so the checks after the restore cannot pass merely
        // because nothing had changed.
        playing->Stop(Signal("Run"));
        EngineClock()->Time += 50;
        playing->ModifyNode(tile.Get());

        LogCapture log;
        const Ref<BinaryObjectStream> reader = new BinaryObjectStream();
        ASSERT_TRUE(reader->OpenBuffer(bytes.Data(), kRestore));
        // The writer's table lets the reader find the objects that were captured, so it has to be
        // in place before the first object is read.
        reader->SetObjectTable(table);
        // Reads until no object comes back; the restoring is done by the call itself, hence the
        // empty body.
        while (reader->ReadObject(Property::Empty())) {
        }
        reader->SetOutput(nullptr, 0);
        EXPECT_EQ(log.Reported(), std::vector<std::string>());
        ASSERT_EQ(playing->AnimationCount(), 2);
        EXPECT_EQ(playing->GetAnimation(1), run);
        EXPECT_TRUE(playing->IsPlaying(Signal("Run")));
        // Back at the captured 20 ms, although the clock has moved on by 50 since.
        EXPECT_EQ(playing->GetTime(Signal("Run")), 20);
    }
}

TEST_F(NodeAnimatorStorage, ATimeWithoutARecordSeeksNothing) {
    Add(animator.Get(), "Idle", "Legs");
    node->AddComponent(animator.Get(), true);
    ReadInto(animator.Get(), "<NodeAnimator>\n\t<Play length=\"1\">\n\t\t<Animation>\n\t\t\t<Id>Nowhere</Id>\n"
                             "\t\t\t<Time>50</Time>\n\t\t</Animation>\n\t</Play>\n</NodeAnimator>\n");
    // The play list that was read replaces the running one, so the Idle started by attaching is
    // gone. Nowhere names no animation, so its time creates no record either.
    EXPECT_EQ(animator->RecordCount(), 0);
}

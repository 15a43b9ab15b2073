/*
 * Checks how animations are named and looked up. Names are interned in tables that outlast a
 * single test, and a name's index serves as the id or, for channels, as the bit in a mask.
 * Properties turn ids and masks into text and back. Lookup then matches id, channels and modifiers
 * together. Two small classes over plain lists let the base classes be tested by themselves.
 */
#include <gtest/gtest.h>

#include "../LogCapture.h"
#include "animation/Animation.h"
#include "animation/Animator.h"
#include "core/FlagNames.h"
#include "geometry/AnimationCurve.h"
#include "object/Property.h"

namespace {

// An animation of given curves.
class CurveAnimation : public Animation {
public:
    int32_t CurveCount() const override { return curves.Count(); }
    AnimationCurve* GetCurve(int32_t i) override { return curves[i]; }
    // Plain pointers: the curves are not owned and must outlive their use here.
    Array<AnimationCurve*> curves;
};

// An animator over a plain list of animations.
class ListAnimator : public Animator {
public:
    int32_t AnimationCount() const override { return list.Count(); }
    Animation* GetAnimation(int32_t i) override { return list[i].Get(); }
    Array<Ref<Animation>> list;
};

String Read(Object* object, const char* name) {
    return Property::ForObject(object).Find(String::Wrap(name)).GetText();
}

void Write(Object* object, const char* name, const char* text) {
    Property::ForObject(object).Find(String::Wrap(name)).SetText(String::Wrap(text));
}

}  // namespace

TEST(Names, SignalsInternIgnoringCase) {
    EXPECT_EQ(Signal("Run").index, 3);
    EXPECT_EQ(Signal("RUN").index, 3);
    EXPECT_EQ(Signal("run").index, 3);
    EXPECT_EQ(Signal("On").index, 10);
    EXPECT_EQ(Signal("").index, 0);
    const Signal fresh("SignalsInternIgnoringCase");
    // Indices 0 to 10 are already taken. The exact number is left open, as tests run earlier may
    // have added names.
    EXPECT_GE(fresh.index, 11);
    EXPECT_EQ(Signal("signalsinternignoringcase"), fresh);
    EXPECT_EQ(fresh.Name(), String::Wrap("SignalsInternIgnoringCase"));
}

TEST(Names, TheIdNamesTheAnimation) {
    Ref<CurveAnimation> a = new CurveAnimation();
    EXPECT_EQ(a->GetName(), String());
    // The empty name, a negative index and one far past the table all read as no name.
    for (int32_t id : {0, -4, 1 << 20}) {
        a->id = Signal(id);
        EXPECT_EQ(a->GetName(), String()) << id;
    }
    Write(a.Get(), "Id", "jump");
    EXPECT_EQ(a->id.index, 4);
    EXPECT_EQ(Read(a.Get(), "Id"), String::Wrap("Jump"));
}

TEST(Names, ChannelsAndModifiersAsText) {
    Ref<CurveAnimation> a = new CurveAnimation();
    EXPECT_EQ(Read(a.Get(), "Modifiers"), String::Wrap("*"));
    Write(a.Get(), "Modifiers", "None");
    EXPECT_EQ(a->modifiers, 1);

    Write(a.Get(), "Channels", "NamesLeftArm|NamesRightArm");
    // New names take the next bits, entry 0 being the empty name.
    const Array<String>& names = Animation::ChannelNames();
    // The write has already added the name, so this finds its index. The mask has that bit and the
    // next: indices 1 and 2 would give 2 + 4 = 6.
    const int32_t left = Signal::Intern(Animation::ChannelNames(), String::Wrap("NamesLeftArm"));
    EXPECT_GE(left, 1);
    EXPECT_EQ(names[left + 1], String::Wrap("NamesRightArm"));
    EXPECT_EQ(a->channels, (1 << left) | (1 << (left + 1)));
    EXPECT_EQ(Read(a.Get(), "Channels"), String::Wrap("NamesLeftArm|NamesRightArm"));
}

TEST(Names, MasksToAndFromCommaNames) {
    const char* const table[] = {"A", "B", "C"};
    // 5 is bits 0 and 2, so A and C.
    EXPECT_EQ(MaskToNames(5, table, 3), String::Wrap("A,C"));
    EXPECT_EQ(MaskToNames(0, table, 3), String());
    // Negative as a word: nothing, however many bits are set.
    EXPECT_EQ(MaskToNames(static_cast<uint32_t>(-1), table, 3), String());
    EXPECT_EQ(MaskToNames(0x80000001u, table, 3), String());
    // Positive, but its one bit lies past the three names.
    EXPECT_EQ(MaskToNames(1u << 30, table, 3), String());
    // Commas and spaces both separate, empty pieces are skipped and case is ignored: a gives 1 and
    // c gives 4. Unknown names add nothing.
    EXPECT_EQ(NamesToMask(String::Wrap(",a  c"), 3, table), 5u);
    EXPECT_EQ(NamesToMask(String::Wrap("b,x"), 3, table), 2u);
    EXPECT_EQ(NamesToMask(String(), 3, table), 0u);
}

TEST(Names, DurationIsTheLongestCurve) {
    AnimationCurve shorter;
    shorter.Resize(2, 4);
    shorter.SetDuration(1, 30);
    AnimationCurve longer;
    longer.Resize(2, 4);
    longer.SetDuration(1, 50);
    Ref<CurveAnimation> a = new CurveAnimation();
    EXPECT_EQ(a->Duration(), 0);
    a->curves.Append(&shorter);
    a->curves.Append(&longer);
    EXPECT_EQ(a->Duration(), 50);
}

TEST(AnimatorBase, FindAnimationMatchesIdChannelsAndModifiers) {
    Ref<ListAnimator> animator = new ListAnimator();
    const Signal run("Run");
    EXPECT_EQ(animator->FindAnimation(run, 1, 0), nullptr);
    Ref<CurveAnimation> every = new CurveAnimation();
    Ref<CurveAnimation> none = new CurveAnimation();
    every->id = none->id = run;
    every->channels = none->channels = 3;
    none->modifiers = 0;
    animator->list.Append(every.Get());
    animator->list.Append(none.Get());
    // The default modifiers do not match a request for 0, so the first in the list is passed over;
    // a request for 4 takes it.
    EXPECT_EQ(animator->FindAnimation(run, 3, 0), none.Get());
    EXPECT_EQ(animator->FindAnimation(run, 3, 4), every.Get());
    EXPECT_EQ(animator->FindAnimationFor(*every), every.Get());
    // Channels must be equal: against 3, neither the part 1 nor the wider 7 matches.
    EXPECT_EQ(animator->FindAnimation(run, 1, 0), nullptr);
    EXPECT_EQ(animator->FindAnimation(run, 7, 0), nullptr);
    EXPECT_EQ(animator->FindAnimation(Signal("Idle"), 3, 0), nullptr);
}

TEST(AnimatorBase, TheDefaultTimeIsLogged) {
    Ref<ListAnimator> animator = new ListAnimator();
    LogCapture log;
    // The list animator leaves GetTime to the base class, which answers 0 and logs an error.
    EXPECT_EQ(animator->GetTime(Signal("Run")), 0);
    EXPECT_EQ(log.Count("**ERR** Animator::Time not implemented"), 1);
}

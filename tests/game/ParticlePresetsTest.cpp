#include "game/ParticlePresets.h"

#include <cstdio>
#include <string>
#include <vector>

#include "GameTesting.h"
#include "LogCapture.h"
#include "object/Clock.h"
#include "particles/ParticleOperators.h"
#include "persist/ResourceManager.h"
#include "scene/ListContainer.h"
#include "scene/Renderer.h"

namespace {

// An "Effects" library of particle types whose records lose 1 of energy a
// second; "Juice" only when asked.
std::string EffectsLibrary(bool withJuice) {
    const char* const type =
        "\t\t<Particle id=\"%d\">\n\t\t\t<Name>%s</Name>\n\t\t\t<Channels>Position,Energy</Channels>\n"
        "\t\t\t<Components length=\"1\">\n\t\t\t\t<ParticleDecay id=\"%d\">\n\t\t\t\t\t<Rate>1</Rate>\n"
        "\t\t\t\t</ParticleDecay>\n\t\t\t</Components>\n\t\t</Particle>\n";
    char sparkle[512];
    char juice[512];
    snprintf(sparkle, sizeof(sparkle), type, 1, "Sparkle", 2);
    snprintf(juice, sizeof(juice), type, 3, "Juice", 4);
    return std::string("<Library id=\"0\">\n\t<Contents length=\"") + (withJuice ? "2" : "1") + "\">\n" + sparkle +
           (withJuice ? juice : "") + "\t</Contents>\n</Library>\n";
}

class PresetTest : public GameTest {
protected:
    void LoadEffects(bool withJuice = true) {
        WriteObjects("Effects.cog", EffectsLibrary(withJuice));
        LoadRootAndUser();
    }
    static Object* Shared(const char* name) {
        return ResourceManager::CreateNode(String::Wrap(name), ResourceManager::kShared, true, false).Get();
    }
};

// A drawing pass that draws nothing.
class NoPass : public Renderer {};

}  // namespace

TEST_F(PresetTest, SparklersKeepWhenEmptyAndShareTheLibrarysType) {
    LoadEffects();
    Ref<Sparkler> first = new Sparkler();
    Ref<Sparkler> second = new Sparkler();
    EXPECT_EQ(first->flags & 0x100000u, 0x100000u);
    ASSERT_TRUE(first->Type());
    EXPECT_EQ(first->Type(), second->Type());
    EXPECT_EQ(first->Type(), Shared("Effects#Sparkle"));
    // To the registry and to data it is a particle system.
    EXPECT_EQ(first->GetClass(), ParticleSystem::StaticClass());
    EXPECT_EQ(first->Count(), 0);
}

TEST_F(PresetTest, TheJuicersOwnEmitterIsSetUpForTheJuice) {
    LoadEffects();
    Ref<Juicer> juicer = new Juicer();
    EXPECT_EQ(juicer->flags & 0x100000u, 0x100000u);
    ASSERT_TRUE(juicer->Type());
    EXPECT_EQ(juicer->Type(), Shared("Effects#Juice"));
    EXPECT_EQ(juicer->GetClass(), ParticleSystem::StaticClass());

    const DiscEmitter& emitter = juicer->OwnEmitter();
    EXPECT_EQ(emitter.GetParticle(), juicer->Type());
    EXPECT_EQ(emitter.GetRefCount(), 1);
    EXPECT_EQ(emitter.rate.x, 0.25f);
    EXPECT_EQ(emitter.rate.y, 3.0f);
    EXPECT_EQ(emitter.energy.x, 1.0f);
    EXPECT_EQ(emitter.energy.y, 1.0f);
    EXPECT_EQ(emitter.duration, -1.0f);
    EXPECT_EQ(emitter.velocity.x, 10.5f);
    EXPECT_EQ(emitter.velocity.y, 12.0f);
    // The rest as a new disc emitter has them.
    const DiscEmitter plain;
    EXPECT_EQ(emitter.radii.x, plain.radii.x);
    EXPECT_EQ(emitter.radii.y, plain.radii.y);
    EXPECT_EQ(emitter.focus.y, plain.focus.y);
    EXPECT_EQ(emitter.twist.y, plain.twist.y);

    // A counted handle to the member let go again does not free it.
    { const Ref<Emitter> held = &juicer->OwnEmitter(); }
    EXPECT_EQ(juicer->OwnEmitter().GetRefCount(), 1);
}

TEST_F(PresetTest, PresetsStayInTheirParentAfterTheirLastParticleDies) {
    LoadEffects();
    Ref<ListContainer> hole = new ListContainer();
    Ref<ParticleSystem> sparkler = new Sparkler();
    Ref<ParticleSystem> juicer = new Juicer();
    Ref<ParticleSystem> plain = new ParticleSystem();
    plain->SetParticle(sparkler->Type());
    for (ParticleSystem* system : {sparkler.Get(), juicer.Get(), plain.Get()}) {
        hole->AddKid(system, ParentMode::kKeepLocal, nullptr, true);
        float* record = reinterpret_cast<float*>(system->Allocate(1));
        ASSERT_TRUE(record);
        record[3] = 0.05f;  // the energy, after the position
    }
    // A tenth of a second later every record has run out of energy.
    SetTime(EngineClock()->Time + 100);
    SetStep(0.1f);
    NoPass pass;
    hole->Draw(pass, IdentityMatrix);
    EXPECT_EQ(sparkler->Count(), 0);
    EXPECT_EQ(juicer->Count(), 0);
    EXPECT_EQ(sparkler->GetParent(), hole.Get());
    EXPECT_EQ(juicer->GetParent(), hole.Get());
    EXPECT_EQ(plain->GetParent(), nullptr);
}

TEST_F(PresetTest, AMissingEffectGivesAnEmptySystemAndLogsNothing) {
    LoadEffects(false);
    // What any particle system logs when it is made, and no more.
    LogCapture plainLog;
    const Ref<ParticleSystem> plain = new ParticleSystem();
    const std::vector<std::string> made = plainLog.Reported();
    LogCapture log;
    Ref<Juicer> juicer = new Juicer();
    EXPECT_EQ(juicer->Type(), nullptr);
    EXPECT_EQ(juicer->OwnEmitter().GetParticle(), nullptr);
    EXPECT_EQ(juicer->flags & 0x100000u, 0x100000u);
    EXPECT_EQ(juicer->OwnEmitter().rate.y, 3.0f);
    EXPECT_EQ(log.Reported(), made);
    // Drawn empty and without a type, it stays where it is put.
    Ref<ListContainer> hole = new ListContainer();
    hole->AddKid(juicer, ParentMode::kKeepLocal, nullptr, true);
    NoPass pass;
    hole->Draw(pass, IdentityMatrix);
    EXPECT_EQ(juicer->GetParent(), hole.Get());
}

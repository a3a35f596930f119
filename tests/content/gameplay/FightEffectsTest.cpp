// The fight's effects and sounds in the real game scene, headless: each appears on the
// event that causes it (a shot of either side, a hull hit, a bullet meeting the sea, a
// unit's death by hull damage and by a shot gunman, the gunner hit in cover and killed),
// and none of them piles up over several levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "content/enemies/Enemies.h"
#include "content/gameplay/Effects.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Resources.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Effects.h"
#include "engine/render/Screen.h"
#include "engine/ui/Graphic.h"
#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/AutoPlayer.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/LevelDriver.h"
#include "game/gameplay/PlayerController.h"
#include "tests/content/GameSceneFixture.h"

namespace {

using content::gameplay::EffectLooks;
using content::gameplay::FightEffects;
using engine::GameObject;
using engine::Vector3;

// Fires real bullet templates and plays whole levels in the game scene, then reads back what the
// fight left in the effect system, the audio history and the object list. Most tests follow one
// path: take a baseline count, fire, run until the bullet is gone, then compare particles, clips
// and component state. Particles are told apart by the material they are drawn with, sounds by
// clip name and objects by name. Every count covers the whole scene, so a baseline must be taken
// just before the event it measures. The last test turns this round and expects the counts to fall
// back between levels.
class FightEffectsTest : public GameSceneTest {
 protected:
  void SetUp() override {
    Boot(7);
    OpenGameScene();
    fx = FightEffects::Find();
    // A fatal failure here keeps the test body from running, so the tests can use fx without
    // checking it.
    ASSERT_NE(fx, nullptr);
  }
  engine::EffectSystem& Effects() { return engine::EffectSystem::Get(); }
  int Particles(const engine::EffectMaterialPtr& m) { return Effects().CountParticles(m.get()); }
  // How many times a clip of this name started since the test began.
  int Played(std::string_view clip) {
    // Counts starts in the device's history, not sounds still playing, so a clip that has already
    // ended still counts.
    const auto& h = engine::AudioSystem::Get().nullDevice()->History();
    return int(std::count_if(h.begin(), h.end(), [&](const auto& p) { return p.clipName == clip; }));
  }
  int Named(std::string_view name) {
    int n = 0;
    // Objects already marked for destruction can still be in the list, so they are left out.
    for (const auto& o : harness->engine().Objects())
      if (o->IsAlive() && !o->IsDestroying() && o->name() == name) ++n;
    return n;
  }
  // Fires a copy of a bullet template from `from` towards `to` at `speed`.
  GameObject* Fire(std::string_view path, Vector3 from, Vector3 to, float speed) {
    const engine::Template* t = engine::Resources::LoadTemplate(path);
    if (!t) return nullptr;
    // The two points must differ: normalizing a zero vector gives no usable direction.
    GameObject* b = engine::Instantiate(*t, from, engine::QuaternionLookRotation(glm::normalize(to - from)));
    b->GetComponent<engine::Rigidbody>()->SetVelocity(glm::normalize(to - from) * speed);
    // Limits a miss to 3 s. The caller gets a raw pointer, so a test that waits for the bullet's
    // end holds it in a Ref, which turns false once the object is gone.
    engine::Destroy(b, 3.0f);
    return b;
  }
  // An enemy unit alongside the player's boat, in its lane (not counted by the spawner).
  GameObject* Unit(Vector3 at) {
    const engine::Template* t = engine::Resources::LoadTemplate(content::enemies::kEnemyUnitPath);
    return t ? engine::Instantiate(*t, at, engine::QuaternionIdentity()) : nullptr;
  }
  FightEffects* fx = nullptr;
};

TEST_F(FightEffectsTest, EveryShotOfEitherSideFlashesAtTheMuzzleAndTrailsATracer) {
  const std::string_view bullets[] = {"Gameplay/Player Bullet", content::enemies::kEnemyBulletPath};
  for (std::string_view path : bullets) {
    SCOPED_TRACE(path);
    RunFor(1);  // earlier flashes are gone
    int glowBefore = Particles(EffectLooks::Get().glow);
    int trailsBefore = Effects().liveTrails();
    GameObject* b = Fire(path, {25, 6, 40}, {25, 20, 80}, 90);  // up into the sky, hitting nothing
    ASSERT_NE(b, nullptr);
    harness->Step();
    EXPECT_GT(Particles(EffectLooks::Get().glow), glowBefore) << "muzzle flash";
    EXPECT_EQ(Effects().liveTrails(), trailsBefore + 1) << "tracer";
    // The age limit keeps the position check to particles born with this shot; older ones may lie
    // anywhere.
    for (const engine::Particle& p : Effects().particles())
      if (p.age < 0.02f) {
        EXPECT_LT(glm::length(p.position - Vector3(25, 6, 40)), 1.0f) << "the flash is at the muzzle";
      }
  }
}

TEST_F(FightEffectsTest, ABulletMeetingTheSeaSplashesAndIsSpent) {
  // The path drops 6 m while z grows by 6, so it crosses y = 0 halfway, at z = 43. That is about
  // 4.2 m of flight, or 0.07 s at 60 m/s.
  GameObject* b = Fire("Gameplay/Player Bullet", {25, 3, 40}, {25, -3, 46}, 60);
  engine::Ref<GameObject> bullet = b;
  ASSERT_TRUE(RunUntil(1, [&] { return !bullet; })) << "spent at the water, well before its 3 s";
  EXPECT_EQ(Played("Bullet Splash"), 1);
  EXPECT_GT(Particles(EffectLooks::Get().spray), 0);
  // The splash stands where the path crossed the surface (about y = 0, 3 m along).
  float lowest = 1e9f, nearest = 1e9f;
  // With no particles at all, lowest would stay at 1e9 and pass, but nearest would stay there too
  // and fail.
  for (const engine::Particle& p : Effects().particles()) {
    lowest = std::min(lowest, p.position.y);
    nearest = std::min(nearest, std::fabs(p.position.z - 43));
  }
  EXPECT_GT(lowest, -0.6f);
  EXPECT_LT(nearest, 1.0f);
}

TEST_F(FightEffectsTest, HullHitsSparkMarkAndKnockAndTheFourthBlowsTheBoatUpBurning) {
  GameObject* unit = Unit({33, 0.3f, 30});
  ASSERT_NE(unit, nullptr);
  harness->Step();
  auto* boat = unit->GetComponent<AI_BoatController>();
  auto* wreck = unit->GetComponent<content::gameplay::WreckEffects>();
  ASSERT_NE(wreck, nullptr);
  boat->move = false;
  for (int hit = 1; hit <= 4; ++hit) {
    SCOPED_TRACE(hit);
    int glow = Particles(EffectLooks::Get().glow);
    // Read again for each shot, so the aim follows the hull wherever it is now. The bullet starts
    // about 4 m away and needs some 0.05 s at 80 m/s, well inside the 0.5 s limit.
    Vector3 hull = unit->transform()->position() + Vector3(0, -0.1f, 0);
    engine::Ref<GameObject> b = Fire("Gameplay/Player Bullet", hull + Vector3(-4, 0.5f, 0), hull, 80);
    ASSERT_TRUE(RunUntil(0.5, [&] { return !b; }));
    EXPECT_EQ(Played("Hull Hit"), hit);
    EXPECT_GT(Particles(EffectLooks::Get().glow), glow) << "sparks";
    EXPECT_EQ(fx->marksMade, hit);
    // Health goes 75, 50, 25, 0, so only the fourth hit may leave the wreck burning.
    EXPECT_EQ(boat->boatHealth, 100 - 25 * hit);
    harness->Step(2);
    EXPECT_EQ(wreck->burning(), hit == 4);
  }
  int marks = 0;
  // Each match adds 1. Looking only at the unit's children proves the marks are attached to it,
  // which the marksMade counter cannot show.
  for (engine::Transform* c : unit->transform()->children()) marks += c->gameObject()->name() == "Hull Mark";
  EXPECT_EQ(marks, 4) << "the marks ride on the hull";
  EXPECT_EQ(Played("Boat Destroyed"), 1);
  // Smoke and fire rise over the wreck while it floats; all of it goes with the boat.
  RunFor(1.5);
  EXPECT_GT(Particles(EffectLooks::Get().smoke), 5);
  // The raw pointer must not be used once the boat is removed, so a Ref is taken while it still
  // exists.
  engine::Ref<GameObject> wrecked = unit;
  RunFor(9);
  EXPECT_FALSE(wrecked) << "sunk and removed";
  EXPECT_EQ(Named("Hull Mark"), 0);
  EXPECT_EQ(Named("Wreck Smoke"), 0);
  EXPECT_EQ(Particles(EffectLooks::Get().smoke), 0);
}

TEST_F(FightEffectsTest, AShotGunmanAlsoWrecksHisBoatWithSmokeAndTheCrash) {
  GameObject* unit = Unit({33, 0.3f, 30});
  harness->Step();
  unit->GetComponent<AI_BoatController>()->move = false;
  engine::Transform* chest = unit->transform()->Find("Gunman");
  ASSERT_NE(chest, nullptr);
  Vector3 aim = chest->position() + Vector3(0, 1.2f, 0);
  engine::Ref<GameObject> b = Fire("Gameplay/Player Bullet", aim + Vector3(-4, 0, 0), aim, 80);
  ASSERT_TRUE(RunUntil(0.5, [&] { return !b; }));
  harness->Step(2);
  EXPECT_FALSE(unit->GetComponent<AI_BoatController>()->enabled()) << "the unit died by its gunman";
  // Full health and no hull mark show that the gunman's death, not hull damage, ended the unit.
  EXPECT_EQ(unit->GetComponent<AI_BoatController>()->boatHealth, 100);
  EXPECT_TRUE(unit->GetComponent<content::gameplay::WreckEffects>()->burning());
  EXPECT_EQ(Played("Boat Destroyed"), 1);
  EXPECT_EQ(Played("Hull Hit"), 1) << "the quieter knock of a hit on the gunman";
  EXPECT_EQ(fx->marksMade, 0);
  RunFor(1.5);
  EXPECT_GT(Particles(EffectLooks::Get().smoke), 5);
}

TEST_F(FightEffectsTest, TheGunnerHitInCoverFlashesFaintlyAndKilledFlashesRedAndShakes) {
  PlayerController* gunner = LevelDriver::Gunner();
  ASSERT_NE(gunner, nullptr);
  auto* flash = fx->hitFlash->GetComponent<content::gameplay::HitFlash>();
  auto* shake = fx->shakeCamera->GetComponent<content::gameplay::CameraShake>();
  RunFor(4);  // in cover
  // The cover case depends on this: if the gunner could die now, the shot below would test the
  // wrong outcome.
  ASSERT_FALSE(gunner->canDie);
  Vector3 head = gunner->transform()->position() + Vector3(0, 1.1f, 0);
  engine::Ref<GameObject> b = Fire(content::enemies::kEnemyBulletPath, head + Vector3(3, 0, 3), head, 60);
  ASSERT_TRUE(RunUntil(0.5, [&] { return !b; }));
  EXPECT_TRUE(gunner->enabled()) << "in cover the bullet does nothing";
  EXPECT_GT(flash->strength(), 0.1f);
  // The upper bound keeps the faint flash apart from the killing one, which must exceed 0.6 below.
  EXPECT_LT(flash->strength(), 0.5f);
  EXPECT_EQ(Played("Ricochet"), 1);
  RunFor(1.5);
  EXPECT_EQ(flash->strength(), 0) << "faded";
  EXPECT_FALSE(fx->hitFlash->enabled()) << "nothing drawn when faded";
  EXPECT_EQ(shake->offset(), Vector3(0, 0, 0));

  // Exposed: fire held at the sky until a gunman's shot kills the gunner.
  LevelDriver::SetAssist(false);
  // With the assist off and the crosshair near the top of the screen, his shots hit no gunman,
  // while holding fire keeps bringing him back to the pose in which he can die.
  LevelDriver::ParkCrosshair({engine::Screen::width() * 0.5f, engine::Screen::height() * 0.97f});
  LevelDriver::HoldFire(true);
  ASSERT_TRUE(RunUntil(240, [] { return LevelDriver::Result() == LevelResult::Lost; }));
  // Only one step, because flash and shake fade quickly and must be read while fresh.
  harness->Step();
  EXPECT_GT(flash->strength(), 0.6f);
  EXPECT_GT(glm::length(shake->offset()), 0.0f);
  RunFor(1);
  EXPECT_EQ(shake->offset(), Vector3(0, 0, 0)) << "the shake is short and leaves the camera where it was";
}

TEST_F(FightEffectsTest, LevelsOfFightingLeaveNoEffectsSoundsOrObjectsBehind) {
  auto* player = GameObject::Create("Automatic Player")->AddComponent<AutoPlayer>();
  player->playOn = false;
  struct Sample {
    int voices, particles, trails, marks, emitters, bullets;
  };
  std::vector<Sample> samples;
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(LevelDriver::StartLevel(level));
    // A loss is accepted as well as a win, since either ends the fighting; one win in the three
    // levels is required further down.
    ASSERT_TRUE(RunUntil(200, [] { return LevelDriver::Result() != LevelResult::Playing; }));
    RunFor(8);  // wrecks sink and go, smoke clears, bullets expire
    // Sampled after each level, so something left behind by a single level shows up in its own
    // sample.
    samples.push_back({int(engine::AudioSystem::Get().nullDevice()->Voices().size()), Effects().liveParticles(),
                       Effects().liveTrails(), Named("Hull Mark"), Named("Wreck Smoke") + Named("Wreck Fire"),
                       Named("Player Bullet") + Named("Enemy Bullet")});
  }
  EXPECT_GE(player->wins, 1);
  EXPECT_GT(Played("Rifle Shot"), 0);
  for (const Sample& s : samples) {
    // Compared with the first level to catch growth; the check for 2 after the loop then fixes the
    // value for all three.
    EXPECT_EQ(s.voices, samples[0].voices) << "only the loops play between levels";
    EXPECT_EQ(s.particles, 0);
    EXPECT_EQ(s.trails, 0);
    EXPECT_EQ(s.marks, 0);
    EXPECT_EQ(s.emitters, 0);
    EXPECT_EQ(s.bullets, 0);
  }
  EXPECT_EQ(samples[0].voices, 2) << "the sea and the engine's hum";
  // A full pool would drop new particles, and the counts above would then say less about the
  // effects.
  EXPECT_EQ(Effects().droppedParticles(), 0) << "the pool was never full";
}

}  // namespace

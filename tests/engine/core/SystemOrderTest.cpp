// Systems run each hook in the order of their slots, whatever order they were added in,
// and go in the reverse order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/headless/Harness.h"

using namespace engine;

namespace {

using Calls = std::vector<std::string>;
Calls* g_calls = nullptr;  // the running test's record

// Writes "<name>.<hook>" for every hook it gets, and "<name>.gone" when destroyed.
class Noting : public EngineSystem {
 public:
  explicit Noting(std::string name) : name_(std::move(name)) {}
  ~Noting() override { Note("gone"); }
  void BeginFrame() override { Note("BeginFrame"); }
  void PhysicsStep(float) override { Note("PhysicsStep"); }
  void Animate(float) override { Note("Animate"); }
  void Render() override { Note("Render"); }
  void EndFrame() override { Note("EndFrame"); }

 private:
  void Note(const char* hook) {
    if (g_calls) g_calls->push_back(name_ + "." + hook);
  }
  std::string name_;
};

template <SystemSlot S>
struct InSlot final : Noting {
  static constexpr SystemSlot kSlot = S;
  InSlot() : Noting(std::string(SystemSlotName(S))) {}
};
struct GameA final : Noting {
  GameA() : Noting("GameA") {}
};
struct GameB final : Noting {
  GameB() : Noting("GameB") {}
};

// Creates the input system from inside its own Render.
struct CreatesInput final : Noting {
  static constexpr SystemSlot kSlot = SystemSlot::Render;
  CreatesInput() : Noting("Render") {}
  void Render() override {
    Noting::Render();
    Engine::Current().GetOrAddSystem<InSlot<SystemSlot::Input>>();
  }
};
// Claims a slot another type may hold.
struct OtherRender final : EngineSystem {
  static constexpr SystemSlot kSlot = SystemSlot::Render;
};

// Only the calls of one hook (or the teardown), in order.
Calls Of(const Calls& calls, const std::string& hook) {
  Calls out;
  for (const std::string& c : calls)
    if (c.ends_with("." + hook)) out.push_back(c.substr(0, c.size() - hook.size() - 1));
  return out;
}

}  // namespace

TEST(SystemOrder, HooksRunInSlotOrderAndTeardownReversesIt) {
  Calls calls;
  g_calls = &calls;
  {
    Harness h(EngineDef{.realStepSeconds = 0.02});  // one physics step per frame
    // Added in an order unlike the slots', custom ones in between.
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Window>>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Ui>>());
    h.engine().AddSystem(std::make_unique<GameB>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Render>>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Audio>>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Physics>>());
    h.engine().AddSystem(std::make_unique<GameA>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Video>>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Animation>>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Tween>>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Effects>>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Web>>());
    h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Input>>());
    h.Step();
    const Calls inSlotOrder{"Input", "Web",    "Physics", "Animation", "Tween", "Effects", "Video",
                            "Audio", "Render", "Ui",      "GameB",     "GameA", "Window"};
    for (const char* hook : {"BeginFrame", "PhysicsStep", "Animate", "Render", "EndFrame"})
      EXPECT_EQ(Of(calls, hook), inSlotOrder) << hook;
    EXPECT_TRUE(Of(calls, "gone").empty());
    calls.clear();
  }
  const Calls reversed{"Window", "GameA",   "GameB", "Ui",        "Render",  "Audio", "Video",
                       "Effects", "Tween", "Animation", "Physics", "Web", "Input"};
  EXPECT_EQ(Of(calls, "gone"), reversed);
  g_calls = nullptr;
}

TEST(SystemOrder, SystemAddedDuringTheWalkTakesItsSlotFromTheNextHook) {
  // The input system is created by the render system's first frame; from the next
  // frame on it runs first, as its slot says.
  Calls calls;
  g_calls = &calls;
  {
    Harness h;
    h.engine().AddSystem(std::make_unique<CreatesInput>());
    h.Step();
    EXPECT_NE(h.engine().GetSystem<InSlot<SystemSlot::Input>>(), nullptr) << "found at once";
    EXPECT_EQ(Of(calls, "Render"), (Calls{"Render"})) << "not run in the walk it was added in";
    calls.clear();
    h.Step();
    EXPECT_EQ(Of(calls, "BeginFrame"), (Calls{"Input", "Render"}));
    EXPECT_EQ(Of(calls, "EndFrame"), (Calls{"Input", "Render"}));
    calls.clear();
  }
  g_calls = nullptr;
}

TEST(SystemOrder, ASecondSystemForATakenSlotIsRefused) {
  Harness h;
  auto* first = h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Render>>());
  auto* second = h.engine().AddSystem(std::make_unique<InSlot<SystemSlot::Render>>());
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(h.log().Contains(LogLevel::Error, "the Render slot already holds a system"));
  EXPECT_EQ(h.engine().GetSystem<InSlot<SystemSlot::Render>>(), first);
  // Another type that claims the slot is not mistaken for the one there.
  EXPECT_EQ(h.engine().GetSystem<InSlot<SystemSlot::Ui>>(), nullptr);
  EXPECT_EQ(h.engine().GetSystem<OtherRender>(), nullptr);
}

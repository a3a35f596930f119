#pragma once
// VideoSystem: the engine system that drives every enabled VideoPlayer once a frame, in
// the Video slot of the Animate step (after the frame's game code, before drawing). For
// each player it opens what Prepare asked for, advances a playing video by the frame's
// game time (real time for players with useUnscaledTime), decodes up to that time and
// writes the frame due into the player's target texture; then it raises the events of
// the pass (prepared, end reached, error) in the players' order. Headless runs do the
// same on the virtual clock. Main thread only.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace engine {

class VideoPlayer;

class VideoSystem final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Video;
  // The current engine's video system, added on first use.
  static VideoSystem& Get() { return CurrentSystem<VideoSystem>(); }
  static VideoSystem* Find() { return FindCurrentSystem<VideoSystem>(); }

  void Animate(float gameDelta) override;
  // Enabled players on active objects.
  int playerCount() const { return int(players_.size()); }

 private:
  friend class VideoPlayer;
  void Attach(VideoPlayer* player);
  void Detach(VideoPlayer* player);
  void Drive(VideoPlayer& player, float gameDelta);

  enum class Raise { Prepared, LoopPoint, Error };
  struct Raised {
    Ref<VideoPlayer> player;
    Raise what;
    std::string message;
  };
  std::vector<VideoPlayer*> players_;  // attached while enabled; each detaches itself
  std::vector<Raised> raised_;         // the events of the current pass (kept for its capacity)
};

}  // namespace engine

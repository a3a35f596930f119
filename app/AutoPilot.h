#pragma once
// The automatic player of `boatgame --autoplay` through the whole game: it waits out the
// splash, presses Play on the main menu, lets the level's automatic player
// (game/gameplay/AutoPlayer) play each level, presses Next after a win and Retry after a
// loss, and after every `visitEvery` won levels goes back to the main menu instead,
// opens the player selection, buys the cheapest locked character its coins pay for,
// chooses it and returns. Every press is a click on a scene object by name through the
// UI, as a player's would be, made only once no fade is under way and the screen has
// been up for `pause` real seconds; a native-kit dialog on screen is answered with its
// last button first, and a full-screen test ad is closed by its `CloseButton`. It lives
// across scene loads and holds no game logic: what each press does is the game's. Besides
// its presses it logs what a player would notice and the game does not log: "Autoplay:
// level N started" when a level's countdown ends, the coins when it moves on from a
// result, and a network ad taking the screen and leaving it.
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "game/gameplay/AutoPlayer.h"
#include "sdks/adnetwork/AdNetwork.h"

namespace boatgame {

class AutoPilot : public engine::Component {
 public:
  enum class Screen { Other, MainMenu, PlayerSelection, GamePlay };

  int visitEvery = 2;   // won levels between visits to the player selection; 0: never
  float pause = 0.5f;   // real seconds a screen is up (and between presses) before a press
  int pressesPerVisit = 30;  // a visit that takes more presses gives up and goes back
  std::function<void(const LevelReport&)> onResult;  // each level result, before moving on

  // An object carrying a pilot, kept across scene loads.
  static AutoPilot* Start(std::function<void(const LevelReport&)> onResult);

  // The menu scene's panel on screen (Other: no menu scene, or none of its panels shown).
  static Screen Current();
  // No fade is pending or running.
  static bool Settled();
  // A full-screen test ad of the ad network is up (closed by its `CloseButton`).
  static bool AdOnScreen();

 protected:
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void LevelStarted();
  void WatchNetworkAd();
  void EnsureLevelPlayer();
  void MoveOn(const LevelReport& report);
  void Shop();
  void Press(const std::string& name);

  Screen screen_ = Screen::Other;
  double readyAt_ = 0;  // unscaled time from which the next press may happen
  int winsSinceVisit_ = 0;
  bool visitDue_ = false;
  // The visit to the player selection under way.
  int target_ = -1;  // the character being bought; -1: none (yet)
  bool chose_ = false;
  int presses_ = 0;
  engine::Ref<AutoPlayer> player_;
  bool watchingStarts_ = false;  // subscribed to the game manager's countdown end
  adnetwork::ShownAd networkAd_ = adnetwork::ShownAd::None;
};

}  // namespace boatgame

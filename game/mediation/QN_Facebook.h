#pragma once
// The wrapper's start of the social-network SDK: when added to the wrapper's object it
// starts the SDK (or, already started, reports an app activation), activates the app once
// the start completes, and follows the SDK's overlay with the time scale (0.0001 while it
// hides the game, 1 when the game shows again).
#include "engine/core/GameObject.h"

class QN_Facebook final : public engine::Component {
 public:
  static constexpr float kHiddenTimeScale = 0.0001f;

  // The SDK's two callbacks.
  static void InitCallback();
  static void OnHideUnity(bool isGameShown);

 protected:
  void OnCreate() override;
};

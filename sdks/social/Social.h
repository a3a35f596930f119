#pragma once
// The social network: its start (with the app's id), app activations, and its own
// overlay over the game. This is the local stand-in of the phone build's social SDK,
// with the same calls.
//
// Supports: the SDK's settings (app labels and app ids by index, the Android keystore
// path), is-initialised, initialisation with a completion callback and a visibility
// callback (false while the SDK's overlay hides the game, true when the game is shown
// again), app activation, and the SDK's overlay drawn as a modal card with a close
// button (`SocialCloseButton`). Initialisation succeeds when the first app id is set
// and not empty; the completion callback runs in either case. Every call is recorded
// in order (Social::Calls) and appended to "social.jsonl" in the data folder.
// Does not support: login, sharing, friends, app events other than activation.
//
// Callbacks run on the main thread in a later frame, never inside the call; the SDK
// keeps them until then (a caller that may go first captures an engine::Ref to itself).
#include <functional>
#include <string>
#include <vector>

#include "sdks/common/CallRecord.h"

namespace social {

class Social {
 public:
  // [SECTION] Settings of the SDK (set before Init)
  static void SetAppLabel(int index, std::string label);
  static void SetAppId(int index, std::string appId);
  static void SetAndroidKeystorePath(std::string path);

  static bool IsInitialized();
  // Starts the SDK; onInitComplete runs in the next frame (check IsInitialized there).
  // onHideUnity is kept for the overlay: false when it covers the game, true after.
  // A later Init replaces the callbacks.
  static void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideUnity);
  // Reports that the app came to the foreground; refused (with a warning) before the start.
  static void ActivateApp();

  // [SECTION] The stand-in's own surface (tests and tools)
  // Puts the SDK's overlay over the game (as its own pages would), refused before the
  // start. The visibility callback gets false when it appears and true when it closes.
  static void OpenOverlay(std::string title);
  static bool IsOverlayShown();
  static std::vector<std::string> AppLabels();
  static std::vector<std::string> AppIds();
  static std::string AndroidKeystorePath();
  // App activations the SDK accepted.
  static int Activations();
  // Every call the game made, in order.
  static const sdks::CallRecord& Calls();
  // Back to the state of a fresh process (tests): callbacks not yet run are dropped.
  static void Reset();
};

}  // namespace social

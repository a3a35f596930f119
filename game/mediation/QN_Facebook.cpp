/*
 * Starts the social SDK, or reports the activation at once when it is already running; after a
 * fresh start InitCallback reports it.
 */
#include "game/mediation/QN_Facebook.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "sdks/social/Social.h"

using social::Social;

void QN_Facebook::OnCreate() {
  if (Social::IsInitialized()) {
    Social::ActivateApp();
    return;
  }
  // Neither callback needs this component: they may run after it has gone.
  Social::Init(&QN_Facebook::InitCallback, &QN_Facebook::OnHideUnity);
}

void QN_Facebook::InitCallback() {
  if (Social::IsInitialized())
    Social::ActivateApp();
  else
    engine::Log::Warning("Failed to Initialize the Facebook SDK");
}

// Showing the game sets the scale to 1, whatever it was before.
void QN_Facebook::OnHideUnity(bool isGameShown) { engine::Time::timeScale = isGameShown ? 1.0f : kHiddenTimeScale; }

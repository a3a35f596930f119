/*
 * Stores a getter for the live sound controller and calls it on each request, so no pointer goes
 * stale.
 */
#include "game/core/LMR_SoundPlayer.h"

#include <utility>

void LMR_SoundPlayer::Register(std::function<LMR_SoundPlayer*()> instance) { instance_ = std::move(instance); }

void LMR_SoundPlayer::Unregister() { instance_ = nullptr; }

LMR_SoundPlayer* LMR_SoundPlayer::Instance() { return instance_ ? instance_() : nullptr; }

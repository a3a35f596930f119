#pragma once
// What the framework needs of the sound controller (`LMR_SFXController`, game/screens):
// the game manager answers IsSFXControllerAvailable() from it, the splash screen applies
// the stored volumes through it, and the level flow switches and pauses the music and
// plays its effects through it. The framework sits
// below the screens and never includes them: the controller implements this interface
// and registers, when it becomes the live instance, how to reach that instance. With
// nothing registered, or once the controller is destroyed, there is no sound controller
// and every sound request is skipped.
#include <functional>

#include "game/core/Enums.h"

class LMR_SoundPlayer {
 public:
  virtual ~LMR_SoundPlayer() = default;

  virtual void LoadDefaultVolumes() = 0;  // the progress record's volumes to the mixer
  virtual void PlayMusicLoop(SoundType audioType) = 0;
  virtual void CrossFadeMusicLoop(SoundType audioType) = 0;
  virtual void PauseMusicLoop() = 0;
  virtual void ResumMusicLoop() = 0;
  virtual void PlaySingleSFX(SoundType audioType) = 0;

  // [SECTION] Registration by the screens layer
  // `instance` gives the live controller, or null; it is read at each call, never kept.
  static void Register(std::function<LMR_SoundPlayer*()> instance);
  static void Unregister();  // as a new process is before its first controller (tests)
  // The live controller; null while none is registered or none lives.
  static LMR_SoundPlayer* Instance();

 private:
  static inline std::function<LMR_SoundPlayer*()> instance_;
};

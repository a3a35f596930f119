#pragma once
// The game's sound: the synthesized menu and level music loops and the framework's
// effects (splash jingle, level complete, level failed, countdown tick, button press,
// coin purchase), the sound controller object that plays them through the mixer groups
// "Music" and "SFX", and the audio settings screen.
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"

class LMR_SFXController;

namespace content::screens {

// Every clip of the controller, made once per process (clips are immutable and
// engine-independent) on first use.
struct SoundClips {
  engine::AudioClipPtr splash, menuMusic, levelMusic, levelComplete, levelFailed, countDown, buttonPress,
      purchase;
};
const SoundClips& Clips();

// Adds the scene object "SFXController" (below `parent`, or a root object when null)
// with the music and effect sources and LMR_SFXController wired to the clips and to the
// engine's default mixer. When a controller already lives, the new object destroys
// itself as its controller is created (at once, or at the end of a scene build): read
// LMR_SFXController::Instance() afterwards rather than keeping the result.
LMR_SFXController* AddSoundController(engine::GameObject* parent = nullptr);

// Builds the audio settings screen under `canvas`: a modal card with a title, the
// sliders `MusicSlider` and `SFXSlider` (linear gains 0 to 1) and the buttons
// `SaveSettings` and `DiscardSettings`, laid out for landscape and portrait, with
// LMR_GameSettings on its root. The root ("SettingsScreen") starts hidden.
engine::GameObject* BuildAudioSettingsScreen(engine::GameObject* canvas);

}  // namespace content::screens

#pragma once
// The process-wide sound component: a music source for the menu and level loops, an
// effect source for the framework's single effects, and the mixer whose exposed
// "MusicVolume" and "SFXVolume" carry the levels of the progress record. The first
// controller created becomes Instance and survives scene loads; a later one (a scene
// that brings its own copy) destroys its object at once. The framework (game/core)
// reaches it through LMR_SoundPlayer, which it registers on becoming Instance.
//
// Music switches fade in real time (a paused game does not slow them): the old loop
// goes from 1.0 to GamePlayVolume, then the new one starts and rises from 0.0 to
// GamePlayVolume, each half lasting SoundFadeDuration seconds.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "game/core/Enums.h"
#include "game/core/LMR_SoundPlayer.h"

class LMR_SFXController final : public engine::Component, public LMR_SoundPlayer {
 public:
  enum class FadeType { In = 0, Out = 1 };

  // [SECTION] Scene settings and references (clips, sources and the mixer come from the scene)
  float SoundFadeDuration = 0.5f;  // real seconds of each half of a music switch; must be > 0
  engine::AudioClipPtr SplashScreen;         // GameSplash
  engine::AudioClipPtr MenusMusic;           // the menu loop
  engine::AudioClipPtr GamePlayMusic;        // the level loop
  float MenusMusicVolume = 0;                // music source volume when the menu music starts
  float GamePlayVolume = 0;                  // where every music fade ends
  engine::AudioClipPtr LevelComplete;        // LevelComplete
  engine::AudioClipPtr LevelFailed;          // LevelFailed
  engine::AudioClipPtr CountDown;            // CountDown
  engine::AudioClipPtr ButtonPress;          // ButtonPressed
  engine::AudioClipPtr VirtualItemPurchase;  // VirtualItemPurchased
  engine::Ref<engine::AudioSource> BGAudioSource;   // plays the music loop
  engine::Ref<engine::AudioSource> SFXAudioSource;  // plays single effects
  engine::AudioMixerPtr SoundMixer;          // exposes "MusicVolume" and "SFXVolume"
  bool Initialized = false;  // the menu music was started and not replaced since
  float tempMusicVolume = 0;  // not consulted
  float tempSFXVolume = 0;    // not consulted

  // The single live controller, or null.
  static LMR_SFXController* Instance() { return instance_.Get(); }

  // [SECTION] Levels (linear gains handed to the mixer unchanged; nothing is saved here)
  void Initialize() { LoadDefaultVolumes(); }
  // The mixer's "MusicVolume" and "SFXVolume" = the progress record's levels.
  void LoadDefaultVolumes() override;
  void SetMusicVolume(float volume);
  void SetSFXVolume(float volume);

  // [SECTION] Music
  // GamePlayMusic restarts the level loop; MenusMusic starts the menu loop unless it
  // already plays since the last switch away (Initialized); other values do nothing.
  void PlayMusicLoop(SoundType audioType) override;
  void CrossFadeMusicLoop(SoundType audioType) override;
  void PauseMusicLoop() override;
  void ResumMusicLoop() override;
  void StopMusicLoop();
  // One half of a switch, in real time: the music volume moves from its start (0 for In,
  // 1 for Out) to GamePlayVolume over `timer` seconds; an Out half then puts `audio` on
  // the music source, plays it and starts the In half.
  engine::Routine FadeSwitchAudio(float timer, FadeType fadeType, engine::AudioClipPtr audio);

  // [SECTION] Effects
  // Plays the type's effect from its start, cutting off the last one; for a type without
  // an effect (the two music values) the effect source replays its current clip.
  void PlaySingleSFX(SoundType audioType) override;

 protected:
  void OnCreate() override;

 private:
  static inline engine::Ref<LMR_SFXController> instance_;
};

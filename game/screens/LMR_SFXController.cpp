#include "game/screens/LMR_SFXController.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"
#include "game/core/Singleton.h"

namespace {

// Puts `clip` on the source and plays it from its start; a missing clip or source plays
// nothing (the clip is still taken off, so an effect that played is cut off).
void PlayFromStart(engine::AudioSource* source, engine::AudioClipPtr clip) {
  if (!source) return;
  if (clip != source->clip()) source->SetClip(std::move(clip));
  if (source->clip()) source->Play();
}

}  // namespace

// [SECTION] Lifecycle

void LMR_SFXController::OnCreate() {
  if (!KeepSingleInstance(instance_, this)) return;
  LMR_SoundPlayer::Register([]() -> LMR_SoundPlayer* { return LMR_SFXController::Instance(); });
}

// [SECTION] Levels

void LMR_SFXController::LoadDefaultVolumes() {
  const SaveData* record = SaveData::Instance.get();
  if (!record) {
    SharedUtils::ShowWarning_LMR("no progress record to take the stored volumes from; the mixer keeps its levels");
    return;
  }
  SetMusicVolume(float(record->MusicVolume));
  SetSFXVolume(float(record->SFXVolume));
}

void LMR_SFXController::SetMusicVolume(float volume) {
  if (SoundMixer) SoundMixer->SetFloat("MusicVolume", volume);
}

void LMR_SFXController::SetSFXVolume(float volume) {
  if (SoundMixer) SoundMixer->SetFloat("SFXVolume", volume);
}

// [SECTION] Music

void LMR_SFXController::PlayMusicLoop(SoundType audioType) {
  engine::AudioSource* music = BGAudioSource.Get();
  switch (audioType) {
    case SoundType::GamePlayMusic:
      PlayFromStart(music, GamePlayMusic);
      break;
    case SoundType::MenusMusic:
      // The menu music keeps playing across returns to the menu.
      if (Initialized) return;
      Initialized = true;
      if (music) music->SetVolume(MenusMusicVolume);
      PlayFromStart(music, MenusMusic);
      break;
    default:
      break;
  }
}

void LMR_SFXController::CrossFadeMusicLoop(SoundType audioType) {
  engine::AudioClipPtr clip;
  if (audioType == SoundType::GamePlayMusic) {
    clip = GamePlayMusic;
    Initialized = false;  // the next PlayMusicLoop(MenusMusic) starts the menu music again
  } else if (audioType == SoundType::MenusMusic) {
    clip = MenusMusic;
  }
  StartRoutine(FadeSwitchAudio(SoundFadeDuration, FadeType::Out, std::move(clip)));
}

void LMR_SFXController::PauseMusicLoop() {
  if (engine::AudioSource* music = BGAudioSource.Get()) music->Pause();
}

void LMR_SFXController::ResumMusicLoop() {
  if (engine::AudioSource* music = BGAudioSource.Get()) music->UnPause();
}

void LMR_SFXController::StopMusicLoop() {
  Initialized = false;
  if (engine::AudioSource* music = BGAudioSource.Get()) music->Stop();
}

engine::Routine LMR_SFXController::FadeSwitchAudio(float timer, FadeType fadeType, engine::AudioClipPtr audio) {
  const float start = fadeType == FadeType::In ? 0.0f : 1.0f;
  if (!(timer > 0))
    SharedUtils::ShowWarning_LMR("SoundFadeDuration must be greater than 0; the music switches at once");
  double t = 0;
  while (true) {
    // Real seconds: pausing the game (time scale 0.01) does not slow a switch. Each step
    // waits for the next frame, so a half lasts `timer` seconds whatever the frame rate.
    const double d = engine::Time::unscaledDeltaTime;
    t = timer > 0 ? t + d / timer : 2.0;
    if (engine::AudioSource* music = BGAudioSource.Get())
      music->SetVolume(start + (GamePlayVolume - start) * float(std::min(t, 1.0)));
    co_await engine::NextFrame();
    if (t > 1.0) break;
  }
  if (fadeType == FadeType::Out) {
    PlayFromStart(BGAudioSource.Get(), audio);
    StartRoutine(FadeSwitchAudio(SoundFadeDuration, FadeType::In, std::move(audio)));
  }
}

// [SECTION] Effects

void LMR_SFXController::PlaySingleSFX(SoundType audioType) {
  engine::AudioSource* effects = SFXAudioSource.Get();
  if (!effects) return;
  engine::AudioClipPtr clip;
  switch (audioType) {
    case SoundType::GameSplash: clip = SplashScreen; break;
    case SoundType::LevelComplete: clip = LevelComplete; break;
    case SoundType::LevelFailed: clip = LevelFailed; break;
    case SoundType::ButtonPressed: clip = ButtonPress; break;
    case SoundType::CountDown: clip = CountDown; break;
    case SoundType::VirtualItemPurchased: clip = VirtualItemPurchase; break;
    default:
      // No effect of its own: the effect source plays its current clip again.
      if (effects->clip()) effects->Play();
      return;
  }
  PlayFromStart(effects, std::move(clip));
}

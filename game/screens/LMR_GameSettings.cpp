#include "game/screens/LMR_GameSettings.h"

#include <charconv>

#include "game/core/GameManager.h"
#include "game/core/SaveData.h"
#include "game/screens/LMR_SFXController.h"

namespace {

LMR_SFXController* Controller() {
  return GameManager::Instance().IsSFXControllerAvailable() ? LMR_SFXController::Instance() : nullptr;
}

// The slider's level as the record keeps it: the shortest decimal that reads back as the
// same float, so a slider at 0.7 is saved as 0.7 rather than 0.699999988079071.
double AsStored(float level) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, level);
  double stored = level;
  std::from_chars(text, written.ptr, stored);
  return stored;
}

}  // namespace

void LMR_GameSettings::LoadStoredValues() {
  const SaveData* record = SaveData::Instance.get();
  if (!record) return;
  // Showing the screen only shows the levels; the mixer already plays them (or the
  // preview of a screen that was left some other way).
  if (engine::Slider* s = MusicSlider.Get()) s->SetValueWithoutNotify(float(record->MusicVolume));
  if (engine::Slider* s = SFXSlider.Get()) s->SetValueWithoutNotify(float(record->SFXVolume));
}

void LMR_GameSettings::SetMusicVolume() {
  engine::Slider* slider = MusicSlider.Get();
  if (LMR_SFXController* sound = Controller(); sound && slider) sound->SetMusicVolume(slider->value());
}

void LMR_GameSettings::SetSFXVolume() {
  engine::Slider* slider = SFXSlider.Get();
  if (LMR_SFXController* sound = Controller(); sound && slider) sound->SetSFXVolume(slider->value());
}

void LMR_GameSettings::SaveSettings() {
  if (SaveData* record = SaveData::Instance.get()) {
    if (engine::Slider* s = MusicSlider.Get()) record->MusicVolume = AsStored(s->value());
    if (engine::Slider* s = SFXSlider.Get()) record->SFXVolume = AsStored(s->value());
    LMR_SaveSystem::SaveProgress();
  }
  gameObject()->SetActive(false);
}

void LMR_GameSettings::DiscardSettings() {
  LoadStoredValues();
  if (LMR_SFXController* sound = Controller()) sound->LoadDefaultVolumes();
  gameObject()->SetActive(false);
}

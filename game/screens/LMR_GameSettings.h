#pragma once
// The audio settings screen: two sliders that change the mixer's music and effect
// levels live through the sound controller, a save that writes them to the progress
// record, and a discard that puts sliders and mixer back to the stored levels. Sits on
// the screen's root object; showing the object shows the screen.
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"

class LMR_GameSettings final : public engine::Component {
 public:
  engine::Ref<engine::Slider> MusicSlider;  // its range comes from the scene
  engine::Ref<engine::Slider> SFXSlider;

  // Both sliders show the record's levels (without moving the mixer).
  void LoadStoredValues();
  // Bound to the sliders' value changes: the controller's setter gets the slider's value.
  void SetMusicVolume();
  void SetSFXVolume();
  // Bound to the screen's buttons; both hide the screen.
  void SaveSettings();
  void DiscardSettings();

 protected:
  void OnEnable() override { LoadStoredValues(); }
};

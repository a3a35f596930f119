#pragma once
// The audio mixer: a tree of groups, each with a linear gain, and named parameters
// exposed to game code. A source sends its sound to one group; what reaches the
// speakers is scaled by that group's gain and by every group above it, up to the root
// group "Master".
//
// The standard mixer (AudioMixer::CreateStandard, and AudioSystem's default mixer)
// has the groups "Master", "Music" and "SFX" (both below "Master") and exposes
// "MasterVolume", "MusicVolume" and "SFXVolume" as their gains. Gains are linear
// (1 = unchanged, 0 = silent), the unit of the game's volume sliders and save file.
// Changes reach every playing source of the group at once.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioMixer;

class AudioMixerGroup {
 public:
  const std::string& name() const { return name_; }
  // The group above, or null for the root group.
  const std::shared_ptr<AudioMixerGroup>& parent() const { return parent_; }
  // This group's own linear gain.
  float volume() const { return volume_; }
  // The gain a source of this group gets: own volume x every parent's volume.
  float EffectiveGain() const;

 private:
  friend class AudioMixer;
  std::string name_;
  std::shared_ptr<AudioMixerGroup> parent_;
  float volume_ = 1.0f;
};

using AudioMixerGroupPtr = std::shared_ptr<AudioMixerGroup>;

class AudioMixer {
 public:
  // A mixer with only the root group "Master".
  explicit AudioMixer(std::string name = "Mixer");
  // "Master" with "Music" and "SFX" below it; parameters "MasterVolume", "MusicVolume", "SFXVolume".
  static std::shared_ptr<AudioMixer> CreateStandard(std::string name = "Mixer");

  const std::string& name() const { return name_; }
  const AudioMixerGroupPtr& master() const { return groups_.front(); }
  // A new group below `parent` (the root when null). Null (logged) if the name is taken.
  AudioMixerGroupPtr AddGroup(std::string name, const AudioMixerGroupPtr& parent = nullptr);
  // The group with this name, or null.
  AudioMixerGroupPtr FindGroup(std::string_view name) const;
  const std::vector<AudioMixerGroupPtr>& groups() const { return groups_; }

  // [SECTION] Exposed parameters
  // Exposes a group's gain under `parameter`. False (logged) if the name is taken or
  // the group is not this mixer's.
  bool ExposeParameter(std::string parameter, const AudioMixerGroupPtr& group);
  // Sets the exposed parameter's gain (negative values are 0). False, with a warning,
  // when no parameter has the name or the value is not a finite number.
  bool SetFloat(std::string_view parameter, float value);
  // The parameter's gain into `value`; false (value untouched) when there is no such parameter.
  bool GetFloat(std::string_view parameter, float& value) const;
  // Back to the parameter's initial gain of 1.
  bool ClearFloat(std::string_view parameter) { return SetFloat(parameter, 1.0f); }

 private:
  struct Parameter {
    std::string name;
    AudioMixerGroupPtr group;
  };
  const Parameter* FindParameter(std::string_view name) const;

  std::string name_;
  std::vector<AudioMixerGroupPtr> groups_;  // groups_[0] is "Master"
  std::vector<Parameter> parameters_;
};

using AudioMixerPtr = std::shared_ptr<AudioMixer>;

}  // namespace engine

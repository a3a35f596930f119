/*
 * Keeps the groups of a mixer as a tree of gains and maps exposed names onto them. AddGroup hangs
 * a new group below one already in the list, so following the parents ends at the root. SetFloat
 * finds the group behind a name, writes that group's own gain and asks the current engine's
 * AudioSystem, if there is one, to push new gains to its sources. Nothing stores a product of
 * gains here: EffectiveGain multiplies up the chain on every call.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// With "Master" at 0.5 and "Music" at 0.8, a source of "Music" gets 0.8 x 0.5 = 0.4; a single 0 in
// the chain silences the group.
float AudioMixerGroup::EffectiveGain() const {
  float g = volume_;
  for (const AudioMixerGroup* p = parent_.get(); p; p = p->parent_.get()) g *= p->volume_;
  return g;
}

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {
  auto master = std::make_shared<AudioMixerGroup>();
  master->name_ = "Master";
  groups_.push_back(std::move(master));
}

std::shared_ptr<AudioMixer> AudioMixer::CreateStandard(std::string name) {
  auto mixer = std::make_shared<AudioMixer>(std::move(name));
  mixer->ExposeParameter("MasterVolume", mixer->master());
  mixer->ExposeParameter("MusicVolume", mixer->AddGroup("Music"));
  mixer->ExposeParameter("SFXVolume", mixer->AddGroup("SFX"));
  return mixer;
}

AudioMixerGroupPtr AudioMixer::AddGroup(std::string name, const AudioMixerGroupPtr& parent) {
  if (FindGroup(name)) {
    Log::Error("Audio mixer '" + name_ + "' already has a group named '" + name + "'");
    return nullptr;
  }
  // Parents are matched by pointer, not by name, so a group called "Music" from another mixer is
  // refused.
  if (parent && std::find(groups_.begin(), groups_.end(), parent) == groups_.end()) {
    Log::Error("Audio mixer '" + name_ + "': the parent of group '" + name + "' belongs to another mixer");
    return nullptr;
  }
  auto g = std::make_shared<AudioMixerGroup>();
  g->name_ = std::move(name);
  g->parent_ = parent ? parent : master();
  groups_.push_back(g);
  return g;
}

AudioMixerGroupPtr AudioMixer::FindGroup(std::string_view name) const {
  for (const auto& g : groups_)
    if (g->name_ == name) return g;
  return nullptr;
}

const AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) const {
  for (const auto& p : parameters_)
    if (p.name == name) return &p;
  return nullptr;
}

// Two parameters may expose the same group; they then read and write one shared gain.
bool AudioMixer::ExposeParameter(std::string parameter, const AudioMixerGroupPtr& group) {
  if (!group || std::find(groups_.begin(), groups_.end(), group) == groups_.end()) {
    Log::Error("Audio mixer '" + name_ + "': parameter '" + parameter + "' needs a group of this mixer");
    return false;
  }
  if (FindParameter(parameter)) {
    Log::Error("Audio mixer '" + name_ + "' already exposes '" + parameter + "'");
    return false;
  }
  parameters_.push_back({std::move(parameter), group});
  return true;
}

bool AudioMixer::SetFloat(std::string_view parameter, float value) {
  const Parameter* p = FindParameter(parameter);
  if (!p) {
    Log::Warning("Audio mixer '" + name_ + "' has no exposed parameter '" + std::string(parameter) + "'");
    return false;
  }
  if (!std::isfinite(value)) {
    Log::Warning("Audio mixer '" + name_ + "': '" + std::string(parameter) + "' ignores a value that is not a number");
    return false;
  }
  // There is no upper limit: 1.5 amplifies and -0.2 becomes 0. The gain must be stored before
  // RefreshGains, which reads it back through EffectiveGain.
  p->group->volume_ = std::max(0.0f, value);
  // Applied live: every playing source of the group hears the change now.
  if (Engine::HasCurrent())
    if (AudioSystem* system = Engine::Current().GetSystem<AudioSystem>()) system->RefreshGains();
  return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& value) const {
  const Parameter* p = FindParameter(parameter);
  if (!p) return false;
  value = p->group->volume_;
  return true;
}

}  // namespace engine

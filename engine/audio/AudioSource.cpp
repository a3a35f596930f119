/*
 * Turns the calls of game code into voices on the current audio device and keeps a record of each
 * voice under the id the device gave it. OnCreate attaches the source to AudioSystem, which then
 * calls Sync every frame to read back positions and drop ended voices, PushGains when mixer gains
 * change, and MoveVoices when the device is replaced. The main clip and the one-shots share one
 * list; Play stops the old main voice first, so the list holds at most one.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

AudioSource::~AudioSource() {
  // OnDestroy detaches; this covers a source freed without it (never expected).
  if (system_) system_->Detach(this);
}

// [SECTION] Lifecycle

void AudioSource::OnCreate() {
  system_ = &AudioSystem::Get();
  system_->Attach(this);
}

// With no clip this does nothing, which avoids the warning Play would log.
void AudioSource::OnEnable() {
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { StopAll(); }

void AudioSource::OnDestroy() {
  // The voices must be stopped while system_ is still set, since StopAll reaches the device
  // through it.
  StopAll();
  if (system_) system_->Detach(this);
  system_ = nullptr;
}

// [SECTION] Settings

void AudioSource::SetClip(AudioClipPtr clip) {
  if (clip == clip_) return;
  StopMain();
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  // The finite test comes first because std::clamp would pass NaN through; here NaN and infinity
  // become 0.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (system_) PushGains(system_->Device());
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  // One-shots are left alone: they start with loop off and stay that way.
  if (Voice* v = Main(); v && system_) system_->Device().SetVoiceLoop(v->id, loop);
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroupPtr group) {
  group_ = std::move(group);
  if (system_) PushGains(system_->Device());
}

// A source at volume 0.5 with a one-shot scale of 0.8 in a group whose chain gives 0.5 gets 0.5 x
// 0.8 x 0.5 = 0.2.
float AudioSource::GainFor(float scale) const {
  float groupGain = 1.0f;
  if (group_)
    groupGain = group_->EffectiveGain();
  else if (system_)
    groupGain = system_->DefaultMixer()->master()->EffectiveGain();
  return volume_ * scale * groupGain;
}

std::string AudioSource::GroupName() const { return group_ ? group_->name() : std::string("Master"); }

// [SECTION] Playback

AudioSource::Voice* AudioSource::Main() {
  for (auto& v : voices_)
    if (!v.oneShot) return &v;
  return nullptr;
}
const AudioSource::Voice* AudioSource::Main() const {
  for (const auto& v : voices_)
    if (!v.oneShot) return &v;
  return nullptr;
}

// Needs a clip and a set system_; Play and PlayOneShot check both before calling.
void AudioSource::StartVoice(AudioClipPtr clip, float scale, bool oneShot) {
  VoiceDef def;
  def.clip = clip;
  def.gain = GainFor(scale);
  def.loop = oneShot ? false : loop_;
  def.owner = gameObject();
  def.groupName = GroupName();
  def.oneShot = oneShot;
  VoiceId id = system_->Device().StartVoice(def);
  if (id == 0) {
    Log::Warning("Audio device '" + std::string(system_->Device().Name()) + "' could not play '" + clip->name() + "'");
    return;
  }
  // The gain is kept so PushGains can tell later whether it changed. A voice the device refused
  // leaves no record.
  voices_.push_back({id, std::move(clip), scale, def.gain, oneShot, false, 0.0});
}

void AudioSource::Play() {
  if (!clip_) {
    Log::Warning("AudioSource on '" + name() + "' has no clip to play");
    return;
  }
  if (!isActiveAndEnabled() || !system_) {
    Log::Warning("AudioSource on '" + name() + "' cannot play while it is disabled or its object is inactive");
    return;
  }
  // The old main voice goes before the new one starts, so if the device refuses the new one, the
  // main clip is silent.
  StopMain();
  StartVoice(clip_, 1.0f, false);
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
  if (!clip) {
    Log::Warning("AudioSource on '" + name() + "': PlayOneShot was given no clip");
    return;
  }
  if (!isActiveAndEnabled() || !system_) {
    Log::Warning("AudioSource on '" + name() + "' cannot play while it is disabled or its object is inactive");
    return;
  }
  // The scale has no upper limit, unlike the source's volume: 2 doubles the sound, while negative
  // or non-finite values give a silent voice.
  float scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
  StartVoice(std::move(clip), scale, true);
}

void AudioSource::StopMain() {
  auto it = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.oneShot; });
  if (it == voices_.end()) return;
  if (system_) system_->Device().StopVoice(it->id);
  voices_.erase(it);
}

void AudioSource::StopAll() {
  if (system_)
    for (const auto& v : voices_) system_->Device().StopVoice(v.id);
  voices_.clear();
}

void AudioSource::Stop() { StopAll(); }

void AudioSource::Pause() {
  // Pausing marks the voices present now, not the source, so a sound started afterwards plays at
  // once.
  for (auto& v : voices_) {
    if (v.paused) continue;
    v.paused = true;
    if (system_) system_->Device().SetVoicePaused(v.id, true);
  }
}

void AudioSource::UnPause() {
  for (auto& v : voices_) {
    if (!v.paused) continue;
    v.paused = false;
    if (system_) system_->Device().SetVoicePaused(v.id, false);
  }
}

bool AudioSource::isPlaying() const {
  return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.paused; });
}

double AudioSource::time() const {
  const Voice* v = Main();
  return v ? v->position : 0.0;
}

void AudioSource::SetTime(double seconds) {
  Voice* v = Main();
  if (!v || !system_) return;
  // The position is stored here as well, so time() answers correctly before the next Sync. On a 2
  // s clip, 5 becomes 2 and NaN becomes 0.
  v->position = std::isfinite(seconds) ? std::clamp(seconds, 0.0, v->clip->length()) : 0.0;
  system_->Device().SeekVoice(v->id, v->position);
}

// [SECTION] Called by AudioSystem

void AudioSource::Sync(AudioDevice& device) {
  // A voice the device no longer knows is erased, which is how isPlaying turns false when a clip
  // ends.
  std::erase_if(voices_, [&device](Voice& v) {
    VoiceStatus status;
    if (!device.GetVoiceStatus(v.id, status)) return true;  // it ended
    v.position = status.positionSeconds;
    return false;
  });
}

void AudioSource::PushGains(AudioDevice& device) {
  for (auto& v : voices_) {
    float g = GainFor(v.scale);
    // An exact comparison is enough: the same inputs give the same product, so unchanged voices
    // cost the device no command.
    if (g == v.gain) continue;
    v.gain = g;
    device.SetVoiceGain(v.id, g);
  }
}

// The status has to be read before StopVoice, because a stopped voice reports none. Voices that
// had already ended are dropped, and so are those the new device refuses with id 0. Ids belong to
// one device, so the survivors take new ones.
void AudioSource::MoveVoices(AudioDevice& from, AudioDevice& to) {
  std::erase_if(voices_, [&](Voice& v) {
    VoiceStatus status;
    bool alive = from.GetVoiceStatus(v.id, status);
    from.StopVoice(v.id);
    if (!alive) return true;
    VoiceDef def;
    def.clip = v.clip;
    def.startSeconds = status.positionSeconds;
    def.gain = v.gain;
    def.loop = v.oneShot ? false : loop_;
    def.paused = v.paused;
    def.owner = gameObject();
    def.groupName = GroupName();
    def.oneShot = v.oneShot;
    v.id = to.StartVoice(def);
    v.position = status.positionSeconds;
    return v.id == 0;
  });
}

}  // namespace engine

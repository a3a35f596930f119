/*
 * Simulates playback with plain numbers: StartVoice adds a voice and a history entry, Update moves
 * the unpaused voices forward and erases those that reach their end, and the remaining commands
 * edit a voice found by its id. Ids count up and are not reused, so a command for an ended voice
 * finds nothing and does no harm.
 */
#include "engine/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {

VoiceId NullAudioDevice::StartVoice(const VoiceDef& def) {
  if (!def.clip) return 0;
  Voice v;
  v.id = nextId_++;
  v.clip = def.clip;
  v.owner = def.owner;
  v.groupName = def.groupName;
  v.gain = def.gain;
  v.loop = def.loop;
  v.paused = def.paused;
  v.oneShot = def.oneShot;
  v.positionSeconds = std::clamp(def.startSeconds, 0.0, def.clip->length());
  GameObject* owner = def.owner.Get();
  // The history copies the names as text, so an entry stays readable after the clip or the object
  // is gone.
  Played& played = history_.Add();
  played.clipName.assign(def.clip->name());
  if (owner)
    played.objectName.assign(owner->name());
  else
    played.objectName.clear();
  played.groupName.assign(def.groupName);
  played.gain = def.gain;
  played.oneShot = def.oneShot;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

// A ring buffer over 256 slots. While it fills, the slot after the newest is used, and the vector
// grows only if that slot was not made before a clear(). Once full, the slot at first_ is handed
// out and first_ moves on, which makes the second oldest start the oldest. The slot still holds
// its old values, so the caller must set every field.
NullAudioDevice::Played& NullAudioDevice::PlayedHistory::Add() {
  if (size_ < kHistoryLength) {
    std::size_t slot = (first_ + size_++) % kHistoryLength;
    if (slot == slots_.size()) slots_.emplace_back();
    return slots_[slot];
  }
  Played& oldest = slots_[first_];
  first_ = (first_ + 1) % kHistoryLength;
  return oldest;
}

NullAudioDevice::Voice* NullAudioDevice::Find(VoiceId id) {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}
const NullAudioDevice::Voice* NullAudioDevice::Find(VoiceId id) const {
  for (const auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

void NullAudioDevice::StopVoice(VoiceId id) {
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}
void NullAudioDevice::SetVoiceGain(VoiceId id, float gain) {
  if (Voice* v = Find(id)) v->gain = gain;
}
void NullAudioDevice::SetVoicePaused(VoiceId id, bool paused) {
  if (Voice* v = Find(id)) v->paused = paused;
}
void NullAudioDevice::SetVoiceLoop(VoiceId id, bool loop) {
  if (Voice* v = Find(id)) v->loop = loop;
}
void NullAudioDevice::SeekVoice(VoiceId id, double seconds) {
  if (Voice* v = Find(id)) v->positionSeconds = std::clamp(seconds, 0.0, v->clip->length());
}

void NullAudioDevice::Update(double realSeconds) {
  // A step of zero, or a negative one, leaves all voices as they are.
  if (realSeconds <= 0) return;
  std::erase_if(voices_, [realSeconds](Voice& v) {
    if (v.paused) return false;
    const double length = v.clip->length();
    // Within half a sample of the end counts as the end: sums of frame steps drift.
    const double end = length - 0.5 / v.clip->frequency();
    v.positionSeconds += realSeconds;
    if (v.positionSeconds < end) return false;
    if (!v.loop) return true;
    // The overshoot is kept so loops stay in time: a 1 s clip at 0.9 s that advances 0.3 s goes on
    // at 0.2 s.
    v.positionSeconds = std::fmod(v.positionSeconds, length);
    // A remainder in the last half sample would count as the end again, so it becomes the start.
    if (v.positionSeconds >= end) v.positionSeconds = 0;
    return false;
  });
}

bool NullAudioDevice::GetVoiceStatus(VoiceId id, VoiceStatus& status) const {
  const Voice* v = Find(id);
  if (!v) return false;
  status.positionSeconds = v->positionSeconds;
  status.paused = v->paused;
  return true;
}

// The pointer leads into the voice list, so it holds only until a voice is started, stopped or
// ended.
const NullAudioDevice::Voice* NullAudioDevice::FindByClip(std::string_view clipName) const {
  for (const auto& v : voices_)
    if (v.clip->name() == clipName) return &v;
  return nullptr;
}

// The same limit applies to these pointers. Passing null selects the voices whose owner reference
// yields null.
std::vector<const NullAudioDevice::Voice*> NullAudioDevice::VoicesOf(const GameObject* owner) const {
  std::vector<const Voice*> out;
  for (const auto& v : voices_)
    if (v.owner.Get() == owner) out.push_back(&v);
  return out;
}

}  // namespace engine

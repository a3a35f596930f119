#include "engine/audio/VoiceMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

VoiceMixer::VoiceMixer(int outputRate)
    : outputRate_(std::max(1, outputRate)), rampFrames_(std::max(1, int(kRampSeconds * outputRate_))) {
  voices_.reserve(kMaxVoices + 8);
  // The mixing thread never waits for clips made in code: they are made beforehand.
  AudioClip::MakeDeferredInBackground();
}

VoiceMixer::Voice* VoiceMixer::Find(VoiceId id) {
  for (auto& v : voices_)
    if (v.id == id && !v.ended && !v.stopping) return &v;
  return nullptr;
}
const VoiceMixer::Voice* VoiceMixer::Find(VoiceId id) const {
  for (const auto& v : voices_)
    if (v.id == id && !v.ended && !v.stopping) return &v;
  return nullptr;
}

// [SECTION] Main thread

VoiceId VoiceMixer::Start(const VoiceDef& def) {
  if (!def.clip) return 0;
  int audible = 0;
  for (const auto& v : voices_) audible += (!v.ended && !v.stopping);
  if (audible >= kMaxVoices) {
    // Steal the oldest one-shot (a rapid-fire gun must not silence the music), else the oldest.
    Voice* victim = nullptr;
    for (auto& v : voices_)
      if (!v.ended && !v.stopping && v.oneShot) {
        victim = &v;
        break;
      }
    if (!victim)
      for (auto& v : voices_)
        if (!v.ended && !v.stopping) {
          victim = &v;
          break;
        }
    if (victim) victim->stopping = true;
  }
  Voice v;
  v.id = nextId_++;
  v.clip = def.clip;
  const double frames = double(def.clip->samples());
  v.position = std::clamp(def.startSeconds * def.clip->frequency(), 0.0, frames);
  v.step = double(def.clip->frequency()) / outputRate_;
  v.gain = def.gain;
  // A voice that starts mid-clip (moved from another device) fades in; one that starts
  // at its beginning keeps its attack.
  v.applied = v.position > 0 ? 0.0f : def.gain;
  v.loop = def.loop;
  v.paused = def.paused;
  v.oneShot = def.oneShot;
  if (def.clip->streamed()) {
    v.window.resize(std::size_t(kStreamWindowFrames) * std::size_t(def.clip->channels()));
    if (def.clip->ready()) v.stream = def.clip->OpenStream();
  }
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void VoiceMixer::Stop(VoiceId id) {
  if (Voice* v = Find(id)) v->stopping = true;
}
void VoiceMixer::SetGain(VoiceId id, float gain) {
  if (Voice* v = Find(id)) v->gain = gain;
}
void VoiceMixer::SetPaused(VoiceId id, bool paused) {
  if (Voice* v = Find(id)) v->paused = paused;
}
void VoiceMixer::SetLoop(VoiceId id, bool loop) {
  if (Voice* v = Find(id)) v->loop = loop;
}
void VoiceMixer::Seek(VoiceId id, double seconds) {
  if (Voice* v = Find(id))
    v->position = std::clamp(seconds * v->clip->frequency(), 0.0, double(v->clip->samples()));
}

bool VoiceMixer::Status(VoiceId id, VoiceStatus& status) const {
  const Voice* v = Find(id);
  if (!v) return false;
  status.positionSeconds = v->position / v->clip->frequency();
  status.paused = v->paused;
  return true;
}

void VoiceMixer::Collect() {
  std::erase_if(voices_, [](const Voice& v) { return v.ended; });
  for (Voice& v : voices_)
    if (v.clip->streamed() && !v.stream && v.clip->ready()) v.stream = v.clip->OpenStream();
}

// [SECTION] Audio thread

void VoiceMixer::Mix(float* out, int frames) {
  std::fill(out, out + std::size_t(frames) * kOutputChannels, 0.0f);
  for (auto& v : voices_)
    if (!v.ended) MixVoice(v, out, frames);
  for (int i = 0; i < frames * kOutputChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void VoiceMixer::MixVoice(Voice& v, float* out, int frames) {
  const float target = (v.paused || v.stopping) ? 0.0f : v.gain;
  const AudioClip& clip = *v.clip;
  if (!clip.ready() || (clip.streamed() && !v.stream)) {
    // Its samples are still being made: it starts from where it is once they are there
    // (the mixing thread never waits for them).
    if (v.stopping) v.ended = true;
    return;
  }
  const std::int64_t length = clip.samples();
  if (v.applied == 0.0f && target == 0.0f) {
    // Silent and staying so: a stopping voice is done, a paused one holds its place, and
    // one at gain 0 (a muted group) moves on unheard.
    if (v.stopping) {
      v.ended = true;
    } else if (!v.paused) {
      v.position += v.step * frames;
      if (v.position >= double(length)) {
        if (v.loop)
          v.position = std::fmod(v.position, double(length));
        else
          v.ended = true;
      }
    }
    return;
  }
  const int channels = clip.channels();
  const bool streamed = clip.streamed();
  const std::int16_t* data = streamed ? nullptr : clip.data().data();
  constexpr float kScale = 1.0f / 32768.0f;  // AudioClip::ToFloat
  const float rampStep = (target - v.applied) / float(rampFrames_);
  float g = v.applied;
  double pos = v.position;
  for (int i = 0; i < frames; ++i) {
    if (pos >= double(length)) {
      if (!v.loop) {
        v.ended = true;
        break;
      }
      pos = std::fmod(pos, double(length));
    }
    if (g != target) {
      g += rampStep;
      if ((rampStep > 0 && g > target) || (rampStep < 0 && g < target)) g = target;
    }
    const std::int64_t i0 = std::int64_t(pos);
    const float frac = float(pos - double(i0));
    // The sample after the last one is the first one for a loop, silence otherwise.
    const std::int64_t i1 = i0 + 1 < length ? i0 + 1 : (v.loop ? 0 : -1);
    const std::int16_t* a = streamed ? StreamFrame(v, i0, length, channels) : data + std::size_t(i0) * channels;
    const float l0 = float(a[0]) * kScale, r0 = float(channels > 1 ? a[1] : a[0]) * kScale;
    float l1 = 0, r1 = 0;
    if (i1 >= 0) {
      const std::int16_t* b = streamed ? StreamFrame(v, i1, length, channels) : data + std::size_t(i1) * channels;
      l1 = float(b[0]) * kScale;
      r1 = float(channels > 1 ? b[1] : b[0]) * kScale;
    }
    out[2 * i] += (l0 + (l1 - l0) * frac) * g;
    out[2 * i + 1] += (r0 + (r1 - r0) * frac) * g;
    pos += v.step;
    if (g == 0.0f && target == 0.0f && (v.stopping || v.paused)) {
      if (v.stopping) v.ended = true;
      break;  // faded out: a paused voice stays here
    }
  }
  v.applied = g;
  v.position = pos;
}

const std::int16_t* VoiceMixer::StreamFrame(Voice& v, std::int64_t i, std::int64_t length, int channels) {
  const std::size_t ch = std::size_t(channels);
  const std::int64_t end = v.windowStart + v.windowFrames;
  if (i >= v.windowStart && i < end) return &v.window[std::size_t(i - v.windowStart) * ch];
  if (i == 0 && v.haveHead) return v.head.data();
  if (v.windowFrames > 0 && i >= end && i < end - 1 + kStreamWindowFrames) {
    // Reading on: the stream goes on from where it stopped, and the window keeps its last
    // frame, which the frame after it is mixed with.
    std::copy_n(&v.window[std::size_t(v.windowFrames - 1) * ch], ch, v.window.data());
    const std::int64_t count = std::min<std::int64_t>(kStreamWindowFrames - 1, length - end);
    v.stream->Read(end, count, v.window.data() + ch);
    v.windowStart = end - 1;
    v.windowFrames = 1 + count;
  } else {
    const std::int64_t count = std::min<std::int64_t>(kStreamWindowFrames, length - i);
    v.stream->Read(i, count, v.window.data());
    v.windowStart = i;
    v.windowFrames = count;
  }
  if (v.windowStart == 0 && !v.haveHead) {
    std::copy_n(v.window.data(), ch, v.head.data());
    v.haveHead = true;
  }
  return &v.window[std::size_t(i - v.windowStart) * ch];
}

}  // namespace engine

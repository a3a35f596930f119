#pragma once
// AudioSource: the component that plays clips on its object. It has one main clip
// (Play, Stop, Pause, UnPause, loop, time) and any number of one-shot sounds laid
// over it (PlayOneShot), all sent to one mixer group.
//
//   auto* src = obj->AddComponent<AudioSource>();
//   src->SetClip(AudioClip::Load("Sounds/Music"));
//   src->SetLoop(true);
//   src->SetOutputAudioMixerGroup(AudioSystem::Get().DefaultMixer()->FindGroup("Music"));
//   src->Play();
//   src->PlayOneShot(shotClip, 0.8f);
//
// Playback follows real time, not game time: a paused game (time scale ~0) does not
// slow sound down. State (isPlaying, time) is brought up to date once per frame at the
// start of the frame, and at once by every call here. Only a source that is active
// and enabled plays; disabling it or deactivating its object stops every sound of it.
// Sound is not positioned in space: the object is recorded, not used for panning.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"

namespace engine {

class AudioSystem;

class AudioSource final : public Component {
 public:
  AudioSource() = default;
  ~AudioSource() override;

  // [SECTION] Settings
  const AudioClipPtr& clip() const { return clip_; }
  // Changing the clip stops the main clip if it plays (one-shots go on).
  void SetClip(AudioClipPtr clip);
  // Linear gain of the source, 0 to 1 (clamped).
  float volume() const { return volume_; }
  void SetVolume(float volume);
  // Whether the main clip starts over at its end; takes effect on a playing clip too.
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  // Play the clip every time the source becomes active and enabled. Off by default.
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
  // The mixer group the sound goes to; null sends it to "Master" of AudioSystem's default mixer.
  const AudioMixerGroupPtr& outputAudioMixerGroup() const { return group_; }
  void SetOutputAudioMixerGroup(AudioMixerGroupPtr group);

  // [SECTION] Playback
  // Plays the clip from its start (again, if it already plays or is paused).
  void Play();
  // Stops the clip and every one-shot of this source; time goes back to 0.
  void Stop();
  // Holds every sound of this source where it is.
  void Pause();
  // Resumes what Pause held.
  void UnPause();
  // Plays `clip` once over whatever plays, at volume x volumeScale; Stop ends it too.
  void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);
  // True while the main clip or a one-shot plays and is not paused.
  bool isPlaying() const;
  // Seconds into the main clip (0 when it does not play).
  double time() const;
  // Moves the playing or paused main clip to this position (clamped to the clip).
  void SetTime(double seconds);
  // The gain the listener hears for the main clip: volume x group chain (up to "Master").
  float EffectiveGain() const { return GainFor(1.0f); }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  struct Voice {
    VoiceId id = 0;
    AudioClipPtr clip;
    float scale = 1.0f;    // one-shot volume scale (1 for the main clip)
    float gain = 0.0f;     // last gain handed to the device
    bool oneShot = false;
    bool paused = false;
    double position = 0;   // seconds, as of the last sync
  };

  float GainFor(float scale) const;
  std::string GroupName() const;
  void StartVoice(AudioClipPtr clip, float scale, bool oneShot);
  void StopMain();
  Voice* Main();
  const Voice* Main() const;
  // Called by AudioSystem.
  void Sync(AudioDevice& device);
  void PushGains(AudioDevice& device);
  void MoveVoices(AudioDevice& from, AudioDevice& to);
  void StopAll();

  AudioClipPtr clip_;
  AudioMixerGroupPtr group_;
  float volume_ = 1.0f;
  bool loop_ = false;
  bool playOnAwake_ = false;
  std::vector<Voice> voices_;
  AudioSystem* system_ = nullptr;  // set from OnCreate to OnDestroy
};

}  // namespace engine

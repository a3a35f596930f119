#pragma once
// The headless audio device: plays nothing aloud, keeps every voice's state and
// advances it with the real seconds AudioSystem hands it each frame (on the virtual
// clock, the fixed real step), so "a 1 s clip ends after 1 s" holds in a test that
// takes milliseconds. Tests read what plays, on which object and how loud.
//
// Supports everything AudioDevice offers; mixing and output are the only things it
// does not do.
#include <cstddef>
#include <iterator>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class NullAudioDevice final : public AudioDevice {
 public:
  struct Voice {
    VoiceId id = 0;
    AudioClipPtr clip;
    Ref<GameObject> owner;     // the playing source's object
    std::string groupName;
    float gain = 1.0f;         // effective gain, as the listener would hear it
    bool loop = false;
    bool paused = false;
    bool oneShot = false;
    double positionSeconds = 0;
  };
  // What was started, newest last (the last kHistoryLength starts), so a test can see a
  // sound that already ended.
  struct Played {
    std::string clipName;
    std::string objectName;
    std::string groupName;
    float gain = 1.0f;
    bool oneShot = false;
  };
  static constexpr std::size_t kHistoryLength = 256;
  // The last kHistoryLength starts, oldest first, in slots that are reused (with their
  // texts' storage) once it is full, so recording a start costs no allocation then.
  class PlayedHistory {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Played;
      using difference_type = std::ptrdiff_t;
      using pointer = const Played*;
      using reference = const Played&;
      iterator(const PlayedHistory* h, std::size_t i) : h_(h), i_(i) {}
      reference operator*() const { return (*h_)[i_]; }
      pointer operator->() const { return &(*h_)[i_]; }
      iterator& operator++() {
        ++i_;
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++i_;
        return old;
      }
      bool operator==(const iterator& o) const { return i_ == o.i_; }

     private:
      const PlayedHistory* h_;
      std::size_t i_;
    };
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Played& operator[](std::size_t i) const { return slots_[(first_ + i) % kHistoryLength]; }
    const Played& back() const { return (*this)[size_ - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size_}; }
    void clear() { first_ = size_ = 0; }
    // The slot for a new start: a fresh one, or the oldest's once full.
    Played& Add();

   private:
    std::vector<Played> slots_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
  };

  std::string_view Name() const override { return "null"; }
  VoiceId StartVoice(const VoiceDef& def) override;
  void StopVoice(VoiceId id) override;
  void SetVoiceGain(VoiceId id, float gain) override;
  void SetVoicePaused(VoiceId id, bool paused) override;
  void SetVoiceLoop(VoiceId id, bool loop) override;
  void SeekVoice(VoiceId id, double seconds) override;
  void Update(double realSeconds) override;
  bool GetVoiceStatus(VoiceId id, VoiceStatus& status) const override;

  // [SECTION] For tests
  // Voices that have not ended, in start order (paused ones included).
  const std::vector<Voice>& Voices() const { return voices_; }
  // The first voice playing a clip of this name, or null.
  const Voice* FindByClip(std::string_view clipName) const;
  // The voices of one object.
  std::vector<const Voice*> VoicesOf(const GameObject* owner) const;
  const PlayedHistory& History() const { return history_; }
  void ClearHistory() { history_.clear(); }

 private:
  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;

  std::vector<Voice> voices_;
  PlayedHistory history_;
  VoiceId nextId_ = 1;
};

}  // namespace engine

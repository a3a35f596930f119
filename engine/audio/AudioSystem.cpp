/*
 * Connects sources, device, mixer and clips. Sources add and remove themselves through Attach and
 * Detach, and the system then walks that list to sync voices, refresh gains or move voices to
 * another device. The pointers in the list own nothing, so a source has to detach before its
 * memory goes. AudioClip's static Load and Register also end here, in two maps: clips registered
 * by code and results of file lookups.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"

namespace engine {

AudioSystem::AudioSystem()
    : device_(std::make_unique<NullAudioDevice>()), mixer_(AudioMixer::CreateStandard("Default")) {}

AudioSystem::~AudioSystem() {
  // The engine destroys every object before its systems; sources left here were never
  // destroyed properly, so cut them loose rather than leave them pointing at us.
  for (AudioSource* s : sources_) s->system_ = nullptr;
}

void AudioSystem::UseDevice(std::unique_ptr<AudioDevice> device) {
  if (!device) device = std::make_unique<NullAudioDevice>();
  // The old device has to outlive the loop, since MoveVoices reads positions from it and stops its
  // voices; it is destroyed on return.
  std::unique_ptr<AudioDevice> old = std::move(device_);
  device_ = std::move(device);
  for (AudioSource* s : sources_) s->MoveVoices(*old, *device_);
  Log::Info("Audio device: " + std::string(device_->Name()));
}

void AudioSystem::RefreshGains() {
  for (AudioSource* s : sources_) s->PushGains(*device_);
}

void AudioSystem::BeginFrame() {
  // The device advances first, so Sync reads this frame's positions and ends rather than the last
  // frame's.
  device_->Update(Time::unscaledDeltaTime);
  for (AudioSource* s : sources_) s->Sync(*device_);
}

void AudioSystem::Attach(AudioSource* source) { sources_.push_back(source); }

void AudioSystem::Detach(AudioSource* source) { std::erase(sources_, source); }

// [SECTION] Clips

void AudioSystem::RegisterClip(std::string path, AudioClipPtr clip) { registered_[std::move(path)] = std::move(clip); }

// Registered clips win over loaded ones, even if registered after a failed load. Files are tried
// as the exact name, then with ".wav", then ".ogg", and last as a plain path on disk.
AudioClipPtr AudioSystem::LoadClip(std::string_view pathOrResource) {
  if (auto it = registered_.find(pathOrResource); it != registered_.end()) return it->second;
  if (auto it = loaded_.find(pathOrResource); it != loaded_.end()) return it->second;
  const std::string path(pathOrResource);
  std::optional<std::filesystem::path> file = Resources::FindFile(path);
  for (const char* ext : {".wav", ".ogg"})
    if (!file) file = Resources::FindFile(path + ext);
  std::error_code ec;
  // The error_code form returns false on a file system error where the other overload would throw.
  if (!file && !path.empty() && std::filesystem::is_regular_file(path, ec)) file = std::filesystem::path(path);
  AudioClipPtr clip;
  if (file)
    clip = AudioClip::LoadFile(*file);
  else
    Log::Error("Audio clip '" + path + "' was not found in the resources");
  // A failed lookup is stored as null too, so the next request neither searches the disk nor logs
  // again.
  loaded_[path] = clip;
  return clip;
}

AudioClipPtr AudioClip::Load(std::string_view pathOrResource) { return AudioSystem::Get().LoadClip(pathOrResource); }

void AudioClip::Register(std::string path, AudioClipPtr clip) {
  AudioSystem::Get().RegisterClip(std::move(path), std::move(clip));
}

}  // namespace engine

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/audio/sdl/SdlAudioDevice.h"
#include "engine/headless/Harness.h"

using engine::AudioSystem;
using engine::SdlAudioDevice;
using engine::VoiceStatus;

namespace {

// Polls `done` (after an Update of the device) for up to `seconds` of real time.
template <class F>
bool WaitFor(engine::AudioDevice& device, double seconds, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    device.Update(0.01);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

TEST(SdlAudioDevice, OpensOnTheDummyDriverAndMixesInRealTime) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card needed, and the test stays quiet
  std::string error;
  std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::Open({}, error);
  if (!device) GTEST_SKIP() << "SDL's dummy audio driver did not open here: " << error;
  EXPECT_EQ(device->Name(), "sdl (dummy)");

  engine::AudioClipPtr tone = engine::Synth::Tone("Tone", {.seconds = 0.3f, .volume = 0.8f});
  engine::VoiceId id = device->StartVoice({.clip = tone, .gain = 1.0f});
  ASSERT_NE(id, 0u);
  VoiceStatus status;
  ASSERT_TRUE(device->GetVoiceStatus(id, status));
  EXPECT_EQ(status.positionSeconds, 0.0);

  // The audio thread moves the voice on and writes sound; the main thread only reads a snapshot.
  ASSERT_TRUE(WaitFor(*device, 5.0, [&] { return device->GetVoiceStatus(id, status) && status.positionSeconds > 0.05; }));
  EXPECT_GT(device->mixedFrames(), 0);
  EXPECT_GT(device->peakLevel(), 0.3f);
  EXPECT_LE(device->peakLevel(), 1.0f);
  ASSERT_TRUE(WaitFor(*device, 5.0, [&] { return !device->GetVoiceStatus(id, status); })) << "the clip ends";

  // Commands on ended or unknown voices are harmless.
  device->StopVoice(id);
  device->SetVoiceGain(12345, 0.5f);
}

TEST(SdlAudioDevice, PlaysSourcesThroughTheAudioSystem) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::Harness h;
  std::unique_ptr<engine::AudioDevice> device = engine::CreateSdlAudioDevice();
  if (device->Name() == "null") GTEST_SKIP() << "SDL's dummy audio driver did not open here";
  AudioSystem::Get().UseDevice(std::move(device));
  auto* src = engine::GameObject::Create("Speaker")->AddComponent<engine::AudioSource>();
  src->SetClip(engine::Synth::Tone("Hum", {.seconds = 2.0f}));
  src->SetLoop(true);
  src->Play();
  AudioSystem::Get().DefaultMixer()->SetFloat("MasterVolume", 0.5f);
  auto& sdl = static_cast<SdlAudioDevice&>(AudioSystem::Get().Device());
  ASSERT_TRUE(WaitFor(sdl, 5.0, [&] { return sdl.peakLevel() > 0.1f; }));
  h.Step();
  EXPECT_TRUE(src->isPlaying());
  src->Pause();
  src->UnPause();
  src->Stop();
  h.Step();
  EXPECT_FALSE(src->isPlaying());
}

// Without an output the game runs silent after one warning naming the cause; ALSA's own
// page of errors about the missing output is not printed.
TEST(SdlAudioDevice, FallsBackToTheNullDeviceWithOneWarning) {
  struct Case {
    const char* driver;
    const char* output;       // AUDIODEV, or null to leave it unset
    const char* reasonNamed;  // text the warning holds besides "sound is off"
  };
  const Case cases[] = {
      {"no-such-driver", nullptr, "no-such-driver"},
      {"alsa", "boatgame-no-such-output", "ALSA: Couldn't open audio device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.output) setenv("AUDIODEV", c.output, 1);
    engine::LogCapture log;
    testing::internal::CaptureStderr();
    std::unique_ptr<engine::AudioDevice> device = engine::CreateSdlAudioDevice();
    const std::string printed = testing::internal::GetCapturedStderr();
    unsetenv("AUDIODEV");
    EXPECT_EQ(device->Name(), "null");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "sound is off"));
    EXPECT_TRUE(log.Contains(c.reasonNamed)) << log.Lines()[0].text;
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
  }

  // Outside an opening ALSA's messages are printed as ALSA prints them.
  testing::internal::CaptureStderr();
  snd_pcm_t* pcm = nullptr;
  EXPECT_LT(snd_pcm_open(&pcm, "boatgame-no-such-output", SND_PCM_STREAM_PLAYBACK, 0), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ALSA lib"), std::string::npos);
}

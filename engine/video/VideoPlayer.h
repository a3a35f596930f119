#pragma once
// A video player on FFmpeg: a component that decodes a video file into a texture a raw
// image shows. Give it a source address (a file path or a file:// address), Prepare it,
// and it raises prepareCompleted once the stream is open and its first frame decoded;
// Play then advances the picture with the game's clock (scaled time unless
// useUnscaledTime), headless too, so tests see the real frames and the real end;
// loopPointReached is raised when the last frame has been shown. Events arrive on the
// main thread from the engine's video system, never inside a call.
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace engine {

class Texture;

class VideoPlayer : public Component {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  std::string url;                // the source address
  bool playOnAwake = false;       // play as soon as prepared, when enabled
  bool isLooping = false;         // start again at the end (loopPointReached still raised)
  bool useUnscaledTime = false;   // advance with real time instead of the game's scaled time
  // Where the frames go: created at the frames' size by Prepare when empty, resized to it
  // otherwise. A raw image showing it shows the video.
  std::shared_ptr<Texture> targetTexture;
  // The largest size in pixels the video is shown at (0: the video's own width or
  // height), taken when it is opened: a larger video's frames are scaled down to it once,
  // when decoded (each side on its own, as a raw image stretches its texture over its
  // rectangle; the width taken up to a whole number of 16 pixels), so neither the frames
  // decoded ahead nor the texture hold more pixels than the screen shows. Never scaled up;
  // width() and height() stay the video's.
  int shownWidth = 0;
  int shownHeight = 0;

  Event<VideoPlayer*> prepareCompleted;
  Event<VideoPlayer*> loopPointReached;
  Event<VideoPlayer*, const std::string&> errorReceived;  // the source did not open or decode

  void Prepare();  // opens `url` (again if it changed); Play before prepared prepares first
  void Play();
  void Pause();
  void Stop();  // back to the start, not playing, still prepared
  bool isPrepared() const;
  bool isPlaying() const;
  double time() const;    // seconds of the video shown now
  double length() const;  // seconds; 0 until prepared
  int width() const;      // the video's size once prepared
  int height() const;
  // Releases the render target: the texture's pixels and GPU copy are dropped and the
  // decoder is closed; a later Prepare opens the source again.
  void ReleaseTarget();

  struct State;  // the decoder, owned here and driven by the video system

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<State> state_;
  friend class VideoSystem;
};

}  // namespace engine

#pragma once
// Frame timing, read by game code as Time::deltaTime and friends. The engine writes
// these at the start of every frame; game code writes only timeScale.
namespace engine {

struct Time {
  // Multiplies game time; 0 stops it. Doubles as the pause switch of the game.
  static inline float timeScale = 1.0f;
  // Game seconds of this frame (scaled); inside OnPhysicsStep, the fixed step.
  static inline float deltaTime = 0.0f;
  // Real seconds of this frame.
  static inline float unscaledDeltaTime = 0.0f;
  // Game seconds per physics step.
  static inline float fixedDeltaTime = 0.02f;
  // Game seconds since start (sum of scaled deltas).
  static inline double time = 0.0;
  // Real seconds since start, as of the start of this frame.
  static inline double unscaledTime = 0.0;
  // Real seconds since start; on the virtual clock the same as unscaledTime.
  static inline double realtimeSinceStartup = 0.0;
  // Frames started since the engine booted (the first frame is 1).
  static inline long frameCount = 0;
  // Longest game step of one frame: a hitch does not teleport the game.
  static inline float maximumDeltaTime = 1.0f / 3.0f;

  static void Reset() {
    timeScale = 1.0f;
    deltaTime = unscaledDeltaTime = 0.0f;
    fixedDeltaTime = 0.02f;
    time = unscaledTime = realtimeSinceStartup = 0.0;
    frameCount = 0;
    maximumDeltaTime = 1.0f / 3.0f;
  }
};

}  // namespace engine

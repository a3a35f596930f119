#pragma once
// The game's content in code. RegisterAll registers every scene (in build order) and
// every template and picture with the current engine; boatgame calls it once at boot,
// tests that need the game's world call it after booting their harness.
namespace content {

void RegisterAll();

}  // namespace content

#pragma once
// The game's content in code. RegisterAll registers every template and picture and then
// every scene (each at its build index, content/Scenes.h) with the current engine;
// boatgame calls it once at boot, tests that need the game's world call it after
// booting their harness.
namespace content {

void RegisterAll();

}  // namespace content

#pragma once
// The screens' content on a fresh headless engine: the framework's process-wide state as
// a new process has it before and after every test, the UI system running and the game
// initialised (the progress record of a fresh data folder). Buttons are clicked by their
// objects' names, as the input scripts and the automatic player do.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/headless/Harness.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTesting.h"
#include "game/core/GameManager.h"

class ScreenContentTest : public ::testing::Test {
 protected:
  // Wide and tall reference screens and a smaller one of each shape.
  static constexpr std::pair<int, int> kScreenSizes[] = {{1920, 1080}, {1080, 1920}, {1280, 720}, {720, 1280}};

  ScreenContentTest() {
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>();
    engine::UiSystem::Get();
    GameManager::Instance().InitializeGame();
  }
  ~ScreenContentTest() override {
    harness.reset();
    ResetFrameworkState();
  }

  void Click(const char* name) {
    ASSERT_TRUE(engine::ui::ClickButton(name)) << name;
    harness->Step(2);
  }
  // A `width` x `height` screen, with the layout its next frames give it.
  void Resize(int width, int height) {
    engine::Screen::SetResolution(width, height);
    harness->Step(2);
    engine::UiSystem::Get().Layout();
  }
  static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  }

  std::unique_ptr<engine::Harness> harness;
};

#pragma once
// A headless engine in a fresh data folder, with the framework's process-wide state as
// a new process has it before and after every test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Platform.h"
#include "engine/headless/Harness.h"
#include "game/core/GameManager.h"

class FrameworkTest : public ::testing::Test {
 protected:
  FrameworkTest() { ResetFrameworkState(); }
  ~FrameworkTest() override {
    harness.reset();
    ResetFrameworkState();
  }
  void SetUp() override { Boot(); }

  // Replaces the running engine (and its data folder) by a new one.
  void Boot(engine::EngineDef def = {}) {
    harness.reset();
    harness = std::make_unique<engine::Harness>(std::move(def));
  }
  engine::Engine& engine() { return harness->engine(); }
  engine::LogCapture& log() { return harness->log(); }

  static void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadText(const std::filesystem::path& path) { return engine::ReadFile(path, engine::FileKind::SaveFile).value_or(""); }

  std::unique_ptr<engine::Harness> harness;
};

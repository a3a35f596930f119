#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/headless/Harness.h"

namespace fs = std::filesystem;
using engine::Harness;

namespace {
void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}
}  // namespace

TEST(Platform, PreferencesSurviveARestart) {
  fs::path dir = engine::MakeTempFolder();
  {
    Harness h(engine::EngineDef{.dataDir = dir});
    engine::PlayerPrefs::SetInt("ConsentGiven", 2);
    engine::PlayerPrefs::SetString("Name", "Ann \"the\" Gunner");
    engine::PlayerPrefs::SetFloat("Volume", 0.25f);
  }
  {
    Harness h(engine::EngineDef{.dataDir = dir});
    EXPECT_EQ(engine::PlayerPrefs::GetInt("ConsentGiven"), 2);
    EXPECT_EQ(engine::PlayerPrefs::GetString("Name"), "Ann \"the\" Gunner");
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("Volume"), 0.25f);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Missing", 7), 7);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Name", 3), 3) << "a value of another kind reads as the fallback";
    engine::PlayerPrefs::DeleteKey("ConsentGiven");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("ConsentGiven"));
  }
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file is left behind";
  // A damaged file starts empty instead of failing the boot.
  WriteText(dir / "preferences.json", "{\"ConsentGiven\": 1, ");
  {
    Harness h(engine::EngineDef{.dataDir = dir});
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("ConsentGiven"));
    EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "unreadable"));
  }
  fs::remove_all(dir);
}

TEST(Platform, AtomicWriteReplacesWholeOrReportsAnError) {
  fs::path dir = engine::MakeTempFolder();
  fs::path file = dir / "SavedGame.json";
  EXPECT_FALSE(engine::WriteFileAtomically(file, "first"));
  EXPECT_FALSE(engine::WriteFileAtomically(file, "second"));
  EXPECT_EQ(engine::ReadFile(file).value(), "second");
  auto err = engine::WriteFileAtomically(dir / "missing" / "x.json", "data");
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("cannot create"), std::string::npos);
  EXPECT_EQ(engine::ReadFile(file).value(), "second");
  fs::remove_all(dir);
}

TEST(Platform, Sha256KnownValues) {
  EXPECT_EQ(engine::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(engine::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Platform, SeededRandomRepeatsAndRangesHoldTheirBounds) {
  engine::RandomGenerator a(42), b(42);
  for (int i = 0; i < 100; ++i) {
    int v = a.Range(4, 7);
    EXPECT_EQ(v, b.Range(4, 7));
    EXPECT_GE(v, 4);
    EXPECT_LT(v, 7) << "the upper bound of an integer range is exclusive";
    float f = a.Range(1.5f, 2.5f);
    b.Range(1.5f, 2.5f);
    EXPECT_GE(f, 1.5f);
    EXPECT_LE(f, 2.5f);
  }
  EXPECT_EQ(a.Range(3, 3), 3);
}

TEST(Platform, ResourcesOverlayIsSearchedFirstAndPathsStayInside) {
  fs::path overlay = engine::MakeTempFolder();
  fs::path shipped = engine::MakeTempFolder();
  WriteText(shipped / "Game/Other.json", R"({"from": "shipped"})");
  WriteText(shipped / "secret.json", "{}");
  Harness h(engine::EngineDef{.resourcesOverlay = overlay, .resourcesDir = shipped / "Game"});
  EXPECT_EQ(engine::Resources::LoadSettingsText("Other").value(), R"({"from": "shipped"})");
  EXPECT_FALSE(engine::Resources::LoadSettingsText("../secret")) << "no way out of the resource folders";
  EXPECT_FALSE(engine::Resources::LoadSettingsText("/etc/passwd"));
  // The overlay is searched first.
  WriteText(overlay / "Other.json", R"({"from": "overlay"})");
  EXPECT_EQ(engine::Resources::LoadSettingsText("Other").value(), R"({"from": "overlay"})");
  EXPECT_FALSE(engine::Resources::LoadSettingsText("Nothing/Here"));
  fs::remove_all(overlay);
  fs::remove_all(shipped);
}

TEST(Platform, OpenURLSpawnsTheOpenerWithTheAddressAsOneArgument) {
  fs::path bin = engine::MakeTempFolder();
  fs::path record = bin / "opened.txt";
  WriteText(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

  Harness h;
  EXPECT_TRUE(engine::Application::OpenURL("https://example.com/app?id=1&x=$(touch%20pwned)"));
  EXPECT_FALSE(engine::Application::OpenURL("--help"));
  EXPECT_FALSE(engine::Application::OpenURL("https://example.com/a b"));
  EXPECT_FALSE(engine::Application::OpenURL(""));

  std::string text;
  for (int i = 0; i < 200 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = engine::ReadFile(record).value_or("");
  }
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(text, "1|https://example.com/app?id=1&x=$(touch%20pwned)\n");
  EXPECT_FALSE(fs::exists(bin / "pwned"));
  fs::remove_all(bin);
}

TEST(Platform, ApplicationFacts) {
  Harness h(engine::EngineDef{.productName = "Boat Shooter", .version = "1.2"});
  EXPECT_EQ(engine::Application::productName(), "Boat Shooter");
  EXPECT_EQ(engine::Application::version(), "1.2");
  EXPECT_EQ(engine::Application::persistentDataPath(), h.dataDir());
  EXPECT_EQ(engine::DefaultDataFolder("Boat Shooter").filename(), "Boat Shooter");
  engine::Application::Quit();
  h.engine().Run(-1);  // returns at once: quit was asked for
  EXPECT_TRUE(engine::Application::IsQuitRequested());
}

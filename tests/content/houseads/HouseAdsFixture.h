#pragma once
// A headless engine with the house-ad engine on the wrapper's object, the real view
// templates, a recording wrapper, logging on, and promoted projects whose creatives the
// test writes into the cache (pictures as PNG files of a given size).
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/houseads/HouseAdTemplates.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "game/core/GameManager.h"
#include "game/core/QNSettings.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorAds.h"
#include "engine/core/Engine.h"
#include "tests/game/core/RecordingStandIns.h"

class HouseAdsTest : public ::testing::Test {
 protected:
  HouseAdsTest() {
    ResetFrameworkState();
    VantorAds::OnVideoAdReady().Clear();
    harness = std::make_unique<engine::Harness>();
    content::houseads::RegisterTemplates();
    SharedUtils::EnableLogs = true;
    QN_Wrapper::Register({.instance = [this] { return static_cast<QN_Wrapper*>(&wrapper); }, .ensureObject = {}});
    QNSettings& s = QNSettings::Instance();
    s.enableIconAd = s.enableBannerAd = s.enableInterstitialAd = s.enableIntersitialVideoAd = s.enableVideoAd =
        s.enableNativeAd = s.enableNativeVideoAd = true;
    ads = engine::GameObject::Create("Quillon")->AddComponent<VantorAds>();
    ads->isInitialized = true;
    LoadTemplates(false);
  }
  ~HouseAdsTest() override {
    harness.reset();
    VantorAds::OnVideoAdReady().Clear();
    ResetFrameworkState();
  }

  void LoadTemplates(bool portrait) {
    auto load = [portrait](const char* format) {
      return engine::Resources::LoadTemplate(content::houseads::TemplatePath(portrait, format));
    };
    ads->iconTemplate = load("IconAd");
    ads->bannerTemplate = load("BannerAd");
    ads->interstitialTemplate = load("InterstitialAd");
    ads->interstitialVideoTemplate = load("InterstitialVideoAd");
    ads->videoTemplate = load("VideoAd");
    ads->nativeTemplate = load("NativeAd");
    ads->nativeVideoTemplate = load("NativeVideoAd");
  }

  static std::filesystem::path CacheRoot() { return engine::Application::persistentDataPath(); }

  // A PNG of the given size in one colour at the cache-relative link.
  static void WritePicture(const std::string& link, int width, int height, std::uint32_t rgba = 0xff3366cc) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * height, rgba);
    const std::filesystem::path path = CacheRoot() / link;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4));
  }
  static void WriteBytes(const std::string& link, const std::string& bytes) {
    const std::filesystem::path path = CacheRoot() / link;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // A promoted project with an icon (64 x 48), one large image (320 x 180) and one video
  // link of each kind, all in the cache unless the test removes them; its file positions
  // stand at the first of each. Returns its index in adData.
  int AddProject(const std::string& name, int id) {
    AdData p;
    p.project = id;
    p.name = name;
    p.downloadLink = "https://store.example/app/" + std::to_string(id);
    p.promoMessage = std::vector<std::string>{"Play " + name + " now!"};
    const std::string dir = std::to_string(id) + "/";
    p.iconFileLink = dir + "icon.png";
    p.interstitialFileLink = {dir + "image.png"};
    p.interstitialFileCounter = 0;
    p.videoFileLink = {dir + "video.mp4"};
    p.videoFileCounter = 0;
    p.interstitialVideoLink = {dir + "ivideo.mp4"};
    p.interstitialVideoCounter = 0;
    WritePicture(*p.iconFileLink, 64, 48);
    WritePicture(p.interstitialFileLink[0], 320, 180, 0xff22aa44);
    WriteVideo(p.videoFileLink[0]);
    WriteVideo(p.interstitialVideoLink[0]);
    ads->adData.push_back(p);
    return int(ads->adData.size()) - 1;
  }
  virtual void WriteVideo(const std::string& link) { WriteBytes(link, "not a video"); }

  // Every format lists the project at position 0 and is ready.
  void MakeReady(int index) {
    for (auto* list : {&ads->IconAds, &ads->BannerAds, &ads->InterstitialAds, &ads->InterstitialVideoAds,
                       &ads->VideoAds, &ads->NativeAds, &ads->NativeVideoAds})
      *list = {index};
    ads->currentIcon = ads->currentBanner = ads->currentInterstitial = ads->currentInterstitialVideo =
        ads->currentVideo = ads->currentNative = ads->currentNativeVideo = 0;
    ads->isIconAdReady = ads->isBannerAdReady = ads->isInterstitialAdReady = ads->isInterstitialVideoAdReady =
        ads->isVideoAdReady = ads->isNativeAdReady = ads->isNativeVideoAdReady = true;
  }

  template <class View>
  std::vector<View*> Views() {
    return engine::FindObjectsOfType<View>(true);
  }
  // Log lines of the house-ad engine ("Orvanta: ...").
  int OrvantaLines() const { return harness->log().Count("Orvanta: "); }

  std::unique_ptr<engine::Harness> harness;
  RecordingWrapper wrapper;
  VantorAds* ads = nullptr;
};

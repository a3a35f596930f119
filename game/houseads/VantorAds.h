#pragma once
// VantorAds, the house-ad engine: it promotes the maker's other apps inside the game. At
// start it asks the backend which projects the game promotes (the catalogue) and for the
// creative files of those projects, builds one record per project and one list of
// eligible projects per ad format, and keeps the creatives in a file cache in the data
// folder, fetched again when a file is seven days old. Each format rotates through its
// list one ad ahead (a request makes sure the next ad's files are in the cache), and the
// show operations put the prepared ad on screen through the format's view.
//
// One component per run, on the mediation wrapper's scene-surviving object. What it needs
// of the wrapper (the pacing gate, the analytics reports) it asks of QN_Wrapper.
//
// The start-up, the cache and the rotation are in VantorAds.cpp; the show operations and
// DestroyAd in VantorAdsShow.cpp.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "game/core/Enums.h"

namespace engine {
class Texture;
}

class VantorAdsIcon;
class VantorAdsBanner;
class VantorAdsInterstitial;
class VantorAdsInterstitialVideo;
class VantorAdsVideo;
class VantorAdsNative;
class VantorAdsNativeVideo;

// One promoted project.
struct AdData {
  std::int32_t project = 0;
  std::optional<std::vector<std::string>> promoMessage;  // absent when the catalogue has none
  std::string name;
  std::optional<std::string> iconFileLink;  // absent until an icon entry is read
  std::int32_t interstitialFileCounter = -1;
  std::vector<std::string> interstitialFileLink;
  std::int32_t videoFileCounter = -1;
  std::vector<std::string> videoFileLink;
  std::int32_t interstitialVideoCounter = -1;
  std::vector<std::string> interstitialVideoLink;
  std::string downloadLink;
};

// Wire records of the two start-up replies (member names are the JSON keys).
struct CrossPromoId {
  std::int32_t Project = 0;
};
struct PromoText {
  std::int32_t Project = 0;
  std::string PromoMessage;
};
struct CrossPromoURL {
  std::string Name;
  std::int32_t Project = 0;
  std::int32_t AdType = 0;
  std::string FileLink;
  std::string DownloadLink;
};

class VantorAds final : public engine::Component {
 public:
  static constexpr double kFreshHours = 168;
  static constexpr const char* kTemplateRoot = "VantorInteractive/Quillon/VantorAds/Prefabs/";
  static constexpr const char* kCatalogueScript = "/vantorads/scripts/fetchcpproject.php";
  static constexpr const char* kCreativeListScript = "/vantorads/scripts/fetchcpadurl.php";
  static constexpr const char* kAdsFolder = "/vantorads/ads/";

  // [SECTION] Fields
  std::int32_t currentIcon = -1, currentBanner = -1, currentInterstitial = -1, currentInterstitialVideo = -1,
               currentVideo = -1, currentNative = -1, currentNativeVideo = -1;
  std::int32_t seedValue = -1;
  bool isIconAdReady = false, isBannerAdReady = false, isInterstitialAdReady = false,
       isInterstitialVideoAdReady = false, isVideoAdReady = false, isNativeAdReady = false,
       isNativeVideoAdReady = false;
  std::vector<std::int32_t> IconAds, BannerAds, InterstitialAds, InterstitialVideoAds, VideoAds, NativeAds,
      NativeVideoAds;
  std::vector<std::int32_t> projects;
  std::vector<AdData> adData;
  // Images decoded for the views at each show; owned here.
  std::shared_ptr<engine::Texture> icon, bannerIcon, interstitialIcon, interstitialAdImage, nativeIcon, nativeAdImage;
  // The view templates, null where loading found none.
  const engine::Template* iconTemplate = nullptr;
  const engine::Template* bannerTemplate = nullptr;
  const engine::Template* interstitialTemplate = nullptr;
  const engine::Template* interstitialVideoTemplate = nullptr;
  const engine::Template* videoTemplate = nullptr;
  const engine::Template* nativeTemplate = nullptr;
  const engine::Template* nativeVideoTemplate = nullptr;
  // The view last created for each format; a destroyed view reads as null.
  engine::Ref<VantorAdsIcon> iconView;
  engine::Ref<VantorAdsBanner> bannerView;
  engine::Ref<VantorAdsInterstitial> interstitialView;
  engine::Ref<VantorAdsInterstitialVideo> interstitialVideoView;
  engine::Ref<VantorAdsVideo> videoView;
  engine::Ref<VantorAdsNative> nativeView;
  engine::Ref<VantorAdsNativeVideo> nativeVideoView;
  bool isInitialized = false;
  std::int32_t iconFilesCounter = 0, bannerFilesCounter = 0, interstitialFilesCounter = 0,
               interstitialVideoFilesCounter = 0, videoFilesCounter = 0, nativeFilesCounter = 0,
               nativeVideoFilesCounter = 0;

  // The wall clock the cache ages its files by (a file is fresh while now minus its
  // creation time is below 168 hours); empty: the system clock.
  std::function<std::chrono::system_clock::time_point()> wallClock;

  // Class-wide events; a callback added twice runs twice.
  static engine::Event<>& OnAdsInitialized();
  static engine::Event<>& OnVideoAdReady();

  // [SECTION] Start-up and the creative cache
  void Initialize();
  engine::Routine FetchProjectsMeta();
  engine::Routine ConfigureBaseAds(std::vector<std::int32_t> projects, std::vector<PromoText> promoTxt);
  static std::vector<std::string> GetLinks(std::int32_t project, std::int32_t adType,
                                           const std::vector<CrossPromoURL>& url);
  static std::optional<std::vector<std::string>> GetPromoMessages(std::int32_t project,
                                                                  const std::vector<PromoText>& promoText);
  static bool IsFileFresh(double hours) { return hours < kFreshHours; }
  static bool FileExists(const std::string& path);
  engine::Routine AdDownloadHandler(std::string downloadURL, std::string saveURL, AdTypes adType, int totalFiles);
  void CleanExtraAds();

  // [SECTION] Reading the start-up replies (what the two routines above do with a reply)
  struct Catalogue {
    std::vector<std::int32_t> projects;
    std::vector<PromoText> promoTexts;
  };
  // The catalogue reply's two lines; nothing, with the reason, when it is not that shape.
  static std::optional<Catalogue> ReadCatalogue(std::string_view reply, std::string& why);
  // The creative-list reply; nothing, with the reason, when it is not that shape.
  static std::optional<std::vector<CrossPromoURL>> ReadCreativeList(std::string_view reply, std::string& why);
  // Appends one record per project to adData and fills the format lists from the entries.
  void ImportCreativeList(const std::vector<std::int32_t>& catalogue, const std::vector<CrossPromoURL>& url,
                          const std::vector<PromoText>& promoTxt);
  // The folder the creatives are kept in: the engine's data folder.
  static std::filesystem::path CacheRoot();
  // The cache path of a file link from the server, or nothing (with the reason) when the
  // link may not be used: it must name a file inside the cache folder, with no symbolic
  // link on the way (see README.md). Every read or write of a creative goes through it.
  static std::optional<std::filesystem::path> CachePath(const std::string& link, std::string& why);

  // [SECTION] Rotation and requests
  void RequestIconAd();
  void RequestBanneAd();
  void RequestInterstitialAd();
  void RequestInterstitialVideoAd();
  void RequestVideoAd();
  void RequestNativeAd();
  void RequestNativeVideoAd();
  void AdRequestHandler(AdTypes adType);
  void SetNextAdCounter(AdTypes adType);
  void ShuffleAdCounters();
  void AdRequestCompleted(AdTypes adType, int TotalFiles);
  std::string GetPromoText(int adIndex);
  void OnSceneChanged(const std::string& current, const std::string& next);

  // [SECTION] Showing
  void ShowIconAd();
  void ShowBannerAd();
  bool ShowInterstitialAd();
  bool ShowInterstitialVideoAd();
  void ShowVideoAd();
  void ShowVideoWithPosition(float PosX, float PosY);
  bool ShowNativeAd();
  bool ShowNativeAdWithPosition(float PosX, float PosY);
  bool ShowNativeVideoAd();
  void DestroyAd(AdTypes adType);

 protected:
  void OnDestroy() override;

 private:
  // Hours since the file was created, by wallClock; infinite when its times cannot be read.
  double FileAgeHours(const std::filesystem::path& path) const;
  void Request(AdTypes adType);

  engine::RoutineHandle startup_;  // the catalogue and creative-list requests while they run
  bool sceneChangeSubscribed_ = false;
};

// The show operations of the house-ad engine and DestroyAd: a show checks that its format
// is switched on and ready, reads the ad's files from the creative cache, builds the
// format's view (reused, or new from its template) and requests the next ad at once.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "game/core/QNSettings.h"
#include "game/core/QN_Wrapper.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorAds.h"
#include "game/houseads/VantorAdsBanner.h"
#include "game/houseads/VantorAdsIcon.h"
#include "game/houseads/VantorAdsInterstitial.h"
#include "game/houseads/VantorAdsInterstitialVideo.h"
#include "game/houseads/VantorAdsNative.h"
#include "game/houseads/VantorAdsNativeVideo.h"
#include "game/houseads/VantorAdsVideo.h"

namespace {

constexpr const char* kPacingMessage = "Cannot show interstitial before 30 seconds !";

// [SECTION] The ad of a format and its files

// The project at a format's rotation position, as an index into adData.
std::optional<int> ProjectAt(const VantorAds& ads, const std::vector<std::int32_t>& list, std::int32_t position) {
  if (position < 0 || std::size_t(position) >= list.size()) return std::nullopt;
  const std::int32_t index = list[std::size_t(position)];
  if (index < 0 || std::size_t(index) >= ads.adData.size()) return std::nullopt;
  return index;
}

// The cached file of a link, when it is there. Links come from the backend: one the
// cache refuses (outside the cache folder, or through a symbolic link) counts as missing.
std::optional<std::string> CachedFile(const std::optional<std::string>& link) {
  if (!link) return std::nullopt;
  std::string why;
  const std::optional<std::filesystem::path> path = VantorAds::CachePath(*link, why);
  if (!path || !VantorAds::FileExists(path->string())) return std::nullopt;
  return path->string();
}

std::optional<std::string> LinkAt(const std::vector<std::string>& links, std::int32_t position) {
  if (position < 0 || std::size_t(position) >= links.size()) return std::nullopt;
  return links[std::size_t(position)];
}

std::optional<std::string> LargeImageOf(const AdData& p) {
  return CachedFile(LinkAt(p.interstitialFileLink, p.interstitialFileCounter));
}
std::optional<std::string> InterstitialVideoOf(const AdData& p) {
  return CachedFile(LinkAt(p.interstitialVideoLink, p.interstitialVideoCounter));
}

// [SECTION] Images

// Destroying an image frees its pixels at once, also where a view still shows it: that
// view then shows an empty picture, as it would once the image is gone.
void DestroyImage(std::shared_ptr<engine::Texture>& image) {
  if (!image) return;
  image->Release();
  image.reset();
}

// A new image of the file's own size. A file that does not decode gives an image
// without pixels: the ad still shows and the rotation moves on past it.
std::shared_ptr<engine::Texture> Decode(const std::string& path) {
  engine::Result<std::shared_ptr<engine::Texture>> image = engine::Texture::FromFile(path);
  return image ? *image : engine::Texture::Create(0, 0);
}

// [SECTION] Views

// A new view from the format's template; null when the template did not load or builds
// no such view.
template <class View>
View* NewView(const engine::Template* tmpl) {
  if (!tmpl || !*tmpl) return nullptr;
  engine::GameObject* root = engine::Instantiate(*tmpl);
  if (!root) return nullptr;
  View* view = root->GetComponent<View>();
  if (!view) engine::Destroy(root);
  return view;
}

template <class View>
View* ReuseOrCreate(engine::Ref<View>& slot, const engine::Template* tmpl) {
  if (View* live = slot.Get()) return live;
  View* view = NewView<View>(tmpl);
  slot = view;
  return view;
}

// Destroys every view of the format (at the end of the frame) and forgets the last one,
// so that a show later in this frame already creates a new view.
template <class View>
void DestroyViews(engine::Ref<View>& slot, bool releaseVideo) {
  slot.Reset();
  for (View* view : engine::FindObjectsOfType<View>(true)) {
    if constexpr (requires { view->player; }) {
      if (releaseVideo)
        if (engine::VideoPlayer* p = view->player.Get()) p->ReleaseTarget();
    }
    engine::Destroy(view->gameObject());
  }
}

bool PacingOpen() {
  QN_Wrapper* wrapper = QN_Wrapper::Instance();
  return !wrapper || wrapper->CanShowAd();
}

}  // namespace

// [SECTION] Icon and banner

void VantorAds::ShowIconAd() {
  if (!QNSettings::EnableIconAd() || !isIconAdReady) {
    SharedUtils::ShowWarning_QN("Icon Ad either not enabled or not ready!");
    return;
  }
  const std::optional<int> index = ProjectAt(*this, IconAds, currentIcon);
  if (!index) return;
  const AdData& project = adData[std::size_t(*index)];
  const std::optional<std::string> iconFile = CachedFile(project.iconFileLink);
  if (!iconFile) return;
  DestroyImage(icon);
  icon = Decode(*iconFile);
  VantorAdsIcon* view = ReuseOrCreate(iconView, iconTemplate);
  if (!view) return;
  view->CreateAd(this, project.name, project.downloadLink);
  RequestIconAd();
}

void VantorAds::ShowBannerAd() {
  if (!QNSettings::EnableBannerAd() || !isBannerAdReady) {
    SharedUtils::ShowWarning_QN("Banner Ad either not enabled or not ready!");
    return;
  }
  DestroyImage(bannerIcon);
  const std::optional<int> index = ProjectAt(*this, BannerAds, currentBanner);
  if (!index) return;
  const AdData& project = adData[std::size_t(*index)];
  const std::optional<std::string> iconFile = CachedFile(project.iconFileLink);
  if (!iconFile) return;
  bannerIcon = Decode(*iconFile);
  VantorAdsBanner* view = ReuseOrCreate(bannerView, bannerTemplate);
  if (!view) return;
  view->CreateAd(bannerIcon, project.name, GetPromoText(*index), project.downloadLink);
  RequestBanneAd();
}

// [SECTION] Interstitials

bool VantorAds::ShowInterstitialAd() {
  if (!PacingOpen()) {
    SharedUtils::ShowMessage_QN(kPacingMessage);
    return false;
  }
  if (!QNSettings::EnableInterstitialAd() || !isInterstitialAdReady) {
    SharedUtils::ShowWarning_QN("Interstitial Ad either not enabled or not ready!");
    return false;
  }
  DestroyImage(interstitialIcon);
  DestroyImage(interstitialAdImage);
  const std::optional<int> index = ProjectAt(*this, InterstitialAds, currentInterstitial);
  if (!index) return false;
  const AdData& project = adData[std::size_t(*index)];
  const std::optional<std::string> iconFile = CachedFile(project.iconFileLink);
  const std::optional<std::string> imageFile = LargeImageOf(project);
  if (!iconFile || !imageFile) return false;
  interstitialIcon = Decode(*iconFile);
  interstitialAdImage = Decode(*imageFile);
  VantorAdsInterstitial* view = NewView<VantorAdsInterstitial>(interstitialTemplate);
  if (!view) return false;
  interstitialView = view;
  view->CreateAd(project.name, GetPromoText(*index), project.downloadLink, this);
  RequestInterstitialAd();
  return true;
}

bool VantorAds::ShowInterstitialVideoAd() {
  if (!PacingOpen()) {
    SharedUtils::ShowMessage_QN(kPacingMessage);
    return false;
  }
  if (!QNSettings::EnableIntersitialVideoAd() || !isInterstitialVideoAdReady) {
    SharedUtils::ShowWarning_QN("Interstitial Video Ad either not enabled or not ready!");
    return false;
  }
  DestroyImage(interstitialIcon);
  DestroyImage(interstitialAdImage);
  const std::optional<int> index = ProjectAt(*this, InterstitialVideoAds, currentInterstitialVideo);
  if (!index) return false;
  const AdData& project = adData[std::size_t(*index)];
  const std::optional<std::string> iconFile = CachedFile(project.iconFileLink);
  const std::optional<std::string> videoFile = InterstitialVideoOf(project);
  const std::optional<std::string> imageFile = LargeImageOf(project);
  if (!iconFile || !imageFile || !videoFile) return false;
  interstitialIcon = Decode(*iconFile);
  interstitialAdImage = Decode(*imageFile);
  VantorAdsInterstitialVideo* view = NewView<VantorAdsInterstitialVideo>(interstitialVideoTemplate);
  if (!view) return false;
  interstitialVideoView = view;
  view->CreateAd(project.name, GetPromoText(*index), project.downloadLink, *videoFile, this);
  RequestInterstitialVideoAd();
  return true;
}

// [SECTION] Video

namespace {

// Both video shows: the video when it is ready, else a wait for it through OnVideoAdReady,
// which then shows it without a position.
void ShowVideo(VantorAds& ads, std::optional<engine::Vector2> position) {
  const engine::Delegate<> waiting(&ads, &VantorAds::ShowVideoAd);
  VantorAds::OnVideoAdReady().Remove(waiting);
  if (!QNSettings::EnableVideoAd()) {
    SharedUtils::ShowWarning_QN(position ? "Video Ad not enabled !" : "Video Ad either not enabled or not ready!");
    return;
  }
  const std::optional<int> index = ProjectAt(ads, ads.VideoAds, ads.currentVideo);
  std::optional<std::string> videoFile;
  if (index) {
    const AdData& p = ads.adData[std::size_t(*index)];
    videoFile = CachedFile(LinkAt(p.videoFileLink, p.videoFileCounter));
  }
  if (!ads.isVideoAdReady || !videoFile) {
    VantorAds::OnVideoAdReady().Add(waiting);
    SharedUtils::ShowWarning_QN("Video Ad not ready yet!");
    return;
  }
  const AdData& project = ads.adData[std::size_t(*index)];
  if (VantorAdsVideo* view = ReuseOrCreate(ads.videoView, ads.videoTemplate)) {
    if (position)
      view->CreateAdWithPosition(position->x, position->y, *videoFile, project.name, project.downloadLink, &ads);
    else
      view->CreateAd(*videoFile, project.name, project.downloadLink, &ads);
    ads.RequestVideoAd();
  }
  VantorAds::OnVideoAdReady().Remove(waiting);
}

}  // namespace

void VantorAds::ShowVideoAd() { ShowVideo(*this, std::nullopt); }

void VantorAds::ShowVideoWithPosition(float PosX, float PosY) { ShowVideo(*this, engine::Vector2{PosX, PosY}); }

// [SECTION] Native

namespace {

bool ShowNative(VantorAds& ads, std::optional<engine::Vector2> position) {
  if (!QNSettings::EnableNativeAd() || !ads.isNativeAdReady) {
    SharedUtils::ShowWarning_QN("Native Ad either not enabled or not ready!");
    return false;
  }
  DestroyImage(ads.nativeAdImage);
  DestroyImage(ads.nativeIcon);
  const std::optional<int> index = ProjectAt(ads, ads.NativeAds, ads.currentNative);
  if (!index) return false;
  const AdData& project = ads.adData[std::size_t(*index)];
  const std::optional<std::string> iconFile = CachedFile(project.iconFileLink);
  const std::optional<std::string> imageFile = LargeImageOf(project);
  if (!iconFile || !imageFile) return false;
  ads.nativeIcon = Decode(*iconFile);
  ads.nativeAdImage = Decode(*imageFile);
  VantorAdsNative* view = ReuseOrCreate(ads.nativeView, ads.nativeTemplate);
  if (!view) return false;
  if (position)
    view->CreateAdWithPosition(&ads, position->x, position->y, project.name, ads.GetPromoText(*index),
                               project.downloadLink);
  else
    view->CreateAd(&ads, project.name, ads.GetPromoText(*index), project.downloadLink);
  ads.RequestNativeAd();
  return true;
}

}  // namespace

bool VantorAds::ShowNativeAd() { return ShowNative(*this, std::nullopt); }

bool VantorAds::ShowNativeAdWithPosition(float PosX, float PosY) {
  return ShowNative(*this, engine::Vector2{PosX, PosY});
}

bool VantorAds::ShowNativeVideoAd() {
  if (!QNSettings::EnableNativeVideoAd() || !isNativeVideoAdReady) {
    SharedUtils::ShowWarning_QN("Native Video Ad either not enabled or not ready!");
    return false;
  }
  DestroyImage(nativeIcon);
  const std::optional<int> index = ProjectAt(*this, NativeVideoAds, currentNativeVideo);
  if (!index) return false;
  const AdData& project = adData[std::size_t(*index)];
  const std::optional<std::string> iconFile = CachedFile(project.iconFileLink);
  const std::optional<std::string> videoFile = InterstitialVideoOf(project);
  if (!iconFile || !videoFile) return false;
  nativeIcon = Decode(*iconFile);
  VantorAdsNativeVideo* view = ReuseOrCreate(nativeVideoView, nativeVideoTemplate);
  if (!view) return false;
  view->CreateAd(this, project.name, GetPromoText(*index), *videoFile, project.downloadLink);
  RequestNativeVideoAd();
  return true;
}

// [SECTION] Destroying

void VantorAds::DestroyAd(AdTypes adType) {
  switch (adType) {
    case AdTypes::ICON:
      DestroyViews(iconView, false);
      DestroyImage(icon);
      break;
    case AdTypes::BANNER:
      DestroyViews(bannerView, false);
      DestroyImage(bannerIcon);
      break;
    case AdTypes::INTERSTITIAL:
      DestroyViews(interstitialView, false);
      DestroyImage(interstitialIcon);
      DestroyImage(interstitialAdImage);
      break;
    case AdTypes::INTERSTITIALVIDEO:
      DestroyViews(interstitialVideoView, false);
      DestroyImage(interstitialIcon);
      DestroyImage(interstitialAdImage);
      break;
    case AdTypes::VIDEO:
      // A video hidden while it was still on its way must not appear later by itself:
      // the menu hides it when a level starts, and the level is played in the menu's scene.
      OnVideoAdReady().Remove({this, &VantorAds::ShowVideoAd});
      DestroyViews(videoView, true);
      break;
    case AdTypes::NATIVE:
      DestroyViews(nativeView, false);
      DestroyImage(nativeIcon);
      DestroyImage(nativeAdImage);
      break;
    case AdTypes::NATIVEVIDEO:
      DestroyViews(nativeVideoView, true);
      DestroyImage(nativeIcon);
      DestroyImage(nativeAdImage);
      break;
    default: break;
  }
}

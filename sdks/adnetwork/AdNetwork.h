#pragma once
// The ad network: banners, interstitials and rewarded videos served after an
// initialisation with the application's key. This is the local stand-in of the phone
// build's ad-network SDK, with the same calls and events; it serves test ads only.
//
// Supports: the consent flag, metadata key/value pairs, the integration check (logged),
// initialisation with an application key (an empty key fails), one banner (load with a
// size and a position, display, hide, destroy), one interstitial (load, is-ready, show),
// rewarded video (loaded by the network itself after initialisation and after every
// show; availability, show), the application-pause call. Ads are drawn over the game
// with engine/ui, labelled "Test Ad": a banner strip at the top or the bottom, a
// full-screen interstitial with a close button, a rewarded video with a countdown and a
// close button. Loads take AdNetworkSettings::loadSeconds of real time and can be made
// to fail ("No fill") through the settings. Every call is recorded in order
// (AdNetwork::Calls) and appended to "adnetwork.jsonl" in the data folder.
// Does not support: more than one banner or interstitial at a time, ad clicks, offer
// walls, placements other than the configured rewarded one, capping or pacing of its own.
//
// Events arrive on the main thread in a later frame (after the load delay, or when the
// player closes an ad), never inside a call. Everything needs a running engine.
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "sdks/common/CallRecord.h"

namespace adnetwork {

// The banner sizes of the network, in density-independent points: Banner 320 x 50,
// Large 320 x 90, Rectangle 300 x 250, Smart the full width of the screen x 50.
enum class BannerSize { Banner, Large, Rectangle, Smart };
const char* BannerSizeName(BannerSize size);

// Where the banner goes; the values are the network's own (top 1, bottom 2).
enum class BannerPosition { Top = 1, Bottom = 2 };
const char* BannerPositionName(BannerPosition position);

struct AdError {
  int code = 0;
  std::string description;
  bool operator==(const AdError&) const = default;
};
// The network's error codes.
inline constexpr int kErrorNotInitialized = 1001;  // a load before Init
inline constexpr int kErrorEmptyAppKey = 1002;     // Init without a key
inline constexpr int kErrorNoFill = 1003;          // no ad to serve
inline constexpr int kErrorNotReady = 1004;        // a show with nothing loaded
inline constexpr int kErrorAlreadyShowing = 1005;  // a show while a full-screen ad is up

// The reward of a completed rewarded video.
struct Placement {
  std::string placementName;
  std::string rewardName;
  int rewardAmount = 0;
  bool operator==(const Placement&) const = default;
};

// The events the game subscribes to. They are cleared by AdNetwork::Reset.
struct AdEvents {
  engine::Event<> onInitializationCompleted;
  engine::Event<const AdError&> onInitializationFailed;

  engine::Event<> onBannerLoaded;
  engine::Event<const AdError&> onBannerLoadFailed;

  engine::Event<> onInterstitialReady;
  engine::Event<const AdError&> onInterstitialLoadFailed;
  engine::Event<> onInterstitialOpened;
  engine::Event<> onInterstitialClosed;
  engine::Event<const AdError&> onInterstitialShowFailed;

  engine::Event<bool> onRewardedVideoAvailabilityChanged;
  engine::Event<> onRewardedVideoOpened;
  engine::Event<> onRewardedVideoClosed;
  engine::Event<const Placement&> onRewardedVideoRewarded;
  engine::Event<const AdError&> onRewardedVideoShowFailed;
};

// How the stand-in serves. Read from the settings asset "AdNetwork/AdNetworkSettings"
// (members by these names; --resources can hold another) when the network is first used
// in a process; tests and tools may change them through AdNetwork::Settings().
struct AdNetworkSettings {
  static constexpr const char* kAssetPath = "AdNetwork/AdNetworkSettings";
  double loadSeconds = 1.0;           // real seconds from a load request to its answer
  double fillRate = 1.0;              // share of the loads of every kind that are filled, 0 to 1
  bool bannerFill = true;             // false: banner loads fail with "No fill"
  bool interstitialFill = true;       // false: interstitial loads fail with "No fill"
  bool rewardedVideoFill = true;      // false: no rewarded video becomes available
  double rewardedVideoSeconds = 5.0;  // real seconds the video plays before it rewards
  double rewardedRetrySeconds = 30.0; // real seconds before a failed rewarded load is retried
  Placement rewardedPlacement{"DefaultRewardedVideo", "Coins", 1};
};

// What is on screen, for tests and tools.
enum class ShownAd { None, Interstitial, RewardedVideo };

class AdNetwork {
 public:
  // [SECTION] Start
  // The player's consent to personalised ads; applies to the ads loaded afterwards.
  static void SetConsent(bool consent);
  static void SetMetaData(std::string key, std::string value);
  // Checks the integration and logs what it finds (adapters, keys).
  static void ValidateIntegration();
  // Starts the network with the application key: onInitializationCompleted in the next
  // frame, or onInitializationFailed for an empty key. A second start is ignored.
  static void Init(std::string appKey);
  // The application went to the background (true) or came back (false): a playing
  // rewarded video stops counting while paused.
  static void OnApplicationPause(bool paused);

  // [SECTION] Banner
  // Loads a banner (replacing the one there is); once loaded it is displayed at once
  // and onBannerLoaded fires, or onBannerLoadFailed with the reason.
  static void LoadBanner(BannerSize size, BannerPosition position);
  static void DisplayBanner();
  static void HideBanner();
  // Removes the banner and forgets a load on its way.
  static void DestroyBanner();

  // [SECTION] Interstitial
  // onInterstitialReady after the load delay, or onInterstitialLoadFailed.
  static void LoadInterstitial();
  static bool IsInterstitialReady();
  // Shows the loaded interstitial (onInterstitialOpened, later onInterstitialClosed when
  // the player closes it); without one, onInterstitialShowFailed. A shown interstitial
  // is used up: the next needs a new load.
  static void ShowInterstitial();

  // [SECTION] Rewarded video
  static bool IsRewardedVideoAvailable();
  // Plays the available video: onRewardedVideoOpened; when the player closes it after
  // the countdown, onRewardedVideoRewarded then onRewardedVideoClosed (closed alone when
  // closed early). Without one, onRewardedVideoShowFailed.
  static void ShowRewardedVideo();

  static AdEvents& Events();

  // [SECTION] The stand-in's own surface (tests and tools)
  static AdNetworkSettings& Settings();
  static bool IsInitialized();
  static std::optional<bool> Consent();  // unset until SetConsent
  static std::optional<std::string> MetaData(const std::string& key);
  static ShownAd Shown();
  static bool IsBannerShown();  // a loaded banner is on screen now
  // Every call the game made, in order.
  static const sdks::CallRecord& Calls();
  // Every event raised, in order, under the event's name without "on" (InterstitialClosed),
  // with its values: an error's code and description, a flag, a reward's placement, name
  // and amount. Appended to "adnetwork.jsonl" beside the calls.
  static const sdks::CallRecord& Delivered();
  // Back to the state of a fresh process (tests): no calls, no ads, no subscribers;
  // events not yet delivered are dropped.
  static void Reset();
};

}  // namespace adnetwork

/*
 * Drives advertising as a chain in which each step calls the next: consent, ad-id fetch,
 * analytics, ad network, house ads. After that, network events set the load flags that the banner
 * and interstitial operations read, and a show without a loaded ad becomes a load request. One
 * flag, canShowAd, gates network and house interstitials alike; a timed routine opens it again
 * after each wait. Analytics and house-ad calls look up their component each time, so a call made
 * before that component exists is dropped.
 */
#include "game/mediation/Quillon.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/QNSettings.h"
#include "game/core/QN_MediationSync.h"
#include "game/core/SharedUtils.h"
#include "game/core/Singleton.h"
#include "game/mediation/QN_Facebook.h"
#include "game/mediation/QN_GameAnalytics.h"
#include "game/mediation/QN_PrivacyConsent.h"
#include "sdks/adnetwork/AdNetwork.h"

#include "game/houseads/VantorAds.h"

using adnetwork::AdNetwork;

namespace {
constexpr const char* kPacingClosed = "Cannot show interstitial before 30 seconds !";
constexpr const char* kHousePacingClosed = "Cannot show crosspromo interstitial before 30 seconds !";
}  // namespace

// [SECTION] Creation and registration

void Quillon::RegisterWithFramework() {
  // Both callbacks capture nothing and look the wrapper up on each call, so they stay valid
  // whichever Quillon is alive.
  QN_Wrapper::Register({
      .instance = []() -> QN_Wrapper* { return Quillon::Instance(); },
      .ensureObject =
          [] {
            // The second search includes inactive objects, so a wrapper that sits in the scene but
            // is not yet the instance does not get a twin.
            if (Quillon::Instance() || engine::FindObjectOfType<Quillon>(/*includeInactive=*/true)) return;
            engine::GameObject::Create("Quillon")->AddComponent<Quillon>();
          },
  });
}

void Quillon::OnCreate() {
  // A later copy stops here, before it reads settings or starts a timer of its own.
  if (!KeepSingleInstance(instance_, this)) return;
  adTimer = QNSettings::GetAdTimer();
  // With the timer enabled the gate starts closed, so even the first interstitial waits a full
  // interval.
  if (QNSettings::IsAdTimerEnabled()) {
    canShowAd = false;
    StartAdTimer();
  } else {
    canShowAd = true;
  }
}

void Quillon::OnDestroy() {
  // The network's events outlive this component. Delegates are told apart by their
  // object, so a later copy going leaves the live wrapper's in place.
  RemoveDelegates();
}

void Quillon::OnApplicationPause(bool isPaused) {
  // The network hears of pauses only once InitializeMediation has found a key and started it.
  if (isInitialized) AdNetwork::OnApplicationPause(isPaused);
}

// [SECTION] Start sequence

void Quillon::Initialize() {
  // The consent component doubles as the "already started" mark: a second call ends here even if
  // the first consent flow is still running.
  if (gameObject()->GetComponent<QN_PrivacyConsent>()) return;
  QN_PrivacyConsent* privacy = gameObject()->AddComponent<QN_PrivacyConsent>();
  _Privacy = privacy;
  // The consent component keeps these callbacks, so they hold a checked reference instead of a
  // bare `this`; once the wrapper is gone they do nothing and IsInitialized answers false.
  engine::Ref<Quillon> self = this;
  privacy->SetHost({
      .IsInitialized = [self] { return self && self->isInitialized; },
      .StartMediation =
          [self] {
            if (self) self->StartMediation();
          },
      .SetGDPRConsent =
          [self] {
            if (self) self->SetGDPRConsent();
          },
  });
  // Runs after SetHost so that the flow has its callbacks from its first step.
  privacy->InitializePrivacy();
}

void Quillon::StartMediation() {
  // One fetch at a time: the dialog closed again while the ids are on their way would
  // otherwise start the network twice.
  if (fetching_ || isInitialized) return;
  // Raised before the routine starts. If the callback ran inside StartRoutine, raising the flag
  // afterwards would leave it up and block every later start.
  fetching_ = true;
  SharedUtils::ShowMessage_QN("Initializing Mediation!");
  // The routine is this component's: it ends with it, so `this` outlives every step.
  StartRoutine(QN_MediationSync::FetchMediationData([this](bool fetched) {
    fetching_ = false;
    // The fetch may have changed the settings, so the interval is read again. A wait already
    // running keeps the length it started with.
    if (fetched)
      adTimer = QNSettings::GetAdTimer();
    else
      QNSettings::HandPartnerKeys();  // the import did not run: the partner SDKs take the shipped keys
    LoadConsentView();
  }));
}

void Quillon::LoadConsentView() {
  // Analytics starts here, once the ad-ID import has handed the service its keys, so that
  // the level, scene and house-ad events of the run reach it whether or not the network
  // starts.
  StartAnalytics();
  InitializeMediation();
}

// Ends in one of two states: with a key the network is started and listened to, without one only
// the house ads start. In the second case isInitialized stays false, so StartMediation can run the
// fetch again.
void Quillon::InitializeMediation() {
  QN_MediationSync::SetMediationKey(MED_KEY);
  // Tested after SetMediationKey, so the decision rests on MED_KEY as that call leaves it.
  if (MED_KEY.empty()) {
    isInitialized = false;
    SharedUtils::ShowError_QN("Mediation key is empty. Aborting initialization !");
  } else {
    // Set before the event so that a subscriber asking IsInitialized() gets true. Subscribers
    // still run ahead of AdNetwork::Init and cannot count on a started network.
    isInitialized = true;
    if (!OnMediationInitialized.Empty()) OnMediationInitialized.Invoke();
    // Reads the player's choice afresh, because the two calls below pass ConsentGiven on. Consent
    // and metadata go in before Init so that the network starts with them.
    SetGDPRConsent();
    AdNetwork::SetConsent(ConsentGiven);
    // The flag is the inverse of consent: consent given sends "false", consent refused sends
    // "true".
    AdNetwork::SetMetaData("do_not_sell", ConsentGiven ? "false" : "true");
    AdNetwork::SetMetaData("is_child_directed", "false");
    AdNetwork::SetMetaData("AdColony_COPPA", "false");
    AdNetwork::SetMetaData("AppLovin_AgeRestrictedUser", "false");
    if (QNSettings::GetValidation()) AdNetwork::ValidateIntegration();
    AdNetwork::Init(MED_KEY);
    SetupBannerDelegates();
    SetupInterstitialDelegates();
    SetupRewardedVideoDelegates();
  }
  // Outside the branch because house ads do not depend on the network key.
  StartCrosspromo();
}

void Quillon::SetGDPRConsent() { ConsentGiven = QN_PrivacyConsent::ConsentGiven(); }

void Quillon::ShowConsentDialogue() {
  // Null until Initialize has added the component; the call then does nothing.
  if (QN_PrivacyConsent* privacy = _Privacy.Get()) privacy->ShowConsent();
}

void Quillon::HideConsentDialogue() {
  if (QN_PrivacyConsent* privacy = _Privacy.Get()) privacy->HideConsent();
}

void Quillon::StartAnalytics() {
  SharedUtils::ShowMessage_QN("Initializing Analytics !");
  // LoadConsentView can run again after an empty key, so each component is added only if it is
  // absent.
  if (!gameObject()->GetComponent<QN_GameAnalytics>()) {
    QN_GameAnalytics* analytics = gameObject()->AddComponent<QN_GameAnalytics>();
    // Stored before InitializeAnalytics so that events forwarded during its start already find the
    // component.
    _GameAnalytics = analytics;
    analytics->InitializeAnalytics();
  }
  if (!gameObject()->GetComponent<QN_Facebook>()) gameObject()->AddComponent<QN_Facebook>();
}

// [SECTION] Ad-network delegates

void Quillon::SetupBannerDelegates() {
  adnetwork::AdEvents& e = AdNetwork::Events();
  // Removing before adding keeps a single subscription however often setup runs. The freshly built
  // delegate matches the earlier one because it names the same object and method; on the first run
  // there is nothing to remove. The other two setup methods follow the same pattern.
  e.onBannerLoaded -= engine::Delegate<>(this, &Quillon::BannerAdLoadedEvent);
  e.onBannerLoaded += engine::Delegate<>(this, &Quillon::BannerAdLoadedEvent);
  e.onBannerLoadFailed -= engine::Delegate<const adnetwork::AdError&>(this, &Quillon::BannerAdLoadFailedEvent);
  e.onBannerLoadFailed += engine::Delegate<const adnetwork::AdError&>(this, &Quillon::BannerAdLoadFailedEvent);
}

void Quillon::SetupInterstitialDelegates() {
  adnetwork::AdEvents& e = AdNetwork::Events();
  e.onInterstitialReady -= engine::Delegate<>(this, &Quillon::InterstitialAdReadyEvent);
  e.onInterstitialReady += engine::Delegate<>(this, &Quillon::InterstitialAdReadyEvent);
  e.onInterstitialClosed -= engine::Delegate<>(this, &Quillon::InterstitialAdClosedEvent);
  e.onInterstitialClosed += engine::Delegate<>(this, &Quillon::InterstitialAdClosedEvent);
}

void Quillon::SetupRewardedVideoDelegates() {
  adnetwork::AdEvents& e = AdNetwork::Events();
  const engine::Delegate<bool> availability(this, &Quillon::RewardedVideoAvailabilityChangedEvent);
  e.onRewardedVideoAvailabilityChanged -= availability;
  e.onRewardedVideoAvailabilityChanged += availability;
  const engine::Delegate<const adnetwork::Placement&> rewarded(this, &Quillon::RewardedVideoAdRewardedEvent);
  e.onRewardedVideoRewarded -= rewarded;
  e.onRewardedVideoRewarded += rewarded;
}

// Mirrors the three setup methods. An event subscribed there needs its removal here too, or the
// network would keep calling a destroyed component.
void Quillon::RemoveDelegates() {
  adnetwork::AdEvents& e = AdNetwork::Events();
  e.onBannerLoaded -= engine::Delegate<>(this, &Quillon::BannerAdLoadedEvent);
  e.onBannerLoadFailed -= engine::Delegate<const adnetwork::AdError&>(this, &Quillon::BannerAdLoadFailedEvent);
  e.onInterstitialReady -= engine::Delegate<>(this, &Quillon::InterstitialAdReadyEvent);
  e.onInterstitialClosed -= engine::Delegate<>(this, &Quillon::InterstitialAdClosedEvent);
  e.onRewardedVideoAvailabilityChanged -= engine::Delegate<bool>(this, &Quillon::RewardedVideoAvailabilityChangedEvent);
  e.onRewardedVideoRewarded -=
      engine::Delegate<const adnetwork::Placement&>(this, &Quillon::RewardedVideoAdRewardedEvent);
}

// [SECTION] Pacing

void Quillon::StartAdTimer() { StartRoutine(AdTimerRoutine()); }

engine::Routine Quillon::AdTimerRoutine() {
  // The interval is read when the wait starts; a later change applies to later waits.
  const double seconds = adTimer;
  co_await engine::RealSeconds(seconds);
  canShowAd = true;
}

void Quillon::ResetAdTimer() {
  // With pacing off the gate is left as it is, so nothing here closes it.
  if (!QNSettings::IsAdTimerEnabled()) return;
  // Closed before the wait starts; AdTimerRoutine is what opens it again.
  canShowAd = false;
  StartAdTimer();
}

// [SECTION] Network banner

void Quillon::RequestBanner() {
  // Lowered first, so until BannerAdLoadedEvent arrives ShowBanner asks for a load instead of
  // displaying.
  isBannerLoaded = false;
  SharedUtils::ShowMessage_QN("Requesting Banner.");
  AdNetwork::LoadBanner(QNSettings::GetBannerSize(), QNSettings::GetBannerPosition());
}

bool Quillon::IsBannerAvailable() {
  if (isBannerLoaded) return true;
  // Not a pure query: each false answer has also sent a load request.
  RequestBanner();
  return false;
}

void Quillon::ShowBanner() {
  if (!isBannerLoaded) {
    // This call only starts the load. The banner does not appear by itself when it arrives, so the
    // caller has to show it again, for instance on OnBannerAdLoaded.
    RequestBanner();
    return;
  }
  SharedUtils::ShowMessage_QN("Showing Banner.");
  AdNetwork::DisplayBanner();
}

void Quillon::HideBanner() {
  SharedUtils::ShowMessage_QN("Destroying Banner.");
  AdNetwork::DestroyBanner();
  // The banner was destroyed, not just hidden, so a new one is requested at once to have it ready
  // for the next ShowBanner.
  RequestBanner();
}

void Quillon::BannerAdLoadedEvent() {
  SharedUtils::ShowMessage_QN("Banner Loaded.");
  isBannerLoaded = true;
  // A loaded banner stays out of sight until ShowBanner. Hiding comes before the event so that a
  // subscriber that calls ShowBanner from its callback is not undone afterwards.
  AdNetwork::HideBanner();
  if (!OnBannerAdLoaded.Empty()) OnBannerAdLoaded.Invoke();
}

void Quillon::BannerAdLoadFailedEvent(const adnetwork::AdError& error) {
  // No retry is started here; while the flag is down, the next ShowBanner or IsBannerAvailable
  // asks again.
  SharedUtils::ShowMessage_QN("Banner Failed to load: " + error.description);
}

// [SECTION] Network interstitial

void Quillon::RequestInterstitial() {
  isInterstitialLoaded = false;
  SharedUtils::ShowMessage_QN("Requesting Interstitial.");
  AdNetwork::LoadInterstitial();
}

bool Quillon::IsInterstitialAvailable() {
  if (isInterstitialLoaded) return true;
  RequestInterstitial();
  return false;
}

bool Quillon::ShowInterstitial() {
  // The gate is tested before the load state, so a refused call sends no load request. A false
  // answer means that nothing was shown, whichever test failed.
  if (!canShowAd) {
    SharedUtils::ShowMessage_QN(kPacingClosed);
    return false;
  }
  if (!isInterstitialLoaded) {
    RequestInterstitial();
    return false;
  }
  SharedUtils::ShowMessage_QN("Showing Interstitial.");
  AdNetwork::ShowInterstitial();
  return true;
}

void Quillon::InterstitialAdReadyEvent() {
  SharedUtils::ShowMessage_QN("Interstitial Loaded.");
  isInterstitialLoaded = true;
}

void Quillon::InterstitialAdClosedEvent() {
  // The wait counts from the close, not from the show: with adTimer at 30, an ad shown at second
  // 100 and closed at 115 opens the gate at 145. The next ad is requested straight away so that it
  // can load during the wait.
  ResetAdTimer();
  RequestInterstitial();
}

// [SECTION] Rewarded video

bool Quillon::IsRewardedVideoAvailable() { return AdNetwork::IsRewardedVideoAvailable(); }

void Quillon::ShowRewardedVideo() {
  // Unlike the banner and interstitial, a missing rewarded video triggers no load request here.
  if (!IsRewardedVideoAvailable()) return;
  SharedUtils::ShowMessage_QN("Showing RewardedVideo.");
  AdNetwork::ShowRewardedVideo();
}

void Quillon::RewardedVideoAvailabilityChangedEvent(bool available) {
  isRewardedVideoAvailable = available;
  SharedUtils::ShowMessage_QN("RewardedVideo Loaded.");
}

void Quillon::RewardedVideoAdRewardedEvent(const adnetwork::Placement& /*placement*/) {
  SharedUtils::ShowMessage_QN("RewardedVideo completed.");
  // Raised by the network's reward event, not by the video closing. Subscribers get no placement
  // data.
  if (!OnRewardedVideoCompleted.Empty()) OnRewardedVideoCompleted.Invoke();
}

// [SECTION] Analytics forwarding

void Quillon::SceneLoadEvent(const std::string& LevelName) {
  if (QN_GameAnalytics* a = _GameAnalytics.Get()) a->SceneLoadEvent(LevelName);
}

void Quillon::SceneLoadEvent(const std::string& LevelName, std::int32_t LevelIndex) {
  if (QN_GameAnalytics* a = _GameAnalytics.Get()) a->SceneLoadEvent(LevelName, LevelIndex);
}

void Quillon::LevelStartEvent(std::int32_t LevelIndex) {
  // Analytics takes the level as text, so index 7 is sent as "7".
  if (QN_GameAnalytics* a = _GameAnalytics.Get()) a->LevelStartEvent(std::to_string(LevelIndex));
}

void Quillon::LevelWinEvent(std::int32_t LevelIndex) {
  if (QN_GameAnalytics* a = _GameAnalytics.Get()) a->LevelWinEvent(std::to_string(LevelIndex));
}

void Quillon::LevelFailedEvent(std::int32_t LevelIndex) {
  if (QN_GameAnalytics* a = _GameAnalytics.Get()) a->LevelFailedEvent(std::to_string(LevelIndex));
}

void Quillon::CrossPromoAdDisplayed(AdTypes adType, const std::string& ApplicationName) {
  if (QN_GameAnalytics* a = _GameAnalytics.Get()) a->CrossPromoAdDisplayed(adType, ApplicationName);
}

void Quillon::CrossPromoAdClicked(AdTypes adType, const std::string& ApplicationName) {
  if (QN_GameAnalytics* a = _GameAnalytics.Get()) a->CrossPromoAdClicked(adType, ApplicationName);
}

// [SECTION] House ads
//
// Every house-ad operation goes through here to the house-ad engine VantorAds
// (game/houseads). A show that answers reports whether the engine really showed the ad:
// a ready format whose files are gone, or whose view cannot be built, answers false, so
// the placement policy falls back to a network interstitial instead of hiding the banner
// for an ad that never appeared.

bool Quillon::IsCrossPromoInitialized() const {
  const VantorAds* engine = HouseAds();
  // False both before the engine exists and while its own start is unfinished.
  return engine && engine->isInitialized;
}

void Quillon::StartCrosspromo() {
  if (gameObject()->GetComponent<VantorAds>()) return;
  SharedUtils::ShowMessage_QN("Initializing Crosspromo!");
  VantorAds* engine = gameObject()->AddComponent<VantorAds>();
  // Stored before Initialize so that house-ad calls made during the engine's start can reach it.
  _VantorAds = engine;
  engine->Initialize();
}

namespace {
// The engine, or null with a warning (the operations expect StartCrosspromo to have run).
VantorAds* Engine(const Quillon& q) {
  if (VantorAds* engine = q.HouseAds()) return engine;
  SharedUtils::ShowWarning_QN("House ads are not started yet !");
  return nullptr;
}
}  // namespace

void Quillon::ShowCrosspromoIcon() {
  if (VantorAds* e = Engine(*this)) e->ShowIconAd();
}
// The hide operations in this section end in DestroyCrossPromo, each with its own ad type.
void Quillon::HideCrosspromoIcon() { DestroyCrossPromo(AdTypes::ICON); }
void Quillon::ShowCrosspromoBanner() {
  if (VantorAds* e = Engine(*this)) e->ShowBannerAd();
}
void Quillon::HideCrosspromoBanner() { DestroyCrossPromo(AdTypes::BANNER); }

bool Quillon::ShowCrosspromoInterstitial() {
  // Shares the gate with the network interstitial. It is tested before the engine lookup, so a
  // closed gate logs only the pacing message. Showing the ad does not close the gate; that takes a
  // ResetAdTimer call.
  if (!canShowAd) {
    SharedUtils::ShowMessage_QN(kHousePacingClosed);
    return false;
  }
  VantorAds* e = Engine(*this);
  if (!e || !e->isInterstitialAdReady) return false;
  return e->ShowInterstitialAd();
}

bool Quillon::ShowCrosspromoInterstitialVideo() {
  if (!canShowAd) {
    SharedUtils::ShowMessage_QN(kHousePacingClosed);
    return false;
  }
  VantorAds* e = Engine(*this);
  // The video format has its own ready flag, so it can be refused while the still interstitial is
  // available, and the other way round.
  if (!e || !e->isInterstitialVideoAdReady) return false;
  return e->ShowInterstitialVideoAd();
}

void Quillon::ShowCrosspromoVideo() {
  if (VantorAds* e = Engine(*this)) e->ShowVideoAd();
}
void Quillon::ShowCrosspromoVideoWithPosition(float PosX, float PosY) {
  if (VantorAds* e = Engine(*this)) e->ShowVideoWithPosition(PosX, PosY);
}
void Quillon::HideCrosspromoVideo() { DestroyCrossPromo(AdTypes::VIDEO); }

bool Quillon::ShowCrosspromoNativeAd() {
  VantorAds* e = Engine(*this);
  // Native ads skip the pacing gate; only the engine and its ready flag decide.
  if (!e || !e->isNativeAdReady) return false;
  return e->ShowNativeAd();
}

bool Quillon::ShowCrosspromoNativeAdWithPosition(float PosX, float PosY) {
  VantorAds* e = Engine(*this);
  if (!e || !e->isNativeAdReady) return false;
  return e->ShowNativeAdWithPosition(PosX, PosY);
}

bool Quillon::ShowCrosspromoNativeVideoAd() {
  VantorAds* e = Engine(*this);
  if (!e || !e->isNativeVideoAdReady) return false;
  return e->ShowNativeVideoAd();
}

bool Quillon::ShowCrosspromoNativeVideoAdWithPosition(float PosX, float PosY) {
  VantorAds* e = Engine(*this);
  if (!e || !e->isNativeVideoAdReady) return false;
  return e->ShowNativeAdWithPosition(PosX, PosY);  // the native ad at that position
}

void Quillon::HideCrosspromoNativeAd() { DestroyCrossPromo(AdTypes::NATIVE); }
void Quillon::HideCrosspromoNativeVideoAd() { DestroyCrossPromo(AdTypes::NATIVEVIDEO); }

void Quillon::DestroyCrossPromo(AdTypes adtype) {
  // Without an engine this logs the warning and leaves nothing to destroy.
  if (VantorAds* e = Engine(*this)) e->DestroyAd(adtype);
}

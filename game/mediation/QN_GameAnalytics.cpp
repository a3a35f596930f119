/*
 * Turns game events into analytics calls, each with a log line through Report. InitializeAnalytics
 * loads the SDK's object, places a copy under this one and only then starts the service. Scene and
 * level methods send progression events directly, while ad displays and clicks meet in
 * CrossPromoAdEvent, which maps the house-ad kind to the service's own ad type.
 */
#include "game/mediation/QN_GameAnalytics.h"

#include <cctype>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/core/SharedUtils.h"
#include "sdks/analytics/Analytics.h"

using analytics::AdAction;
using analytics::AdType;
using analytics::Analytics;
using analytics::ProgressionStatus;

namespace {

// Every line names the service first.
void Report(const std::string& line) {
  SharedUtils::ShowMessage_QN(std::string(QN_GameAnalytics::kServiceName) + ": " + line);
}

// The analytics ad type of a house-ad kind; none for rewarded videos and unknown kinds.
std::optional<AdType> AnalyticsAdType(AdTypes adType) {
  // Several kinds share one service type: ICON and BANNER both report as Banner, and the id built
  // in CrossPromoAdEvent keeps them apart.
  switch (adType) {
    case AdTypes::ICON:
    case AdTypes::BANNER: return AdType::Banner;
    case AdTypes::INTERSTITIAL:
    case AdTypes::INTERSTITIALVIDEO: return AdType::Interstitial;
    case AdTypes::NATIVE:
    case AdTypes::NATIVEVIDEO: return AdType::OfferWall;
    case AdTypes::VIDEO: return AdType::Video;
    case AdTypes::REWARDED: return std::nullopt;
  }
  return std::nullopt;
}

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, which a plain char can hold,
  // hence the cast.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void QN_GameAnalytics::InitializeAnalytics() {
  Report("Setting up GameAnalytics !");
  gameAnalyticsTemplate_ = engine::Resources::LoadTemplate(Analytics::kTemplatePath);
  // Returning here skips both the copy and Initialize, so the service is not started without its
  // object, and the pointer stays null.
  if (!gameAnalyticsTemplate_) {
    engine::Log::Error(std::string("Orvanta: the analytics object \"") + Analytics::kTemplatePath +
                       "\" is missing from the resources; analytics stays off");
    return;
  }
  engine::Instantiate(*gameAnalyticsTemplate_, transform());
  Analytics::Initialize();
}

// [SECTION] Progression

void QN_GameAnalytics::SceneLoadEvent(const std::string& LevelName) {
  Analytics::AddProgressionEvent(ProgressionStatus::Start, LevelName);
  Report("Scene Started -> Scene Name : " + LevelName);
}

void QN_GameAnalytics::SceneLoadEvent(const std::string& LevelName, int LevelIndex) {
  // The index goes out as a second progression part, so level 3 of a scene is reported apart from
  // the scene alone.
  const std::string index = std::to_string(LevelIndex);
  Analytics::AddProgressionEvent(ProgressionStatus::Start, LevelName, index);
  Report("Scene Started -> Scene Name : " + LevelName + " | Level : " + index);
}

void QN_GameAnalytics::LevelStartEvent(const std::string& LevelIndex) {
  Analytics::AddProgressionEvent(ProgressionStatus::Start, LevelIndex);
  Report("Level Start -> Level : " + LevelIndex);
}

void QN_GameAnalytics::LevelWinEvent(const std::string& LevelIndex) {
  Analytics::AddProgressionEvent(ProgressionStatus::Complete, LevelIndex);
  Report("Level Win -> Level : " + LevelIndex);
}

void QN_GameAnalytics::LevelFailedEvent(const std::string& LevelIndex) {
  Analytics::AddProgressionEvent(ProgressionStatus::Fail, LevelIndex);
  Report("Level Fail -> Level : " + LevelIndex);
}

// [SECTION] House ads

void QN_GameAnalytics::CrossPromoAdDisplayed(AdTypes adType, const std::string& ApplicationName) {
  CrossPromoAdEvent(false, adType, ApplicationName);
}

void QN_GameAnalytics::CrossPromoAdClicked(AdTypes adType, const std::string& ApplicationName) {
  CrossPromoAdEvent(true, adType, ApplicationName);
}

void QN_GameAnalytics::CrossPromoAdEvent(bool clicked, AdTypes adType, const std::string& ApplicationName) {
  const std::string kind = EnumName(adType);
  // A kind without a service type, such as REWARDED, sends no ad event but is still logged below.
  // For a kind named ICON the id is "vantoradicon", sent with the app's name.
  if (std::optional<AdType> type = AnalyticsAdType(adType))
    Analytics::AddAdEvent(clicked ? AdAction::Clicked : AdAction::Show, *type, "vantorad" + Lower(kind),
                          ApplicationName);
  Report("VantorAds [" + kind + "] : " + (clicked ? "Clicked" : "Displayed") +
         " -> Application Name : " + ApplicationName + " Platform: " + EnumName(SharedUtils::Platform));
}

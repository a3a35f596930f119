// The views on the real templates: the icon's rotation in game time, the interstitial's
// close delay in real time, the click that opens once and reports once, the reported
// types, the random rating and the banner's close control.
#include <regex>
#include <string>

#include "engine/ui/UiTesting.h"
#include "game/houseads/VantorAdsBanner.h"
#include "game/houseads/VantorAdsIcon.h"
#include "game/houseads/VantorAdsInterstitial.h"
#include "game/houseads/VantorAdsNative.h"
#include "tests/content/houseads/HouseAdsFixture.h"
#include "tests/support/RecordingOpener.h"

namespace {

// Runs the icon, banner, interstitial and native views on one ready project. Icon rotation is
// measured in game time, which slows with the time scale, and the interstitial's close delay in
// real time, so the tests choose between RunGameSeconds and the harness's RunSeconds accordingly.
class VantorAdsViewsTest : public HouseAdsTest {
 protected:
  int project = AddProject("Sky Racer", 5);
  VantorAdsViewsTest() { MakeReady(project); }

  // Runs game time forward by `seconds` at the current time scale (or real time when
  // the game is paused, as the harness counts real seconds).
  void RunGameSeconds(double seconds) {
    // The target is fixed once, from the time at the call. The small allowance below accepts a sum
    // of frame times that ends a hair short of it, which would otherwise cost one frame more.
    const double until = engine::Time::time + seconds;
    harness->StepUntil([&] { return engine::Time::time + 1e-6 >= until; });
  }
  int IconDisplays() const { return wrapper.Count("CrossPromoAdDisplayed ICON Sky Racer"); }
};

TEST_F(VantorAdsViewsTest, IconRotatesEveryIconTimeSecondsOfGameTime) {
  for (float iconTime : {12.0f, 30.0f}) {
    SCOPED_TRACE(iconTime);
    // Each pass starts with a new view, so the icon time set in the first pass does not carry
    // over.
    ads->DestroyAd(AdTypes::ICON);
    harness->Step();
    ads->ShowIconAd();
    ads->iconView->IconTime = iconTime;  // as the template would set it
    // Changing the field does not touch a timer already running; only this second show starts one
    // with the new value.
    ads->ShowIconAd();                   // the timer starts with the template's value
    // Drops the displays of the two shows above, so the counts below are rotations only.
    wrapper.calls.clear();
    // For 12 seconds: nothing at 11.5, one rotation by 12.1 and the second by 24.1, which shows
    // that the timer starts again after each.
    RunGameSeconds(iconTime - 0.5);
    EXPECT_EQ(IconDisplays(), 0);
    RunGameSeconds(0.6);
    EXPECT_EQ(IconDisplays(), 1);
    RunGameSeconds(iconTime);
    EXPECT_EQ(IconDisplays(), 2);
  }
}

TEST_F(VantorAdsViewsTest, IconRotationWaitsWhileTheGameIsPaused) {
  ads->ShowIconAd();
  wrapper.calls.clear();
  engine::Time::timeScale = 0.01f;
  harness->RunSeconds(60);
  EXPECT_EQ(IconDisplays(), 0) << "60 real seconds are 0.6 s of paused game time";
  engine::Time::timeScale = 1;
  // The 0.6 game seconds gathered while paused still count: with 11.5 more they make 12.1, just
  // past the 12 second rotation. A timer on real time would have fired during the 60 seconds
  // above.
  RunGameSeconds(11.5);
  EXPECT_EQ(IconDisplays(), 1);
}

TEST_F(VantorAdsViewsTest, IconKeepsItsIconAndStopsRotatingWhenTheNextIsNotReady) {
  ads->ShowIconAd();
  VantorAdsIcon* view = ads->iconView.Get();
  std::shared_ptr<engine::Texture> shown = view->Components.Icon->texture;
  ads->isIconAdReady = false;
  wrapper.calls.clear();
  // Just past the rotation at 12 seconds, which now finds the next icon not ready and is refused
  // once.
  RunGameSeconds(12.1);
  EXPECT_EQ(harness->log().Count("Orvanta: Icon Ad either not enabled or not ready!"), 1);
  EXPECT_EQ(view->Components.Icon->texture, shown);
  EXPECT_GT(shown->width(), 0);
  ads->isIconAdReady = true;
  // Long enough for two more rotations, although the icon is ready again: a refused show does not
  // start the timer anew.
  RunGameSeconds(30);
  EXPECT_EQ(IconDisplays(), 0) << "the rotation stopped";
  EXPECT_EQ(view->Components.Name->text(), "Sky Racer");
}

// Each rebuild fills the same view and its same button. If the click handlers added up, five shows
// would open the store five times for one click.
TEST_F(VantorAdsViewsTest, AViewRebuiltFiveTimesOpensOnceAndReportsOnceAClick) {
  RecordingOpener opener;
  for (int i = 0; i < 5; ++i) ads->ShowIconAd();
  harness->Step();
  ASSERT_TRUE(engine::ui::ClickButton("DownloadBtn"));
  harness->Step(2);
  EXPECT_EQ(wrapper.Count("CrossPromoAdClicked ICON Sky Racer"), 1);
  EXPECT_EQ(opener.Opened(1), std::vector<std::string>{"https://store.example/app/5"});
}

// Each view reports its display and its click under its own type.
TEST_F(VantorAdsViewsTest, ViewsReportDisplaysAndClicksUnderTheirType) {
  struct Case {
    const char* type;
    std::function<void(VantorAds&)> show;
  };
  const std::vector<Case> cases = {
      {"ICON", [](VantorAds& a) { a.ShowIconAd(); }},
      {"BANNER", [](VantorAds& a) { a.ShowBannerAd(); }},
      {"INTERSTITIAL", [](VantorAds& a) { a.ShowInterstitialAd(); }},
      {"NATIVE", [](VantorAds& a) { a.ShowNativeAd(); }},
  };
  RecordingOpener opener;
  std::size_t opened = 0;
  // The views share the button name "DownloadBtn", so each pass must end with its view gone.
  // Destroying all four formats covers whichever one was shown, and the calls for the others find
  // nothing to do.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    wrapper.calls.clear();
    c.show(*ads);
    harness->Step();
    ASSERT_TRUE(engine::ui::ClickButton("DownloadBtn"));
    harness->Step(2);
    EXPECT_EQ(wrapper.calls, (std::vector<std::string>{std::string("CrossPromoAdDisplayed ") + c.type + " Sky Racer",
                                                       std::string("CrossPromoAdClicked ") + c.type + " Sky Racer"}));
    EXPECT_EQ(opener.Opened(++opened).size(), opened);
    ads->DestroyAd(AdTypes::ICON);
    ads->DestroyAd(AdTypes::BANNER);
    ads->DestroyAd(AdTypes::INTERSTITIAL);
    ads->DestroyAd(AdTypes::NATIVE);
    harness->Step();
  }
}

TEST_F(VantorAdsViewsTest, InterstitialCloseUnlocksAfterFiveRealSecondsAlsoWhilePaused) {
  // The second scale is the paused game; a delay counted in game time would need 500 real seconds
  // there.
  for (float timeScale : {1.0f, 0.01f}) {
    SCOPED_TRACE(timeScale);
    engine::Time::timeScale = timeScale;
    wrapper.calls.clear();
    ASSERT_TRUE(ads->ShowInterstitialAd());
    VantorAdsInterstitial* view = ads->interstitialView.Get();
    engine::Button* close = view->Components.CloseBtn.Get();
    EXPECT_FALSE(close->interactable);
    for (int second = 1; second <= 4; ++second) {
      harness->RunSeconds(1);
      EXPECT_FALSE(close->interactable) << "after " << second << " s";
      // The ring fills as the wait passes, 0.2 for each second, so it reads 0.8 after the fourth.
      EXPECT_NEAR(view->Components.CloseFill->fillAmount(), second / 5.0f, 1e-5);
    }
    // A press on the locked control does nothing.
    ASSERT_TRUE(engine::ui::ClickButton("CloseBtn"));
    // The button was found and pressed, but with `interactable` false the press must not reach the
    // close.
    harness->Step(2);
    EXPECT_EQ(wrapper.Count("ResetAdTimer"), 0);
    // Together with the four seconds above this passes the five second mark, where the control
    // unlocks.
    harness->RunSeconds(1);
    EXPECT_TRUE(close->interactable);
    EXPECT_FLOAT_EQ(view->Components.CloseFill->fillAmount(), 1);
    EXPECT_FALSE(view->adStarted);
    ASSERT_TRUE(engine::ui::ClickButton("CloseBtn"));
    harness->Step(2);
    EXPECT_EQ(wrapper.Count("ResetAdTimer"), 1);
    EXPECT_TRUE(Views<VantorAdsInterstitial>().empty());
    EXPECT_FALSE(ads->interstitialAdImage);
  }
}

TEST_F(VantorAdsViewsTest, EveryBuildDrawsANewRatingInItsRange) {
  // Matches a text such as "(12.3K)" and captures the whole thousands, here 12, which must be at
  // least 1.
  const std::regex audience(R"(\((\d{1,2})\.\dK\))");
  // The values are random, so one build could fall inside the range by luck; twenty make a wrong
  // range likely to show.
  for (int i = 0; i < 20; ++i) {
    ads->ShowBannerAd();
    VantorAdsBanner* view = ads->bannerView.Get();
    const float fill = view->Components.RateStarsFill->fillAmount();
    EXPECT_GE(fill, 0.85f);
    EXPECT_LE(fill, 0.95f);
    std::smatch m;
    const std::string text = view->Components.RateStarsValue->text();
    ASSERT_TRUE(std::regex_match(text, m, audience)) << text;
    EXPECT_GE(std::stoi(m[1]), 1);
  }
}

TEST_F(VantorAdsViewsTest, TheBannersCloseControlRemovesIt) {
  ads->ShowBannerAd();
  // Lets the new banner go through a frame before its button is pressed.
  harness->Step();
  ASSERT_TRUE(engine::ui::ClickButton("CloseBtn"));
  harness->Step(2);
  EXPECT_TRUE(Views<VantorAdsBanner>().empty());
  // The handle must read as empty once the view is destroyed, because the next show uses it to
  // decide between rebuilding and creating.
  EXPECT_FALSE(ads->bannerView);
  // The next show makes a new one.
  ads->ShowBannerAd();
  EXPECT_TRUE(ads->bannerView);
}

}  // namespace

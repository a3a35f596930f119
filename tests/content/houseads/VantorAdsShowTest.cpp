// The show operations and DestroyAd: refusals with their texts, the files a show needs,
// the images it decodes and destroys, view reuse, the request after each show, and the
// video shows' wait for a video that is not ready.
#include <functional>
#include <string>

#include "engine/ui/UiRect.h"
#include "game/houseads/VantorAdsBanner.h"
#include "game/houseads/VantorAdsIcon.h"
#include "game/houseads/VantorAdsInterstitial.h"
#include "game/houseads/VantorAdsInterstitialVideo.h"
#include "game/houseads/VantorAdsNative.h"
#include "game/houseads/VantorAdsNativeVideo.h"
#include "game/houseads/VantorAdsVideo.h"
#include "tests/content/houseads/HouseAdsFixture.h"

namespace {

// Starts each test with one ready project whose files lie under "5/" in the cache. A show either
// refuses with a warning, ends silently when a file is gone, or builds a view, reports the display
// and requests the next ad, while a video show waits on a static ready event instead. The tests
// read the outcome from the view handles, the textures, the log, the calls recorded by `wrapper`
// and `seedValue`.
class VantorAdsShowTest : public HouseAdsTest {
 protected:
  // An index into `ads->adData`, not the project's number: the 5 passed here is what appears in
  // the file links and in the store address.
  int project = AddProject("Sky Racer", 5);
  // Member initialisers run before the constructor body, so `project` already holds its index when
  // MakeReady takes it.
  VantorAdsShowTest() { MakeReady(project); }
  const AdData& Project() const { return ads->adData[std::size_t(project)]; }
  // Counts the views found in the scene rather than the handles in `ads`, so a view that no handle
  // points to is noticed too.
  int ViewCount() {
    return int(Views<VantorAdsIcon>().size() + Views<VantorAdsBanner>().size() +
               Views<VantorAdsInterstitial>().size() + Views<VantorAdsInterstitialVideo>().size() +
               Views<VantorAdsVideo>().size() + Views<VantorAdsNative>().size() +
               Views<VantorAdsNativeVideo>().size());
  }
};

// Each show, with what turns it down.
struct ShowCase {
  // Also the key by which the missing-file test finds a row, so a renamed row must be renamed
  // there as well.
  const char* name;
  std::function<void(QNSettings&, bool)> enable;
  std::function<void(VantorAds&, bool)> ready;
  std::function<bool(VantorAds&)> show;  // true: a view was built
  // The text without the "Orvanta: " prefix, which the test puts in front before it counts log
  // lines.
  const char* refusal;
};

// The two plain video shows have no row: a video that is not ready makes them wait for an event,
// which the tests at the end cover. Native and positioned native share one switch, one ready flag
// and one text, so their rows differ only in the call.
const std::vector<ShowCase> kShows = {
    {"icon", [](QNSettings& s, bool on) { s.enableIconAd = on; }, [](VantorAds& a, bool r) { a.isIconAdReady = r; },
     [](VantorAds& a) {
       // The outcome of an icon or banner show is read from the view handle afterwards. A view
       // left from an earlier show would also read as true, so these rows only tell a refusal when
       // no view was there before.
       a.ShowIconAd();
       return bool(a.iconView);
     },
     "Icon Ad either not enabled or not ready!"},
    {"banner", [](QNSettings& s, bool on) { s.enableBannerAd = on; },
     [](VantorAds& a, bool r) { a.isBannerAdReady = r; },
     [](VantorAds& a) {
       a.ShowBannerAd();
       return bool(a.bannerView);
     },
     "Banner Ad either not enabled or not ready!"},
    {"interstitial", [](QNSettings& s, bool on) { s.enableInterstitialAd = on; },
     [](VantorAds& a, bool r) { a.isInterstitialAdReady = r; }, [](VantorAds& a) { return a.ShowInterstitialAd(); },
     "Interstitial Ad either not enabled or not ready!"},
    {"interstitial video", [](QNSettings& s, bool on) { s.enableIntersitialVideoAd = on; },
     [](VantorAds& a, bool r) { a.isInterstitialVideoAdReady = r; },
     [](VantorAds& a) { return a.ShowInterstitialVideoAd(); },
     "Interstitial Video Ad either not enabled or not ready!"},
    {"native", [](QNSettings& s, bool on) { s.enableNativeAd = on; }, [](VantorAds& a, bool r) { a.isNativeAdReady = r; },
     [](VantorAds& a) { return a.ShowNativeAd(); }, "Native Ad either not enabled or not ready!"},
    {"positioned native", [](QNSettings& s, bool on) { s.enableNativeAd = on; },
     [](VantorAds& a, bool r) { a.isNativeAdReady = r; }, [](VantorAds& a) { return a.ShowNativeAdWithPosition(10, 20); },
     "Native Ad either not enabled or not ready!"},
    {"native video", [](QNSettings& s, bool on) { s.enableNativeVideoAd = on; },
     [](VantorAds& a, bool r) { a.isNativeVideoAdReady = r; }, [](VantorAds& a) { return a.ShowNativeVideoAd(); },
     "Native Video Ad either not enabled or not ready!"},
};

// Each show is turned down twice, with just one condition broken each time, which proves that
// either one is enough to refuse.
TEST_F(VantorAdsShowTest, ShowsRefuseAFormatSwitchedOffOrNotReadyWithItsWarning) {
  for (const ShowCase& c : kShows) {
    for (bool switchedOff : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (switchedOff ? " switched off" : " not ready"));
      // The log is emptied in each pass, so the count of 1 below belongs to this refusal and not
      // to an earlier row with the same text, as the two native rows have.
      harness->log().Clear();
      // With `switchedOff` true the format is disabled but ready; with false it is enabled but not
      // ready.
      c.enable(QNSettings::Instance(), !switchedOff);
      c.ready(*ads, switchedOff);
      EXPECT_FALSE(c.show(*ads));
      EXPECT_EQ(harness->log().Count(std::string("Orvanta: ") + c.refusal), 1);
      EXPECT_EQ(ViewCount(), 0);
      // The counter starts at -1 and a request moves it on, so -1 means that no request has been
      // made since the fixture was built.
      EXPECT_EQ(ads->seedValue, -1) << "no request follows a refusal";
      // Both conditions are put back, so the next pass again has a single reason to be refused.
      c.enable(QNSettings::Instance(), true);
      c.ready(*ads, true);
    }
  }
  EXPECT_TRUE(wrapper.calls.empty());
}

// Everything that could refuse is set at once, so the message that appears shows which check runs
// first.
TEST_F(VantorAdsShowTest, InterstitialsLogThePacingMessageFirstEvenWhenSwitchedOff) {
  wrapper.pacingOpen = false;
  QNSettings::Instance().enableInterstitialAd = false;
  QNSettings::Instance().enableIntersitialVideoAd = false;
  EXPECT_FALSE(ads->ShowInterstitialAd());
  EXPECT_FALSE(ads->ShowInterstitialVideoAd());
  // One line from each of the two interstitial shows; both use the same text.
  EXPECT_EQ(harness->log().Count("Orvanta: Cannot show interstitial before 30 seconds !"), 2);
  // Had the enabled check run before the pacing gate, its warning would be in the log.
  EXPECT_FALSE(harness->log().Contains("either not enabled"));
  EXPECT_EQ(ViewCount(), 0);
  // The other formats do not ask the pacing gate.
  EXPECT_TRUE(ads->ShowNativeAd());
}

// Each show with one of its files gone from the cache: nothing shown, nothing requested,
// nothing logged.
TEST_F(VantorAdsShowTest, AMissingFileEndsTheShowSilently) {
  struct Case {
    const char* show;
    const char* missing;
  };
  // Each row names one file its show cannot do without. The banner is tried without its icon only,
  // while the interstitial video needs the icon, the still image and the video. Native video plays
  // ivideo.mp4, the same file as the interstitial video.
  const std::vector<Case> cases = {
      {"icon", "icon.png"},           {"banner", "icon.png"},
      {"interstitial", "icon.png"},   {"interstitial", "image.png"},
      {"interstitial video", "icon.png"}, {"interstitial video", "image.png"},
      {"interstitial video", "ivideo.mp4"}, {"native", "icon.png"},
      {"native", "image.png"},        {"positioned native", "image.png"},
      {"native video", "icon.png"},   {"native video", "ivideo.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.show) + " without " + c.missing);
    const std::filesystem::path file = CacheRoot() / "5" / c.missing;
    // The bytes are read before the removal so that the same file can be written back at the end
    // of the case.
    const std::string bytes = engine::ReadFile(file, engine::FileKind::Picture).value();
    std::filesystem::remove(file);
    harness->log().Clear();
    for (const ShowCase& s : kShows)
      if (std::string(s.name) == c.show) {
        // The format is still enabled and flagged ready here, so only the absent file can stop the
        // show.
        EXPECT_FALSE(s.show(*ads));
      }
    EXPECT_EQ(ViewCount(), 0);
    // Still the starting value after every earlier case as well: a show that ends on a missing
    // file does not move the rotation on.
    EXPECT_EQ(ads->seedValue, -1);
    // This is the difference from a refusal, which logs its warning.
    EXPECT_EQ(OrvantaLines(), 0);
    // Puts the file back, so that the next case lacks only the file it names.
    WriteBytes(std::string("5/") + c.missing, bytes);
  }
  EXPECT_TRUE(wrapper.calls.empty());
}

TEST_F(VantorAdsShowTest, LinksThatLeaveTheCacheCountAsMissing) {
  WritePicture("icon-outside.png", 8, 8);
  // The first link climbs out directly, the second goes down one folder and up two, which ends one
  // level above the cache, and the third is an absolute path.
  for (const char* link : {"../icon-outside.png", "5/../../icon-outside.png", "/etc/hostname"}) {
    SCOPED_TRACE(link);
    // The link is changed in the project's record after MakeReady, so the ready flag is untouched
    // and the show gets as far as looking for the file.
    ads->adData[std::size_t(project)].iconFileLink = link;
    ads->ShowIconAd();
    // Neither a view nor a decoded image may remain, since the link is turned down before anything
    // is kept.
    EXPECT_FALSE(ads->iconView);
    EXPECT_FALSE(ads->icon);
  }
}

// The large picture is replaced by one of 1600 x 1200, so a decoder that scaled images down to the
// view or to a fixed limit would give other numbers. The icon keeps the fixture's 64 x 48.
TEST_F(VantorAdsShowTest, ShowsDecodeImagesAtTheFilesOwnSize) {
  WritePicture("5/image.png", 1600, 1200);
  ASSERT_TRUE(ads->ShowInterstitialAd());
  // Stops the test before the pointers are followed, as a null image would crash the checks below.
  ASSERT_TRUE(ads->interstitialIcon && ads->interstitialAdImage);
  EXPECT_EQ(ads->interstitialIcon->width(), 64);
  EXPECT_EQ(ads->interstitialIcon->height(), 48);
  EXPECT_EQ(ads->interstitialAdImage->width(), 1600);
  EXPECT_EQ(ads->interstitialAdImage->height(), 1200);
  // The native show decodes the same files into its own pair of images, separate from the
  // interstitial's.
  ASSERT_TRUE(ads->ShowNativeAd());
  EXPECT_EQ(ads->nativeAdImage->width(), 1600);
  EXPECT_EQ(ads->nativeIcon->height(), 48);
}

TEST_F(VantorAdsShowTest, IconShowBuildsTheViewThenRequestsTheNextIcon) {
  ads->ShowIconAd();
  VantorAdsIcon* view = ads->iconView.Get();
  ASSERT_NE(view, nullptr);
  // The view shows the very texture that `ads` owns, not a copy, which is why destroying that
  // image later affects the view.
  EXPECT_EQ(view->Components.Icon->texture, ads->icon);
  EXPECT_EQ(view->Components.Name->text(), "Sky Racer");
  EXPECT_EQ(view->appURL, "https://store.example/app/5");
  // From -1 to 0: one request, made after the show.
  EXPECT_EQ(ads->seedValue, 0) << "the request moved the rotation on";
  // Comparing the whole list also proves that the request which follows the show reports nothing
  // to the wrapper.
  EXPECT_EQ(wrapper.calls, std::vector<std::string>{"CrossPromoAdDisplayed ICON Sky Racer"});

  // Later shows rebuild the same view; the earlier icon image is destroyed.
  std::shared_ptr<engine::Texture> first = ads->icon;
  // The view is found again and refilled, while its image is decoded anew. The shared pointer kept
  // in `first` makes it possible to ask the old texture for its width, which is 0 once it is
  // destroyed.
  ads->ShowIconAd();
  EXPECT_EQ(ads->iconView.Get(), view);
  EXPECT_EQ(first->width(), 0);
  EXPECT_NE(ads->icon, first);
  EXPECT_EQ(Views<VantorAdsIcon>().size(), 1u);
}

TEST_F(VantorAdsShowTest, AfterDestroyAdTheNextShowCreatesANewViewFromTheTemplate) {
  ads->ShowIconAd();
  // The id is kept instead of the pointer, because a new view could be given the address of a
  // freed one.
  const int first = ads->iconView->GetInstanceID();
  ads->DestroyAd(AdTypes::ICON);
  EXPECT_FALSE(ads->icon);
  // Shown again in the same frame: the view being destroyed does not count.
  ads->ShowIconAd();
  ASSERT_TRUE(ads->iconView);
  EXPECT_NE(ads->iconView->GetInstanceID(), first);
  // The destroyed view leaves the scene in this step. Only then does counting the views tell
  // whether exactly the new one is left.
  harness->Step();
  ASSERT_EQ(Views<VantorAdsIcon>().size(), 1u);
  EXPECT_EQ(Views<VantorAdsIcon>()[0], ads->iconView.Get());
}

// A banner show destroys the old icon before it finds that the new one is missing. The view
// therefore stays with its texts but with a destroyed image, and the show ends there.
TEST_F(VantorAdsShowTest, BannerWhoseIconVanishedDestroysItsImageAndShowsNothing) {
  ads->ShowBannerAd();
  VantorAdsBanner* view = ads->bannerView.Get();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Components.PromoText->text(), "Play Sky Racer now!");
  // Holding the texture keeps the object readable after `ads` has let go of it.
  std::shared_ptr<engine::Texture> shown = view->Components.Icon->texture;
  ASSERT_EQ(shown, ads->bannerIcon);
  // Taken after the first show, whose own request has already moved the counter.
  const int seed = ads->seedValue;

  std::filesystem::remove(CacheRoot() / "5/icon.png");
  ads->ShowBannerAd();
  EXPECT_FALSE(ads->bannerIcon);
  EXPECT_EQ(shown->width(), 0) << "the image the banner showed is destroyed";
  // The handle still points to the same view: a show that fails on its file does not remove what
  // is on screen.
  EXPECT_EQ(ads->bannerView.Get(), view);
  EXPECT_EQ(view->Components.Name->text(), "Sky Racer");
  EXPECT_EQ(view->Components.PromoText->text(), "Play Sky Racer now!");
  EXPECT_EQ(ads->seedValue, seed) << "no request";
  // Still 1, from the first show only.
  EXPECT_EQ(wrapper.Count("CrossPromoAdDisplayed BANNER Sky Racer"), 1);
}

// Unlike the icon and the banner, an interstitial is not rebuilt in place. The views pile up but
// share the one pair of images in `ads`, so the older view is left showing destroyed textures.
TEST_F(VantorAdsShowTest, EveryInterstitialShowCreatesANewViewAndClosingOneClosesAll) {
  ASSERT_TRUE(ads->ShowInterstitialAd());
  VantorAdsInterstitial* first = ads->interstitialView.Get();
  ASSERT_TRUE(ads->ShowInterstitialAd());
  EXPECT_NE(ads->interstitialView.Get(), first);
  // A step is run before counting, so a first view that was merely waiting to be destroyed would
  // be gone by now.
  harness->Step();
  EXPECT_EQ(Views<VantorAdsInterstitial>().size(), 2u);
  // The second show destroyed the images the first view shows.
  EXPECT_EQ(first->Components.AdImage->texture->width(), 0);

  first->CloseInterstitial();
  // One timer reset for the one close, although two views go away.
  EXPECT_EQ(wrapper.Count("ResetAdTimer"), 1);
  // The images belonged to the second view, yet closing the first releases them, because the close
  // ends the whole format.
  EXPECT_FALSE(ads->interstitialIcon);
  EXPECT_FALSE(ads->interstitialAdImage);
  harness->Step();
  EXPECT_TRUE(Views<VantorAdsInterstitial>().empty());
}

TEST_F(VantorAdsShowTest, NativeAndNativeVideoShareTheNativeIcon) {
  ASSERT_TRUE(ads->ShowNativeAd());
  VantorAdsNative* native = ads->nativeView.Get();
  // Taken from the view before the second show, which replaces `ads->nativeIcon` with a newly
  // decoded image.
  std::shared_ptr<engine::Texture> nativeIcon = native->Components.Icon->texture;
  ASSERT_TRUE(nativeIcon);
  EXPECT_EQ(nativeIcon->width(), 64);
  ASSERT_TRUE(ads->ShowNativeVideoAd());
  EXPECT_EQ(nativeIcon->width(), 0) << "the native view's icon was destroyed by the later show";
  EXPECT_EQ(ads->nativeVideoView->Components.Icon->texture, ads->nativeIcon);
  // The same file decoded again, so it has the same width as the image it replaced.
  EXPECT_EQ(ads->nativeIcon->width(), 64);
  // The large image is the native ad's alone.
  EXPECT_EQ(native->Components.AdImage->texture->width(), 320);
}

// Destroying the native video releases the icon and the large image that the native format also
// uses, so a native view that is still up is left with destroyed pictures. Merely showing a native
// video destroys the icon alone.
TEST_F(VantorAdsShowTest, DestroyNativeVideoDestroysTheImagesANativeViewShowsButNotTheView) {
  ASSERT_TRUE(ads->ShowNativeAd());
  ASSERT_TRUE(ads->ShowNativeVideoAd());
  VantorAdsNative* native = ads->nativeView.Get();
  std::shared_ptr<engine::Texture> image = native->Components.AdImage->texture;
  ads->DestroyAd(AdTypes::NATIVEVIDEO);
  EXPECT_FALSE(ads->nativeIcon);
  EXPECT_FALSE(ads->nativeAdImage);
  EXPECT_EQ(image->width(), 0);
  harness->Step();
  EXPECT_TRUE(Views<VantorAdsNativeVideo>().empty());
  // The native view itself must survive the step; only the native video's view is destroyed.
  ASSERT_EQ(Views<VantorAdsNative>().size(), 1u);
  EXPECT_EQ(ads->nativeView.Get(), native);
}

TEST_F(VantorAdsShowTest, DestroyAdForANonHouseFormatChangesNothing) {
  ads->ShowIconAd();
  ads->ShowBannerAd();
  ASSERT_TRUE(ads->ShowInterstitialAd());
  ASSERT_TRUE(ads->ShowNativeAd());
  // Copies of the pointers taken before any DestroyAd call, to compare identity afterwards.
  const std::vector<std::shared_ptr<engine::Texture>> images = {ads->icon, ads->bannerIcon, ads->interstitialIcon,
                                                                ads->interstitialAdImage, ads->nativeIcon,
                                                                ads->nativeAdImage};
  const int views = ViewCount();
  // One named type that has no house ad, and two numbers cast to the type, to reach the path where
  // no format matches.
  for (AdTypes type : {AdTypes::REWARDED, static_cast<AdTypes>(0), static_cast<AdTypes>(42)}) {
    ads->DestroyAd(type);
    harness->Step();
    EXPECT_EQ(ViewCount(), views);
    EXPECT_EQ((std::vector<std::shared_ptr<engine::Texture>>{ads->icon, ads->bannerIcon, ads->interstitialIcon,
                                                             ads->interstitialAdImage, ads->nativeIcon,
                                                             ads->nativeAdImage}),
              images);
    // Equal pointers are not enough: a destroyed texture can still be pointed to, but its width is
    // 0.
    for (const auto& image : images) EXPECT_GT(image->width(), 0);
  }
}

TEST_F(VantorAdsShowTest, PositionedNativeCreatedFreshShowsTheEnginesImagesAtThePosition) {
  ASSERT_TRUE(ads->ShowNativeAdWithPosition(300, 200));
  VantorAdsNative* view = ads->nativeView.Get();
  // A fresh positioned view must get the images decoded by this very show, just as an unpositioned
  // one does.
  EXPECT_EQ(view->Components.Icon->texture, ads->nativeIcon);
  EXPECT_EQ(view->Components.AdImage->texture, ads->nativeAdImage);
  // The position is read after a frame has run, so it is the place where the view stays.
  harness->Step();
  const engine::Vector3 at = view->NativeObject->transform()->position();
  EXPECT_FLOAT_EQ(at.x, 300);
  EXPECT_FLOAT_EQ(at.y, 200);
  // A positioned show is reported as plain NATIVE, and once.
  EXPECT_EQ(wrapper.calls, std::vector<std::string>{"CrossPromoAdDisplayed NATIVE Sky Racer"});
}

// The files are there and the ready flags are on, so the shows get past those checks and find no
// template to build from. ShowIconAd gives no result to test, so the view count answers for it.
TEST_F(VantorAdsShowTest, AFormatWithoutTemplateShowsNothingAndDoesNotFail) {
  ads->iconTemplate = nullptr;
  ads->nativeTemplate = nullptr;
  ads->interstitialTemplate = nullptr;
  ads->ShowIconAd();
  EXPECT_FALSE(ads->ShowNativeAd());
  EXPECT_FALSE(ads->ShowInterstitialAd());
  EXPECT_EQ(ViewCount(), 0);
  EXPECT_TRUE(wrapper.calls.empty());
}

TEST_F(VantorAdsShowTest, AProjectWithoutPromoMessagesStillShows) {
  // Takes the messages away altogether, which is a different case from a project whose list of
  // messages is empty.
  ads->adData[std::size_t(project)].promoMessage.reset();
  ads->ShowBannerAd();
  ASSERT_TRUE(ads->bannerView);
  EXPECT_EQ(ads->bannerView->Components.PromoText->text(), "");
}

// [SECTION] The video shows

TEST_F(VantorAdsShowTest, TwoVideoShowsWhilePendingWaitOnceAndShowOnceWhenReady) {
  ads->isVideoAdReady = false;
  ads->ShowVideoAd();
  ads->ShowVideoAd();
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 1);
  EXPECT_EQ(harness->log().Count("Orvanta: Video Ad not ready yet!"), 2);
  EXPECT_FALSE(ads->videoView);

  // The flag is set before the event is raised, because the handler goes through the show again
  // and would otherwise find the video still not ready.
  ads->isVideoAdReady = true;
  VantorAds::OnVideoAdReady().Invoke();
  ASSERT_TRUE(ads->videoView);
  // The handler has taken itself off the event, so a later ready event does not bring up a video
  // nobody asked for.
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 0);
  EXPECT_EQ(wrapper.calls, std::vector<std::string>{"CrossPromoAdDisplayed VIDEO Sky Racer"});
  EXPECT_EQ(ads->videoView->player->url, (CacheRoot() / "5/video.mp4").string());
}

// The position is used only when the video can be shown at once. A call that has to wait does not
// remember its 50 and 60, so the ready event shows the video through the plain path.
TEST_F(VantorAdsShowTest, VideoWithPositionPlacesAReadyVideoAndAWaitingOneShowsWithout) {
  ads->ShowVideoWithPosition(400, 300);
  VantorAdsVideo* view = ads->videoView.Get();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->withPosition);
  harness->Step();
  EXPECT_FLOAT_EQ(view->VideoObject->transform()->position().x, 400);
  EXPECT_FLOAT_EQ(view->VideoObject->transform()->position().y, 300);
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 0);

  ads->isVideoAdReady = false;
  ads->ShowVideoWithPosition(50, 60);
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 1);
  ads->isVideoAdReady = true;
  VantorAds::OnVideoAdReady().Invoke();
  EXPECT_EQ(ads->videoView.Get(), view) << "the live view is rebuilt";
  // The rebuilt view had been positioned by the first show, so the flag has to be cleared and not
  // just left alone.
  EXPECT_FALSE(view->withPosition);
  // One display for the positioned show and one for the show that waited.
  EXPECT_EQ(wrapper.Count("CrossPromoAdDisplayed VIDEO Sky Racer"), 2);
}

// The two shows word their warnings differently, hence one line of each. Neither leaves a handler
// behind, so a later ready event cannot show a video for a format that was off.
TEST_F(VantorAdsShowTest, VideoShowsSwitchedOffWarnAndDoNotWait) {
  QNSettings::Instance().enableVideoAd = false;
  ads->ShowVideoAd();
  ads->ShowVideoWithPosition(1, 2);
  EXPECT_EQ(harness->log().Count("Orvanta: Video Ad either not enabled or not ready!"), 1);
  EXPECT_EQ(harness->log().Count("Orvanta: Video Ad not enabled !"), 1);
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 0);
  EXPECT_FALSE(ads->videoView);
}

// For the other formats a missing file ends the show silently. Here it is treated like a video
// that is not ready: the same message, and a handler left on the event.
TEST_F(VantorAdsShowTest, AReadyVideoWhoseFileIsMissingWaits) {
  std::filesystem::remove(CacheRoot() / "5/video.mp4");
  ads->ShowVideoAd();
  EXPECT_FALSE(ads->videoView);
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 1);
  EXPECT_EQ(harness->log().Count("Orvanta: Video Ad not ready yet!"), 1);
}

}  // namespace

// The three video views on the real templates and real videos (made by the test): the
// interstitial video's loader, countdown, close control from the fifth tick, still image
// at the end and replay; the video and native-video views chaining to the next video.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/ui/UiTesting.h"
#include "game/houseads/VantorAdsInterstitialVideo.h"
#include "game/houseads/VantorAdsNativeVideo.h"
#include "game/houseads/VantorAdsVideo.h"
#include "tests/content/houseads/HouseAdsFixture.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/TestMedia.h"

namespace {

// Gives each test a ready project with playable files: an 8 second ivideo.mp4, used by the
// interstitial and native video views, and a 2 second video.mp4 for the video view. The tests then
// step the harness through loading, playing and the end, and compare the view's controls with the
// seconds passed.
class VantorAdsVideoViewsTest : public HouseAdsTest {
 protected:
  // The videos are written before MakeReady, so the project's files are in place when it is made
  // ready. `project` is set before this body runs, although it is declared below it.
  VantorAdsVideoViewsTest() {
    WriteTestVideo("5/ivideo.mp4", 8);
    WriteTestVideo("5/video.mp4", 2);
    MakeReady(project);
  }
  int project = AddProject("Sky Racer", 5);

  // A video of `seconds` at 10 frames a second, red then blue.
  static void WriteTestVideo(const std::string& link, int seconds) {
    // The length comes from the frame count: 8 seconds at 10 frames a second are 80 frames.
    const testsupport::TestVideoDef def{.width = 64, .height = 48, .framesPerSecond = 10, .frames = seconds * 10};
    ASSERT_TRUE(testsupport::WriteColourVideo(CacheRoot() / link, def, {{255, 0, 0}, {0, 0, 255}}));
  }
  // A null object counts as not shown, so a check for "not shown" also passes when the object does
  // not exist.
  static bool Shown(const engine::GameObject* o) { return o && o->activeSelf(); }
  int Displays(const char* type) const {
    return wrapper.Count(std::string("CrossPromoAdDisplayed ") + type + " Sky Racer");
  }
};

TEST_F(VantorAdsVideoViewsTest, InterstitialVideoCountsDownShowsCloseFromTheFifthTickAndReplays) {
  ASSERT_TRUE(ads->ShowInterstitialVideoAd());
  VantorAdsInterstitialVideo* view = ads->interstitialVideoView.Get();
  ASSERT_NE(view, nullptr);
  // Held by the test so that its width can still be read after the view has gone, to see whether
  // closing released it.
  std::shared_ptr<engine::Texture> videoPicture = view->InterstitialVideoTex;
  ASSERT_TRUE(videoPicture);
  EXPECT_EQ(view->Components.AdImage->texture, videoPicture);
  EXPECT_TRUE(Shown(view->LoaderPanel.Get()));
  EXPECT_FALSE(Shown(view->ReplayButton.Get()));
  EXPECT_FALSE(Shown(view->Components.CloseBtn->gameObject()));
  // -1 means the countdown has not begun; it becomes 0 when the loader goes away and counts the
  // seconds from there.
  EXPECT_EQ(view->CloseTimer, -1);

  // Loading takes no fixed time, so the test waits for the loader to go, up to a limit, and counts
  // seconds only from that moment.
  ASSERT_TRUE(harness->StepUntil([&] { return !Shown(view->LoaderPanel.Get()); }, 600));
  EXPECT_EQ(view->CloseTimer, 0);
  // The length read from the video itself, which may differ slightly from a round 8.
  EXPECT_NEAR(view->videoMaxTimer, 8, 0.05);
  EXPECT_EQ(view->VideoTimer->text(), "8") << "the whole length shows before the first tick";
  EXPECT_FLOAT_EQ(view->Components.CloseFill->fillAmount(), 1);
  EXPECT_GT(videoPicture->width(), 0);
  // Each pass is one second of playing. At tick 5 the text is "3", the ring is at 3/8 = 0.375 and
  // the close control is there for the first time.
  for (int tick = 1; tick <= 7; ++tick) {
    harness->RunSeconds(1);
    SCOPED_TRACE("tick " + std::to_string(tick));
    EXPECT_EQ(view->CloseTimer, tick);
    EXPECT_EQ(view->VideoTimer->text(), std::to_string(8 - tick)) << "the whole seconds left";
    // The ring follows the playing time and not the ticks, so it is compared with some tolerance.
    EXPECT_NEAR(view->Components.CloseFill->fillAmount(), (8 - tick) / 8.0f, 0.03f);
    EXPECT_EQ(Shown(view->Components.CloseBtn->gameObject()), tick >= 5);
  }
  EXPECT_TRUE(view->Components.CloseBtn->interactable);

  // The end: the still image in place of the video, and the replay control.
  harness->RunSeconds(1.5);
  EXPECT_TRUE(Shown(view->ReplayButton.Get()));
  EXPECT_FALSE(Shown(view->VideoTimer->gameObject()));
  // Both the picture and the copy behind it change to the still image; the replay has to switch
  // both of them back.
  EXPECT_EQ(view->Components.AdImage->texture, ads->interstitialAdImage);
  EXPECT_EQ(view->Components.AdBG->texture, ads->interstitialAdImage);

  ASSERT_TRUE(engine::ui::ClickButton("ReplayButton"));
  harness->Step(2);
  EXPECT_FALSE(Shown(view->ReplayButton.Get()));
  EXPECT_TRUE(Shown(view->VideoTimer->gameObject()));
  EXPECT_EQ(view->Components.AdImage->texture, videoPicture);
  EXPECT_EQ(view->Components.AdBG->texture, videoPicture);
  EXPECT_TRUE(Shown(view->Components.CloseBtn->gameObject())) << "the close control stays through a replay";
  // The countdown starts over with the replay: 2 seconds into 8 leave "6".
  harness->RunSeconds(2);
  EXPECT_EQ(view->VideoTimer->text(), "6");

  ASSERT_TRUE(engine::ui::ClickButton("CloseBtn"));
  harness->Step(2);
  EXPECT_EQ(wrapper.Count("ResetAdTimer"), 1);
  // Only the test still holds this texture, and a width of 0 shows it was released and not merely
  // dropped.
  EXPECT_EQ(videoPicture->width(), 0) << "closing releases the player's picture";
  EXPECT_TRUE(Views<VantorAdsInterstitialVideo>().empty());
  // Still 1 after the replay, which is not reported as another display.
  EXPECT_EQ(Displays("INTERSTITIALVIDEO"), 1);
}

// The close control depends on the fifth tick and not on the video's end, so the ticks have to go
// on after a 2 second video has finished. If they stopped with the video, the ad could not be
// closed.
TEST_F(VantorAdsVideoViewsTest, AVideoShorterThanTheCloseDelayStillGetsItsCloseControl) {
  // Replaces the 8 second file from the constructor before the show opens it.
  WriteTestVideo("5/ivideo.mp4", 2);
  ASSERT_TRUE(ads->ShowInterstitialVideoAd());
  VantorAdsInterstitialVideo* view = ads->interstitialVideoView.Get();
  ASSERT_TRUE(harness->StepUntil([&] { return !Shown(view->LoaderPanel.Get()); }, 600));
  // Well past the end at 2 seconds but short of the fifth tick, so replay is offered while close
  // is still hidden.
  harness->RunSeconds(4.5);
  EXPECT_TRUE(Shown(view->ReplayButton.Get()));
  EXPECT_FALSE(Shown(view->Components.CloseBtn->gameObject()));
  // 5.5 seconds in total, which is past the fifth tick.
  harness->RunSeconds(1);
  EXPECT_TRUE(Shown(view->Components.CloseBtn->gameObject()));
  EXPECT_TRUE(view->Components.CloseBtn->interactable);
}

TEST_F(VantorAdsVideoViewsTest, TheVideoViewShowsTheNextVideoInPlaceAtEachEnd) {
  for (bool positioned : {false, true}) {
    SCOPED_TRACE(positioned ? "positioned" : "unpositioned");
    // Removes the view of the earlier pass, so the second pass builds its own; in the first pass
    // there is nothing to destroy.
    ads->DestroyAd(AdTypes::VIDEO);
    harness->Step();
    wrapper.calls.clear();
    if (positioned)
      ads->ShowVideoWithPosition(300, 250);
    else
      ads->ShowVideoAd();
    VantorAdsVideo* view = ads->videoView.Get();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->AppName->text(), "Sky Racer");
    // Halfway through the 2 second video: it is playing, and only the show itself has been
    // reported.
    harness->RunSeconds(1);
    EXPECT_TRUE(view->player->isPlaying());
    EXPECT_EQ(Displays("VIDEO"), 1);
    // 2.5 seconds in total, past the end of the first video but not of the second, so exactly one
    // more display is expected.
    harness->RunSeconds(1.5);
    EXPECT_EQ(Displays("VIDEO"), 2) << "the end showed the next video";
    EXPECT_EQ(ads->videoView.Get(), view);
    EXPECT_EQ(Views<VantorAdsVideo>().size(), 1u);
    // The next video has to be shown in the same manner as the one that ended, or a positioned ad
    // would jump after its first video.
    EXPECT_EQ(view->withPosition, positioned);
    if (positioned) {
      EXPECT_FLOAT_EQ(view->VideoObject->transform()->position().x, 300);
      EXPECT_FLOAT_EQ(view->VideoObject->transform()->position().y, 250);
    }
  }
  // Destroying releases the player's picture first.
  std::shared_ptr<engine::Texture> picture = ads->videoView->player->targetTexture;
  ads->DestroyAd(AdTypes::VIDEO);
  // Checked without a step in between, so the picture must be released inside DestroyAd and not
  // when the view is freed later.
  EXPECT_EQ(picture->width(), 0);
}

TEST_F(VantorAdsVideoViewsTest, TheNativeVideoLoadsPlaysAndChainsToTheNextNativeVideo) {
  ASSERT_TRUE(ads->ShowNativeVideoAd());
  VantorAdsNativeVideo* view = ads->nativeVideoView.Get();
  EXPECT_TRUE(Shown(view->LoaderPanel.Get()));
  // From here on the video plays, so the 8.5 seconds below reach just past its end.
  ASSERT_TRUE(harness->StepUntil([&] { return !Shown(view->LoaderPanel.Get()); }, 600));
  EXPECT_TRUE(view->player->isPlaying());
  harness->RunSeconds(8.5);
  EXPECT_EQ(Displays("NATIVEVIDEO"), 2);
  EXPECT_EQ(ads->nativeVideoView.Get(), view);
  // The next video goes through the loader again, in the same view, before it plays.
  ASSERT_TRUE(harness->StepUntil([&] { return !Shown(view->LoaderPanel.Get()); }, 600));
  EXPECT_TRUE(view->player->isPlaying());
}

TEST_F(VantorAdsVideoViewsTest, AVideoLargerThanItsPictureIsDecodedAtTheSizeItIsShown) {
  // Larger than each view's pictures on the 1280 x 720 screen, smaller than the screen the
  // interstitial video's dark copy behind its picture fills (that copy draws the picture's
  // frames stretched).
  const testsupport::TestVideoDef def{.width = 960, .height = 540, .framesPerSecond = 10, .frames = 20};
  for (const char* link : {"5/ivideo.mp4", "5/video.mp4"})
    ASSERT_TRUE(testsupport::WriteColourVideo(CacheRoot() / link, def, {{255, 0, 0}}));
  struct Case {
    const char* type;
    AdTypes adType;
    // Null when no view was built, so the case stops at the assertion and does not follow an empty
    // handle.
    std::function<engine::VideoPlayer*(VantorAds&)> show;  // the view's player
    std::function<const engine::RawImage*(VantorAds&)> sizedBy;  // null: every picture showing it
  };
  const std::vector<Case> cases = {
      {"INTERSTITIALVIDEO", AdTypes::INTERSTITIALVIDEO,
       [](VantorAds& a) { return a.ShowInterstitialVideoAd() ? a.interstitialVideoView->player.Get() : nullptr; },
       [](VantorAds& a) { return a.interstitialVideoView->Components.AdImage.Get(); }},
      {"VIDEO", AdTypes::VIDEO,
       [](VantorAds& a) {
         a.ShowVideoAd();
         return a.videoView ? a.videoView->player.Get() : nullptr;
       },
       nullptr},
      {"NATIVEVIDEO", AdTypes::NATIVEVIDEO,
       [](VantorAds& a) { return a.ShowNativeVideoAd() ? a.nativeVideoView->player.Get() : nullptr; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    engine::VideoPlayer* player = c.show(*ads);
    ASSERT_NE(player, nullptr);
    // The player has to be prepared before its video size and the size of its picture can be
    // compared.
    ASSERT_TRUE(harness->StepUntil([&] { return player->isPrepared(); }, 600));
    // What the screen shows of it: the rectangles in pixels of the pictures that count.
    const engine::RawImage* only = c.sizedBy ? c.sizedBy(*ads) : nullptr;
    // Several pictures may show the same video, so the largest width and the largest height among
    // them decide.
    float width = 0, height = 0;
    for (engine::RawImage* image : player->gameObject()->GetComponentsInChildren<engine::RawImage>()) {
      // Skips pictures that show something else, such as the icon, and, where one picture decides
      // the size, the other copies of the video.
      if (image->texture != player->targetTexture || (only && image != only)) continue;
      width = std::max(width, image->rect()->screenRect().width);
      height = std::max(height, image->rect()->screenRect().height);
    }
    // A width of 0 would mean that no picture shows the player's texture, and the size checks
    // below would compare with nothing.
    ASSERT_GT(width, 0);
    const engine::Texture& picture = *player->targetTexture;
    // The player goes on reporting the file's own size; only the picture it draws into is smaller.
    EXPECT_EQ(player->width(), def.width);
    EXPECT_EQ(player->height(), def.height);
    // For a shown width of 500.2: rounded up to 501, plus 15 is 516, divided by 16 is 32, times 16
    // gives 512. The height is only rounded up to a whole pixel.
    EXPECT_EQ(picture.width(), (int(std::ceil(width)) + 15) / 16 * 16);  // up to whole blocks of 16 pixels
    EXPECT_EQ(picture.height(), int(std::ceil(height)));
    EXPECT_LT(picture.width(), def.width);
    // The middle pixel shows that a frame really reached the picture; the tolerance of 16 allows
    // for what video compression does to the colour.
    EXPECT_TRUE(testsupport::IsNear(testsupport::PixelAt(picture, picture.width() / 2, picture.height() / 2),
                                    {255, 0, 0}, 16));
    ads->DestroyAd(c.adType);
    harness->Step();
  }
}

TEST_F(VantorAdsVideoViewsTest, VideoViewsReportClicksUnderTheirType) {
  RecordingOpener opener;
  struct Case {
    const char* type;
    AdTypes adType;
    std::function<void(VantorAds&)> show;
  };
  const std::vector<Case> cases = {
      {"INTERSTITIALVIDEO", AdTypes::INTERSTITIALVIDEO, [](VantorAds& a) { a.ShowInterstitialVideoAd(); }},
      {"VIDEO", AdTypes::VIDEO, [](VantorAds& a) { a.ShowVideoAd(); }},
      {"NATIVEVIDEO", AdTypes::NATIVEVIDEO, [](VantorAds& a) { a.ShowNativeVideoAd(); }},
  };
  // The opener is shared by the cases and keeps what it has opened, so the expected number grows
  // by one with each case.
  std::size_t opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    wrapper.calls.clear();
    c.show(*ads);
    harness->Step();
    // The button is found by its name, which these views share, so only one view may be up at a
    // time.
    ASSERT_TRUE(engine::ui::ClickButton("DownloadBtn"));
    harness->Step(2);
    // The whole list in order: the display first, then one click, and nothing else in between.
    EXPECT_EQ(wrapper.calls, (std::vector<std::string>{std::string("CrossPromoAdDisplayed ") + c.type + " Sky Racer",
                                                       std::string("CrossPromoAdClicked ") + c.type + " Sky Racer"}));
    EXPECT_EQ(opener.Opened(++opened).size(), opened);
    // Takes the view away so that the next case's click cannot land on its button.
    ads->DestroyAd(c.adType);
    harness->Step();
  }
}

}  // namespace

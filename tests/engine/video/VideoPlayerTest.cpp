#include "engine/video/VideoPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/render/Texture.h"
#include "engine/video/Ffmpeg.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoStream.h"
#include "engine/video/VideoSystem.h"
#include "tests/support/TestMedia.h"

using engine::GameObject;
using engine::Texture;
using engine::VideoCodec;
using engine::VideoPlayer;
using testsupport::Rgba;
using testsupport::TestVideoDef;

namespace {

const Rgba kRed{220, 30, 30}, kGreen{30, 200, 40}, kBlue{30, 40, 210}, kGrey{90, 90, 90}, kYellow{240, 230, 20};
// Lossy 4:2:0 video keeps a flat colour within a few steps.
constexpr int kColourTolerance = 16;
// The harness runs 60 frames a second on the virtual clock.
constexpr double kFrame = 1.0 / 60;

// Listens to a player's three events while it lives and keeps them in order, as
// "prepared", "end" and "error: <text>".
struct EventLog {
  explicit EventLog(VideoPlayer* p) : player(p) {
    p->prepareCompleted.Add({this, [this](VideoPlayer*) { events.push_back("prepared"); }});
    p->loopPointReached.Add({this, [this](VideoPlayer*) { events.push_back("end"); }});
    p->errorReceived.Add(
        {this, [this](VideoPlayer*, const std::string& message) { events.push_back("error: " + message); }});
  }
  ~EventLog() {
    if (!player) return;
    player->prepareCompleted.Remove({this, nullptr});
    player->loopPointReached.Remove({this, nullptr});
    player->errorReceived.Remove({this, nullptr});
  }
  engine::Ref<VideoPlayer> player;
  std::vector<std::string> events;
};

class VideoPlayerTest : public ::testing::Test {
 protected:
  ~VideoPlayerTest() override { engine::Time::timeScale = 1; }

  std::filesystem::path Write(const std::string& name, const TestVideoDef& def, const std::vector<Rgba>& colours) {
    const std::filesystem::path file = h.dataDir() / name;
    engine::Status wrote = testsupport::WriteColourVideo(file, def, colours);
    EXPECT_TRUE(wrote) << wrote.error().message;
    return file;
  }
  VideoPlayer* NewPlayer(const std::filesystem::path& file) {
    VideoPlayer* p = GameObject::Create("Video")->AddComponent<VideoPlayer>();
    p->url = file.string();
    return p;
  }
  // Frames until the player is prepared (or failed); false when neither happened.
  bool Prepared(VideoPlayer* p) {
    p->Prepare();
    return h.StepUntil([p] { return p->isPrepared(); }, 10);
  }
  Rgba Centre(const VideoPlayer* p) const {
    return p->targetTexture ? testsupport::PixelAt(*p->targetTexture, p->width() / 2, p->height() / 2) : Rgba{};
  }

  engine::Harness h;
};

#define EXPECT_COLOUR(actual, expected)                                               \
  EXPECT_TRUE(testsupport::IsNear(actual, expected, kColourTolerance))                 \
      << testsupport::ToString(actual) << " is not near " << testsupport::ToString(expected)

TEST_F(VideoPlayerTest, PrepareOpensTheVideoAndRaisesPreparedInTheVideoPass) {
  struct Case {
    const char* name;
    VideoCodec codec;
    int width, height, fps, frames;
    bool givenTexture;  // the player already has a texture of another size
  };
  const Case cases[] = {
      {"h264", VideoCodec::H264, 64, 48, 30, 30, false},
      {"mpeg4", VideoCodec::Mpeg4, 80, 60, 25, 50, false},
      {"into a texture of another size", VideoCodec::H264, 96, 54, 30, 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = Write(std::string(c.name) + ".mp4",
                            {.width = c.width, .height = c.height, .framesPerSecond = c.fps, .frames = c.frames,
                             .codec = c.codec},
                            {kRed});
    VideoPlayer* p = NewPlayer(file);
    EventLog log(p);
    std::shared_ptr<Texture> given;
    if (c.givenTexture) p->targetTexture = given = Texture::Create(8, 8);
    EXPECT_EQ(p->length(), 0);
    p->Prepare();
    EXPECT_TRUE(log.events.empty()) << "never raised inside the call";
    EXPECT_FALSE(p->isPrepared());
    h.Step();
    EXPECT_EQ(log.events, std::vector<std::string>{"prepared"});
    ASSERT_TRUE(p->isPrepared());
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->width(), c.width);
    EXPECT_EQ(p->height(), c.height);
    EXPECT_NEAR(p->length(), double(c.frames) / c.fps, 1e-3);
    EXPECT_EQ(p->time(), 0);
    ASSERT_TRUE(p->targetTexture);
    if (given) {
      EXPECT_EQ(p->targetTexture, given) << "the texture given is kept, resized";
    }
    EXPECT_EQ(p->targetTexture->width(), c.width);
    EXPECT_EQ(p->targetTexture->height(), c.height);
    EXPECT_COLOUR(Centre(p), kRed) << "the first frame is shown once prepared";
    h.Step(30);
    EXPECT_EQ(p->time(), 0) << "prepared is not playing";
    EXPECT_EQ(log.events.size(), 1u);
    p->Play();
    h.RunSeconds(p->length() + 0.1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"prepared", "end"})) << "played to its end";
  }
}

TEST_F(VideoPlayerTest, PlayAdvancesWithTheGameClockAndShowsTheEncodedColours) {
  // 30 frames at 30 fps: red for 1/3 s, then green, then blue.
  VideoPlayer* p = NewPlayer(Write("rgb.mp4", {.frames = 30}, {kRed, kGreen, kBlue}));
  EventLog log(p);
  p->Play();  // prepares first
  h.Step();
  EXPECT_EQ(log.events, std::vector<std::string>{"prepared"});
  EXPECT_TRUE(p->isPlaying());
  EXPECT_EQ(p->time(), 0) << "the frame it became ready in shows the first picture";
  struct Sample {
    int frames;  // game frames stepped since the first
    Rgba colour;
  };
  const Sample samples[] = {{6, kRed}, {18, kRed}, {22, kGreen}, {38, kGreen}, {42, kBlue}, {58, kBlue}};
  int stepped = 0;
  for (const Sample& s : samples) {
    h.Step(s.frames - stepped);
    stepped = s.frames;
    SCOPED_TRACE("after " + std::to_string(s.frames) + " frames");
    EXPECT_NEAR(p->time(), s.frames * kFrame, 1e-4);
    EXPECT_COLOUR(Centre(p), s.colour);
  }
}

TEST_F(VideoPlayerTest, EveryFrameIsShownUpToTheLastOne) {
  // A bar moves one step a frame; H.264 holds frames back for its B-frames until drained.
  const TestVideoDef def{.width = 160, .height = 32, .frames = 20};
  const auto file = h.dataDir() / "bar.mp4";
  ASSERT_TRUE(testsupport::WriteMovingBarVideo(file, def, kGrey, kYellow));
  VideoPlayer* p = NewPlayer(file);
  ASSERT_TRUE(Prepared(p));
  p->Play();
  for (int frame = 0; frame < def.frames; ++frame) {
    SCOPED_TRACE("video frame " + std::to_string(frame));
    // The 16-pixel bar is where this frame has it: the frames before and after have it
    // at least 7 pixels to the left or right.
    const int left = testsupport::MovingBarColumn(def, frame);
    for (int x : {left + 2, left + 13}) EXPECT_COLOUR(testsupport::PixelAt(*p->targetTexture, x, 16), kYellow) << x;
    for (int x : {left - 3, left + 18}) {
      if (x >= 0 && x < def.width) {
        EXPECT_COLOUR(testsupport::PixelAt(*p->targetTexture, x, 16), kGrey) << x;
      }
    }
    h.Step(2);  // 30 fps video, 60 fps game
  }
}

TEST_F(VideoPlayerTest, TheEndIsReachedOnceOrAtEveryLoop) {
  struct Case {
    bool looping;
    double seconds;
    int ends;
    bool playingAfter;
  };
  const Case cases[] = {{false, 2.5, 1, false}, {true, 2.5, 2, true}};
  const auto file = Write("half.mp4", {.frames = 15}, {kRed, kBlue});  // 0.5 s, then 0.5 s
  const auto longer = Write("one.mp4", {.frames = 30}, {kRed, kBlue});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.looping ? "looping" : "once");
    VideoPlayer* p = NewPlayer(longer);
    p->isLooping = c.looping;
    EventLog log(p);
    ASSERT_TRUE(Prepared(p));
    log.events.clear();
    p->Play();
    h.Step(59);
    EXPECT_TRUE(log.events.empty()) << "not before its last frame has been shown for its length";
    EXPECT_COLOUR(Centre(p), kBlue);
    h.Step(2);
    EXPECT_EQ(log.events, std::vector<std::string>{"end"});
    h.RunSeconds(c.seconds - 61 * kFrame);
    EXPECT_EQ(log.events, std::vector<std::string>(size_t(c.ends), "end"));
    EXPECT_EQ(p->isPlaying(), c.playingAfter);
    if (!c.looping) {
      EXPECT_NEAR(p->time(), p->length(), 1e-3) << "it stands at its end";
      EXPECT_COLOUR(Centre(p), kBlue) << "showing its last frame";
    }
  }
  // A video that ended plays again from its start.
  VideoPlayer* p = NewPlayer(file);
  EventLog log(p);
  p->Play();
  h.RunSeconds(1);
  ASSERT_EQ(log.events, (std::vector<std::string>{"prepared", "end"}));
  p->Play();
  h.Step(3);
  EXPECT_TRUE(p->isPlaying());
  EXPECT_NEAR(p->time(), 3 * kFrame, 1e-4);
  EXPECT_COLOUR(Centre(p), kRed);
}

TEST_F(VideoPlayerTest, AStoppedOrPausedGameDoesNotAdvanceTheVideo) {
  struct Case {
    const char* name;
    float timeScale;
    bool unscaled;
    double advanced;  // seconds of video over 30 frames (half a second of real time)
  };
  const Case cases[] = {
      {"stopped game", 0.0f, false, 0.0},
      {"paused game at a hundredth of its speed", 0.01f, false, 0.005},
      {"stopped game, player in real time", 0.0f, true, 0.5},
      {"running game", 1.0f, false, 0.5},
  };
  const auto file = Write("long.mp4", {.frames = 60}, {kRed});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoPlayer* p = NewPlayer(file);
    p->useUnscaledTime = c.unscaled;
    ASSERT_TRUE(Prepared(p));
    p->Play();
    engine::Time::timeScale = c.timeScale;
    h.Step(30);
    engine::Time::timeScale = 1;
    EXPECT_NEAR(p->time(), c.advanced, 1e-4);
  }
  // Pause holds the picture where it is; Stop goes back to the start.
  VideoPlayer* p = NewPlayer(Write("twotone.mp4", {.frames = 30}, {kRed, kBlue}));
  ASSERT_TRUE(Prepared(p));
  p->Play();
  h.Step(40);
  p->Pause();
  h.Step(30);
  EXPECT_NEAR(p->time(), 40 * kFrame, 1e-4);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_COLOUR(Centre(p), kBlue);
  p->Stop();
  h.Step();
  EXPECT_EQ(p->time(), 0);
  EXPECT_TRUE(p->isPrepared());
  EXPECT_COLOUR(Centre(p), kRed);
  // A disabled player stands still too.
  p->Play();
  h.Step(6);
  p->SetEnabled(false);
  h.Step(30);
  EXPECT_NEAR(p->time(), 6 * kFrame, 1e-4);
  p->SetEnabled(true);
  h.Step(6);
  EXPECT_NEAR(p->time(), 12 * kFrame, 1e-4);
}

TEST_F(VideoPlayerTest, SourcesThatDoNotPlayRaiseAnErrorAndPrepareNothing) {
  const auto video = Write("good.mp4", {.frames = 30}, {kRed});
  const auto cut = h.dataDir() / "cut.mp4";
  std::filesystem::copy_file(video, cut);
  ASSERT_TRUE(testsupport::CutFile(cut, std::filesystem::file_size(video) / 2));
  const auto text = h.dataDir() / "notes.mp4";
  ASSERT_TRUE(testsupport::WriteBytes(text, std::string(4000, 'x')));
  const auto picture = h.dataDir() / "picture.mp4";
  ASSERT_TRUE(testsupport::WritePng(picture, 4, 4, kRed));
  struct Case {
    const char* name;
    std::string url;
    const char* says;  // part of the error text
  };
  const Case cases[] = {
      {"missing file", (h.dataDir() / "none.mp4").string(), "no such file"},
      {"cut file", cut.string(), "cut.mp4"},
      {"not a video", text.string(), "not a video"},
      {"empty file", (h.dataDir() / "empty.mp4").string(), "empty.mp4"},
      {"a folder", h.dataDir().string(), "not a regular file"},
      {"web address", "http://127.0.0.1:1/ad.mp4", "only files"},
      {"no address", "", "no source address"},
  };
  ASSERT_TRUE(testsupport::WriteBytes(h.dataDir() / "empty.mp4", ""));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoPlayer* p = GameObject::Create("Video")->AddComponent<VideoPlayer>();
    p->url = c.url;
    EventLog log(p);
    p->Play();
    EXPECT_TRUE(log.events.empty());
    h.Step(3);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].rfind("error: ", 0), 0u) << log.events[0];
    EXPECT_NE(log.events[0].find(c.says), std::string::npos) << log.events[0];
    EXPECT_FALSE(p->isPrepared());
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->length(), 0);
    EXPECT_EQ(p->width(), 0);
    EXPECT_FALSE(p->targetTexture) << "nothing was made for it";
  }
  {
    SCOPED_TRACE("a PNG named .mp4 is no video");
    VideoPlayer* p = NewPlayer(picture);
    EventLog log(p);
    p->Prepare();
    h.Step();
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].rfind("error: ", 0), 0u) << log.events[0];
  }
}

TEST_F(VideoPlayerTest, AFileCutAfterItsIndexRaisesAnErrorWhereItsPicturesRunOut) {
  // The index first: the file opens, and its pictures end early.
  const TestVideoDef def{.frames = 60, .indexFirst = true};
  const auto file = h.dataDir() / "front.mp4";
  ASSERT_TRUE(testsupport::WriteMovingBarVideo(file, def, kGrey, kYellow));
  ASSERT_TRUE(testsupport::CutFile(file, std::filesystem::file_size(file) / 2));
  VideoPlayer* p = NewPlayer(file);
  EventLog log(p);
  p->Play();
  h.Step();
  ASSERT_EQ(log.events, std::vector<std::string>{"prepared"});
  EXPECT_NEAR(p->length(), 2.0, 1e-3);
  h.RunSeconds(2.5);
  ASSERT_EQ(log.events.size(), 2u) << "not the end of the video";
  EXPECT_NE(log.events[1].find("cut short"), std::string::npos) << log.events[1];
  EXPECT_FALSE(p->isPrepared());
  EXPECT_FALSE(p->isPlaying());
}

TEST_F(VideoPlayerTest, AShownSizeSmallerThanTheVideoKeepsItsFramesAtThatSize) {
  // Quarters of four colours, so that a frame cropped, flipped or written with the wrong
  // row length instead of scaled shows other colours at the quarters' centres.
  const TestVideoDef def{.width = 160, .height = 96, .frames = 12};
  const auto file = h.dataDir() / "quarters.mp4";
  ASSERT_TRUE(testsupport::WriteTestVideo(file, def, [&](int, std::vector<std::uint8_t>& rgba) {
    for (int y = 0; y < def.height; ++y)
      for (int x = 0; x < def.width; ++x) {
        const Rgba c = y < def.height / 2 ? (x < def.width / 2 ? kRed : kGreen) : (x < def.width / 2 ? kBlue : kYellow);
        std::uint8_t* px = &rgba[(std::size_t(y) * def.width + x) * 4];
        px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = 255;
      }
  }));
  struct Case {
    const char* name;
    int shownWidth, shownHeight;
    int textureWidth, textureHeight;
  };
  const Case cases[] = {
      {"not given: the video's size", 0, 0, 160, 96},
      {"smaller: scaled down to it", 80, 48, 80, 48},
      {"an odd size: the width up to whole blocks of 16 pixels", 61, 37, 64, 37},
      {"a width within a block of the video's: the video's", 150, 90, 160, 90},
      {"one side smaller", 0, 30, 160, 30},
      {"larger: never scaled up", 400, 300, 160, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoPlayer* p = NewPlayer(file);
    p->shownWidth = c.shownWidth;
    p->shownHeight = c.shownHeight;
    p->isLooping = true;
    p->Play();
    h.Step(8);  // prepared, then frames played
    ASSERT_TRUE(p->isPlaying());
    EXPECT_EQ(p->width(), def.width) << "the video's own size";
    EXPECT_EQ(p->height(), def.height);
    const Texture& t = *p->targetTexture;
    ASSERT_EQ(t.width(), c.textureWidth);
    ASSERT_EQ(t.height(), c.textureHeight);
    ASSERT_EQ(t.pixels().size(), std::size_t(c.textureWidth) * c.textureHeight * 4);
    const int left = t.width() / 4, right = t.width() * 3 / 4, top = t.height() / 4, bottom = t.height() * 3 / 4;
    EXPECT_COLOUR(testsupport::PixelAt(t, left, top), kRed);
    EXPECT_COLOUR(testsupport::PixelAt(t, right, top), kGreen);
    EXPECT_COLOUR(testsupport::PixelAt(t, left, bottom), kBlue);
    EXPECT_COLOUR(testsupport::PixelAt(t, right, bottom), kYellow);
    // Looping back to the start keeps the size.
    h.RunSeconds(p->length());
    EXPECT_EQ(t.width(), c.textureWidth);
    EXPECT_COLOUR(testsupport::PixelAt(t, right, bottom), kYellow);
    engine::Destroy(p->gameObject());
    h.Step();
  }
}

TEST_F(VideoPlayerTest, ReleaseTargetDropsThePixelsAndClosesTheDecoder) {
  const auto file = Write("release.mp4", {.frames = 30}, {kGreen});
  VideoPlayer* p = NewPlayer(file);
  EventLog log(p);
  p->Play();
  h.Step(10);
  ASSERT_TRUE(p->isPlaying());
  const std::shared_ptr<Texture> texture = p->targetTexture;
  p->ReleaseTarget();
  EXPECT_FALSE(p->isPrepared());
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->length(), 0);
  EXPECT_EQ(p->time(), 0);
  EXPECT_EQ(texture->width(), 0);
  EXPECT_TRUE(texture->pixels().empty());
  EXPECT_EQ(texture->pixels().capacity(), 0u);
  h.Step(30);
  EXPECT_EQ(log.events, std::vector<std::string>{"prepared"}) << "a released player is silent";
  // A later Prepare opens the source again, into the same texture.
  p->Prepare();
  h.Step();
  EXPECT_EQ(log.events, (std::vector<std::string>{"prepared", "prepared"}));
  EXPECT_EQ(p->targetTexture, texture);
  EXPECT_EQ(texture->width(), 64);
  EXPECT_COLOUR(Centre(p), kGreen);
}

TEST_F(VideoPlayerTest, FileAddressesAndChangedSourcesOpenTheirFile) {
  const auto first = Write("first clip.mp4", {.frames = 15}, {kRed});
  const auto second = Write("second.mp4", {.frames = 15}, {kBlue});
  VideoPlayer* p = GameObject::Create("Video")->AddComponent<VideoPlayer>();
  p->url = "file://" + (h.dataDir() / "first%20clip.mp4").string();
  EventLog log(p);
  // As a view chains its videos: at each end the next source is set and played.
  int ends = 0;
  p->loopPointReached.Add({&ends, [&](VideoPlayer* player) {
                             if (++ends == 1) {
                               player->url = second.string();
                               player->Play();
                             }
                           }});
  p->Play();
  h.Step();
  EXPECT_EQ(log.events, std::vector<std::string>{"prepared"});
  EXPECT_COLOUR(Centre(p), kRed);
  h.RunSeconds(0.55);
  EXPECT_EQ(log.events, (std::vector<std::string>{"prepared", "end", "prepared"}));
  EXPECT_TRUE(p->isPlaying());
  EXPECT_COLOUR(Centre(p), kBlue);
  // Prepare on the source it has open reopens nothing and raises prepared again.
  const double at = p->time();
  p->Pause();
  p->Prepare();
  h.Step();
  EXPECT_EQ(log.events.back(), "prepared");
  EXPECT_EQ(p->time(), at);
  (void)first;
}

}  // namespace

namespace {

TEST_F(VideoPlayerTest, AHandlerMayDestroyAPlayerWhoseEventsAreStillToCome) {
  const auto file = Write("pair.mp4", {.frames = 15}, {kRed});
  VideoPlayer* first = NewPlayer(file);
  VideoPlayer* second = NewPlayer(file);
  EventLog secondLog(second);
  first->prepareCompleted.Add({&h, [second](VideoPlayer*) { engine::DestroyImmediate(second->gameObject()); }});
  first->Prepare();
  second->Prepare();
  h.Step(3);
  EXPECT_TRUE(first->isPrepared());
  EXPECT_TRUE(secondLog.events.empty());
  EXPECT_EQ(engine::VideoSystem::Get().playerCount(), 1);
}

// The decoder thread seen from the main thread without waiting, as a window's frames
// take it: frames arrive in order, and a rewind starts again at the first.
TEST(VideoStream, FramesComeInOrderWithoutWaitingAndARewindStartsAgain) {
  const std::filesystem::path dir = engine::MakeTempFolder("video-stream-");
  const TestVideoDef def{.frames = 12};
  ASSERT_TRUE(testsupport::WriteMovingBarVideo(dir / "bar.mp4", def, kGrey, kYellow));
  engine::VideoStream stream(dir / "bar.mp4");
  // Calls `done` until it holds (a few seconds at most, for a loaded machine).
  auto poll = [](const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  ASSERT_TRUE(poll([&] { return stream.Opened(false); }));
  ASSERT_FALSE(stream.failure());
  // What each frame is to look like: the decoder's own RGBA of it.
  auto decoder = engine::VideoDecoder::Open(dir / "bar.mp4");
  ASSERT_TRUE(decoder);
  std::vector<std::vector<std::uint8_t>> expected;
  do {
    expected.emplace_back(std::size_t(def.width) * def.height * 4);
    (*decoder)->ConvertCurrent(expected.back().data());
  } while (*(*decoder)->Next());
  ASSERT_EQ(expected.size(), std::size_t(def.frames));

  std::vector<std::uint8_t> pixels;
  double start = -1, end = -1;
  std::vector<double> starts;
  // Each frame taken at its own time, whenever the decoder thread has it ready; kept
  // compactly ahead, it is shown as the decoder would show it.
  for (int i = 0; i < def.frames; ++i) {
    ASSERT_TRUE(poll([&] { return stream.TakeDue(i / 30.0, false, pixels, start, end); })) << "frame " << i;
    starts.push_back(start);
    ASSERT_EQ(pixels, expected[std::size_t(i)]) << "frame " << i;
  }
  ASSERT_TRUE(poll([&] { return stream.ended(); }));
  for (int i = 0; i < def.frames; ++i) EXPECT_NEAR(starts[size_t(i)], i / 30.0, 1e-3);
  EXPECT_NEAR(end, 12 / 30.0, 1e-3);
  EXPECT_EQ(pixels.size(), size_t(def.width) * def.height * 4);

  stream.Rewind();
  EXPECT_FALSE(stream.ended());
  ASSERT_TRUE(poll([&] { return stream.TakeDue(0, false, pixels, start, end); }));
  EXPECT_EQ(start, 0);
  EXPECT_FALSE(stream.TakeDue(0, false, pixels, start, end)) << "the second frame is not due at 0";
  EXPECT_EQ(pixels, expected[0]);
  // Frames passed over on the way to a later one: the latest due is the one shown, and
  // the buffers of the others come back for the frames after it.
  ASSERT_TRUE(stream.TakeDue(5 / 30.0, true, pixels, start, end));
  EXPECT_NEAR(start, 5 / 30.0, 1e-3);
  EXPECT_EQ(pixels, expected[5]);
  for (int i = 6; i < def.frames; ++i) {
    ASSERT_TRUE(stream.TakeDue(i / 30.0, true, pixels, start, end)) << "frame " << i;
    ASSERT_EQ(pixels, expected[std::size_t(i)]) << "frame " << i;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

// The conversion to RGBA writes a frame's pixels and nothing after them, whatever its size
// (swscale writes rows in blocks of 16 pixels, and after a larger frame even a wide row
// ran 4 bytes past the end), and a flat grey frame comes out grey up to its last pixel.
// One converter takes the sizes in turn, as a video shown at changing sizes does.
TEST(Yuv420ToRgba, WritesTheWholeFrameAndNothingPastItAtAnySize) {
  ASSERT_NE(engine::LoadFfmpeg(), nullptr);
  engine::Yuv420ToRgba convert;
  const std::pair<int, int> sizes[] = {{1, 2}, {7, 434}, {15, 2}, {16, 2}, {960, 540}, {527, 294},
                                       {319, 177}, {527, 294}, {640, 360}};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    // Luma 128 and neutral chroma: grey.
    std::vector<std::uint8_t> yuv(engine::YuvFrameBytes(width, height), 128);
    constexpr std::size_t kGuard = 64;
    const std::size_t bytes = std::size_t(width) * height * 4;
    std::vector<std::uint8_t> rgba(bytes + kGuard, 0xA5);
    convert.Convert(yuv.data(), width, height, rgba.data());
    for (std::size_t i = bytes; i < rgba.size(); ++i) ASSERT_EQ(rgba[i], 0xA5) << "byte " << i - bytes << " past the end written";
    for (std::size_t i = 0; i < bytes; i += 4) {
      ASSERT_NEAR(rgba[i], 130, 4) << "pixel " << i / 4;
      ASSERT_EQ(rgba[i + 3], 255) << "pixel " << i / 4;
    }
  }
}

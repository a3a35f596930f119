/*
 * Builds seven kinds of ad view as trees of UI objects, each in a landscape and a portrait layout,
 * and registers a builder for each of them under its own path. RegisterTemplates pairs a format
 * name with a Build function, which makes a canvas root, adds the view component and stores in its
 * fields the widgets the view has to reach later. The two interstitials share FullScreen and the
 * two native ads share NativeCard. Video views give one texture to both the player and the raw
 * images, so it is made first. Later children cover earlier ones, so creation order is part of the
 * layout.
 */
#include "content/houseads/HouseAdTemplates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBuild.h"
#include "engine/video/VideoPlayer.h"
#include "game/houseads/VantorAds.h"
#include "game/houseads/VantorAdsBanner.h"
#include "game/houseads/VantorAdsIcon.h"
#include "game/houseads/VantorAdsInterstitial.h"
#include "game/houseads/VantorAdsInterstitialVideo.h"
#include "game/houseads/VantorAdsNative.h"
#include "game/houseads/VantorAdsNativeVideo.h"
#include "game/houseads/VantorAdsVideo.h"

namespace content::houseads {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Rgb;
using engine::Transform;
using engine::Vector2;
using engine::ui::ButtonLook;
using engine::ui::RectDef;

// [SECTION] Palette and sorting

const Color kCard = Rgb(24, 30, 62);
const Color kCardEdge = Rgb(128, 96, 240);
const Color kInk = Color::White();
const Color kSubInk = Rgb(192, 200, 228);
const Color kGold = Rgb(255, 196, 48);
const Color kStarTrack = Rgb(86, 94, 128);
const Color kBadge = Rgb(255, 168, 36);
const Color kFrame = Rgb(238, 241, 250);
const Color kVideoGround = Rgb(10, 12, 26);

constexpr int kPlacedAdsOrder = 700;  // icon, banner, video and native ads: above the screens
constexpr int kFullScreenOrder = 800;  // the interstitials: above those, below the consent dialog

// [SECTION] Placement helpers (canvas units)

// Hanging from the parent's top centre, `top` down and `x` to the side.
RectDef Below(float top, Vector2 size, float x = 0) { return {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {x, -top}, size}; }
// Standing on the parent's bottom centre.
RectDef Above(float bottom, Vector2 size, float x = 0) { return {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {x, bottom}, size}; }
// At the parent's left or right edge, vertically centred, `x` inwards.
RectDef FromLeft(float x, Vector2 size, float y = 0) { return {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {x, y}, size}; }
// x is negated so that a positive value means inwards from either side: FromRight(24, ...) puts
// the right edge at -24, as FromLeft(24, ...) puts the left edge at +24. The pivot lies on the
// same edge as the anchor, so the inset does not change with the width.
RectDef FromRight(float x, Vector2 size, float y = 0) { return {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-x, y}, size}; }
// Centred `centre` units from the parent's top right corner (x and y negative inwards),
// so that rings and discs of different sizes share a centre.
RectDef FromTopRight(Vector2 centre, Vector2 size) { return {{1, 1}, {1, 1}, {0.5f, 0.5f}, centre, size}; }

// [SECTION] Widgets

GameObject* Root(const char* name, bool portrait, int sortingOrder) {
  // The reference resolution swaps with the orientation, and the sizes and offsets in the builders
  // are in its units. A builder must pass the same `portrait` here and to its own layout choices,
  // or a layout measured for one shape lands on the other.
  GameObject* root = engine::ui::CreateCanvas(name, sortingOrder);
  root->GetComponent<engine::Canvas>()->referenceResolution = portrait ? Vector2{1080, 1920} : Vector2{1920, 1080};
  return root;
}

// The returned card serves as the parent of its contents, so their offsets are measured from the
// card's edges and not from the screen's.
engine::Image* Card(Transform* parent, const char* name, const RectDef& rect, float radius = 30) {
  engine::Image* card = engine::ui::CreatePanel(parent, name, rect, kCard, radius);
  card->gradient = true;
  card->gradientTop = Rgb(255, 255, 255);
  card->gradientBottom = Rgb(170, 170, 200);
  card->outlineWidth = 3;
  card->outlineColor = kCardEdge;
  return card;
}

// Flat text without the screens' outline; long texts shrink to fit.
engine::Text* Label(Transform* parent, const char* name, const RectDef& rect, const char* text, float size, Color color,
                    engine::FontStyle style = engine::FontStyle::Normal,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleLeft) {
  engine::Text* label = engine::ui::CreateText(parent, name, rect, text, size, color);
  label->outlineWidth = 0;
  label->shadow = false;
  label->fontStyle = style;
  label->alignment = alignment;
  // The lower limit follows the requested size: a name asked for at 44 may shrink to 22, one at 52
  // to 26. Enlarging a label therefore also raises the size below which a long text no longer
  // fits.
  label->bestFit = true;
  label->minSize = size * 0.5f;
  return label;
}

// Art that lets clicks through to the control under it.
engine::Image* Art(Transform* parent, const char* name, const RectDef& rect, Color color, float radius = 0) {
  engine::Image* image = engine::ui::CreateImage(parent, name, rect, color, radius);
  // Without this the picture would take the pointer itself, and a press on a star, badge or frame
  // would not reach the card or button beneath it.
  image->raycastTarget = false;
  return image;
}

// The app's icon in a light rounded frame.
engine::RawImage* IconFrame(Transform* parent, const RectDef& rect) {
  // The corner radius is a fifth of the shorter side, so a 210 unit icon gets 42. The icon is
  // inset by 6 units, which leaves that much of the light frame showing around it.
  engine::Image* frame = Art(parent, "IconFrame", rect, kFrame, std::min(rect.size.x, rect.size.y) * 0.2f);
  frame->shadow = true;
  engine::RawImage* icon = engine::ui::CreateRawImage(frame->transform(), "Icon", RectDef::Fill(6), nullptr);
  icon->color = Rgb(214, 220, 236);
  icon->raycastTarget = false;
  return icon;
}

// A large picture (image or video) in a violet-edged frame.
engine::RawImage* PictureFrame(Transform* parent, const char* name, const RectDef& rect,
                               std::shared_ptr<engine::Texture> texture = nullptr) {
  // The 5 unit inset of the picture leaves the violet edge visible. The picture is returned and
  // not the frame, so a child added to it, such as the loader, covers the picture but leaves the
  // edge in view.
  engine::Image* frame = Art(parent, "AdImageFrame", rect, kCardEdge, 18);
  frame->shadow = true;
  engine::RawImage* picture = engine::ui::CreateRawImage(frame->transform(), name, RectDef::Fill(5), std::move(texture));
  picture->raycastTarget = false;
  return picture;
}

// The two parts of a star bar that depend on the ad. The builders copy them into the view's
// Components; the struct only carries the pointers and owns nothing.
struct Rating {
  engine::Image* fill;
  engine::Text* value;
};

// The star bar (gold stars filled over grey ones) with the audience text to its right;
// `rect` is the bar's, 5:1.
Rating Stars(Transform* parent, const RectDef& rect, float valueSize) {
  // The stars are drawn at one and a half times the bar's height, but at no less than 16 pixels: a
  // bar 26 units high gives lround(39) = 39, hence a picture of 195 by 39. The rect has to stay
  // 5:1, since the picture is a row of five square stars.
  const int starSize = std::max(16, int(std::lround(rect.size.y * 1.5f)));
  std::shared_ptr<engine::Sprite> stars = engine::Sprite::FromPicture(*DrawStarRow(starSize));
  engine::Image* track = Art(parent, "RateStars", rect, kStarTrack);
  track->sprite = stars;
  // The fill is a child covering the whole track and uses the same sprite, so each gold star lies
  // exactly on its grey one. Filling cuts it off horizontally: the starting 0.9 colours 0.9 * 5 =
  // 4.5 stars.
  engine::Image* fill = Art(track->transform(), "RateStarsFill", RectDef::Fill(), kGold);
  fill->sprite = stars;
  fill->type = engine::ImageType::Filled;
  fill->fillMethod = engine::FillMethod::Horizontal;
  fill->SetFillAmount(0.9f);
  // The text hangs outside the bar, its left edge 12 units past the bar's right one. Whoever
  // places a bar must leave room for it: a value size of 22 takes another 12 + 92.4 units.
  RectDef valueRect{{1, 0.5f}, {1, 0.5f}, {0, 0.5f}, {12, 0}, {valueSize * 4.2f, rect.size.y * 1.3f}};
  engine::Text* value = Label(track->transform(), "RateStarsValue", valueRect, "(10.0K)", valueSize, kSubInk);
  return {fill, value};
}

// Radius and text size follow the height, so a badge 34 units high gets corners of 10.2 and text
// of about 21. It is made with Art, so a badge lying on a clickable card does not take the press.
void AdBadge(Transform* parent, const RectDef& rect) {
  engine::Image* badge = Art(parent, "AdBadge", rect, kBadge, rect.size.y * 0.3f);
  Label(badge->transform(), "AdBadgeText", RectDef::Fill(), "Ad", rect.size.y * 0.62f, kCard, engine::FontStyle::Bold,
        engine::TextAnchor::MiddleCenter);
}

// Text and corners scale with the height: a button of 130 units gets 49.4 and 39, one of 110 gets
// 41.8 and 33. No listener is attached here.
engine::Button* InstallButton(Transform* parent, const RectDef& rect, const char* label = "Install") {
  ButtonLook look = ButtonLook::Green();
  look.labelSize = rect.size.y * 0.38f;
  look.cornerRadius = rect.size.y * 0.3f;
  return engine::ui::CreateButton(parent, "DownloadBtn", rect, label, look);
}

// `size` must be the side of the square button it is used on: half of it as corner radius turns
// the square into a disc, 52 for a side of 104. The sign in the middle takes 0.6 of it.
ButtonLook CloseLook(float size) {
  return {Rgb(70, 78, 112), Rgb(36, 42, 72), Rgb(200, 206, 230), 3, size / 2, true, kInk, size * 0.6f,
          Rgb(10, 12, 30, 200)};
}

// A gold ring that fills clockwise from the top around a round control (not a control
// itself): the close delay's progress or the video's countdown.
engine::Image* Ring(Transform* parent, const RectDef& rect, float startFill) {
  // The rect has to be square, since half its width is the corner radius. Both discs are full
  // ones; they look like a ring because the caller then puts a smaller disc on the same centre.
  // With 132 and 104 units a band of (132 - 104) / 2 = 14 stays visible.
  Art(parent, "RingTrack", rect, Rgb(255, 255, 255, 60), rect.size.x / 2);
  engine::Image* ring = Art(parent, "CloseFill", rect, kGold, rect.size.x / 2);
  ring->type = engine::ImageType::Filled;
  ring->fillMethod = engine::FillMethod::Radial360;
  ring->fillOrigin = engine::FillOrigin::Top;
  ring->SetFillAmount(startFill);
  return ring;
}

// The video's picture: a texture the player draws into and the raw image shows, dark
// until the first frame.
std::shared_ptr<engine::Texture> VideoTexture() {
  // Starts at 16 by 9 pixels, the shape of the picture frames, because a single colour needs no
  // more detail.
  auto texture = engine::Texture::Create(16, 9);
  // Four bytes per pixel, red, green, blue and alpha, so i steps by 4 through 16 * 9 * 4 = 576
  // bytes. Colour components are fractions and are scaled to bytes here; alpha is written as 255
  // so that nothing shows through.
  for (std::size_t i = 0; i < texture->pixels().size(); i += 4) {
    texture->pixels()[i] = std::uint8_t(kVideoGround.r * 255);
    texture->pixels()[i + 1] = std::uint8_t(kVideoGround.g * 255);
    texture->pixels()[i + 2] = std::uint8_t(kVideoGround.b * 255);
    texture->pixels()[i + 3] = 255;
  }
  // Comes after the loop, so that the change it reports covers all the pixels written.
  texture->MarkChanged();
  return texture;
}

// The texture must be the one that the view's raw images show, or the video would play without
// being seen. The builders call this before adding the view component, so the player is already on
// the root when the view arrives.
engine::VideoPlayer* AddPlayer(GameObject* root, std::shared_ptr<engine::Texture> texture) {
  auto* player = root->AddComponent<engine::VideoPlayer>();
  // Ads play on real time, so a video on the pause screen does not crawl at its time scale.
  player->useUnscaledTime = true;
  player->targetTexture = std::move(texture);
  return player;
}

// A dark cover over a video until it is prepared.
GameObject* Loader(Transform* parent, const RectDef& rect) {
  // Uses CreateImage and not Art, so the cover keeps its pointer setting while the parts on it let
  // the pointer through. The returned object holds all of them, so one SetActive shows or hides
  // the whole loader.
  engine::Image* panel = engine::ui::CreateImage(parent, "LoaderPanel", rect, Rgb(10, 12, 26, 235), 14);
  Art(panel->transform(), "LoaderRing", RectDef::At({0.5f, 0.5f}, {110, 110}, {0, 30}), Rgb(255, 255, 255, 50), 55);
  // Three discs on one centre make the ring: a faint full one, this gold sector of 0.3 * 360 = 108
  // degrees, and a dark one of 84 units that hides the middle and leaves a band of 13. The dark
  // disc must come last.
  engine::Image* arc = Art(panel->transform(), "LoaderArc", RectDef::At({0.5f, 0.5f}, {110, 110}, {0, 30}), kGold, 55);
  arc->type = engine::ImageType::Filled;
  arc->fillMethod = engine::FillMethod::Radial360;
  arc->fillOrigin = engine::FillOrigin::Top;
  arc->SetFillAmount(0.3f);
  Art(panel->transform(), "LoaderHole", RectDef::At({0.5f, 0.5f}, {84, 84}, {0, 30}), Rgb(10, 12, 26), 42);
  Label(panel->transform(), "LoaderText", RectDef::At({0.5f, 0.5f}, {400, 50}, {0, -60}), "Loading video...", 34,
        kSubInk, engine::FontStyle::Normal, engine::TextAnchor::MiddleCenter);
  return panel->gameObject();
}

// [SECTION] Icon

GameObject* BuildIcon(bool portrait) {
  GameObject* root = Root(portrait ? "IconAd (Portrait)" : "IconAd (Landscape)", portrait, kPlacedAdsOrder);
  auto* view = root->AddComponent<VantorAdsIcon>();
  const RectDef cardRect = FromLeft(portrait ? 30 : 40, {290, 420}, portrait ? 420 : 90);
  engine::Image* card = Card(root->transform(), "DownloadBtn", cardRect, 34);
  // The button sits on the card itself, so the whole card reacts and not just the green pill,
  // which is mere decoration.
  auto* button = card->gameObject()->AddComponent<engine::Button>();
  Transform* t = card->transform();
  view->Components.Icon = IconFrame(t, Below(24, {210, 210}));
  view->Components.Name =
      Label(t, "Name", Below(246, {244, 50}), "", 34, kInk, engine::FontStyle::Bold, engine::TextAnchor::MiddleCenter);
  // The shift of -52 centres the bar together with its text: the bar runs from -117 to 13, the
  // text from 25 to about 117. A new bar width or value size needs a new shift.
  Rating rating = Stars(t, Below(306, {130, 26}, -52), 22);
  view->Components.RateStarsFill = rating.fill;
  view->Components.RateStarsValue = rating.value;
  // The pill's top is 420 - 18 - 62 = 340 units below the card's top and the stars end at 332, so
  // 8 units are left between them.
  engine::Image* pill = Art(t, "InstallPill", Above(18, {226, 62}), Rgb(60, 180, 60), 31);
  pill->gradient = true;
  pill->gradientTop = Rgb(255, 255, 255);
  pill->gradientBottom = Rgb(170, 210, 170);
  Label(pill->transform(), "InstallText", RectDef::Fill(), "Install", 34, kInk, engine::FontStyle::Bold,
        engine::TextAnchor::MiddleCenter);
  AdBadge(t, RectDef::At({1, 1}, {58, 34}, {-38, -26}));
  view->Components.DownloadBtn = button;
  return root;
}

// [SECTION] Banner

GameObject* BuildBanner(bool portrait) {
  GameObject* root = Root(portrait ? "BannerAd (Portrait)" : "BannerAd (Landscape)", portrait, kPlacedAdsOrder);
  auto* view = root->AddComponent<VantorAdsBanner>();
  const Vector2 size = portrait ? Vector2{1050, 220} : Vector2{1400, 180};
  engine::Image* card = Card(root->transform(), "Banner", RectDef::At({0.5f, 0}, size, {0, size.y / 2 + 16}), 28);
  Transform* t = card->transform();
  // The icon fills the height except for 20 units above and below: 180 in portrait, 140 in
  // landscape. The text column starts 24 units to its right, hence iconSize + 44.
  const float iconSize = size.y - 40;
  view->Components.Icon = IconFrame(t, FromLeft(20, {iconSize, iconSize}));
  const float textLeft = iconSize + 44;
  const float buttonWidth = portrait ? 250 : 300;
  // What remains between the icon and the button. In portrait 1050 - 224 - 250 - 50 = 526, so the
  // text ends at 750 and the button, inset by 24, starts at 776. Landscape gives 866 and the same
  // gap of 26.
  const float textWidth = size.x - textLeft - buttonWidth - 50;
  view->Components.Name = Label(t, "Name", {{0, 1}, {0, 1}, {0, 1}, {textLeft, -18}, {textWidth, 56}}, "", 44, kInk,
                                engine::FontStyle::Bold);
  Rating rating = Stars(t, {{0, 1}, {0, 1}, {0, 1}, {textLeft, -82}, {150, 30}}, 24);
  view->Components.RateStarsFill = rating.fill;
  view->Components.RateStarsValue = rating.value;
  // The height is what the stars leave over: they end 112 units below the top, and size.y - 134
  // puts the top of this text at 120 on both card heights.
  view->Components.PromoText =
      Label(t, "PromoText", {{0, 0}, {0, 0}, {0, 0}, {textLeft, 14}, {textWidth, size.y - 134}}, "", 30, kSubInk);
  view->Components.DownloadBtn = InstallButton(t, FromRight(24, {buttonWidth, portrait ? 120.0f : 110.0f}));
  AdBadge(t, {{0, 1}, {0, 1}, {0, 1}, {textLeft + 300, -80}, {54, 34}});
  engine::Button* close = engine::ui::CreateButton(t, "CloseBtn", RectDef::At({1, 1}, {56, 56}, {-6, -6}), "\u00D7",
                                                   CloseLook(56));
  view->Components.CloseBtn = close;
  // The listener holds a Ref and not the raw pointer, and asks it at each click, so a click after
  // the view is gone does nothing.
  engine::Ref<VantorAdsBanner> banner(view);
  close->onClick.AddListener([banner] {
    if (VantorAdsBanner* b = banner.Get()) b->CloseInterstitial();
  });
  return root;
}

// [SECTION] Interstitials

struct FullScreenLayout {
  // `picture` and `info` are placed on the dimmer, while the tops and sizes after them apply
  // inside the info card. infoWidth repeats the width given in `info`, so the two have to be
  // changed together.
  RectDef picture, info;
  float iconSize, nameTop, starsTop, promoTop, promoHeight, infoWidth;
  Vector2 install;
};
constexpr float kLandscapeInfoWidth = 560;
constexpr Vector2 kCornerControl{-100, -100};  // the close control's centre from the top right
// Across, the picture covers -900 to 300 and the card 360 to 920, which leaves 60 units between
// them. Down the card, the promo text ends at 426 + 150 = 576 and the button starts at 760 - 46 -
// 130 = 584, so there is little room for taller text.
const FullScreenLayout kLandscapeFull{RectDef::At({0.5f, 0.5f}, {1200, 675}, {-300, -20}),
                                      RectDef::At({0.5f, 0.5f}, {kLandscapeInfoWidth, 760}, {640, -50}),
                                      220,
                                      282,
                                      366,
                                      426,
                                      150,
                                      kLandscapeInfoWidth,
                                      {460, 130}};
// The picture is 1000 by 562, as near to 16:9 as whole units allow. The promo text ends at 412 +
// 190 = 602 and the button starts at 860 - 46 - 150 = 664.
const FullScreenLayout kPortraitFull{RectDef::At({0.5f, 1}, {1000, 562}, {0, -250}),
                                     RectDef::At({0.5f, 0.5f}, {960, 860}, {0, -410}),
                                     200,
                                     262,
                                     346,
                                     412,
                                     190,
                                     960,
                                     {800, 150}};

// The parts both interstitials share: the dimmed, blocked screen with the large picture
// over a dark copy of itself, the info card, the badge. Returns the dimmer.
Transform* FullScreen(GameObject* root, VantorAdData& widgets, bool portrait,
                      std::shared_ptr<engine::Texture> picture) {
  const FullScreenLayout& L = portrait ? kPortraitFull : kLandscapeFull;
  engine::Image* dim = engine::ui::CreateModalPanel(root->transform(), "Dim", Rgb(8, 10, 24));
  // Made first so that it lies behind the rest. It shares the texture with the large picture, so a
  // video runs in both at once, and the dark tint keeps it in the background.
  engine::RawImage* background = engine::ui::CreateRawImage(dim->transform(), "AdBG", RectDef::Fill(), picture);
  background->color = Rgb(70, 72, 96);
  background->raycastTarget = false;
  widgets.AdBG = background;
  // The texture is passed as a copy of the shared pointer, since the background holds it too. For
  // the image ad it is null, and both raw images start empty.
  widgets.AdImage = PictureFrame(dim->transform(), "AdImage", L.picture, picture);

  engine::Image* card = Card(dim->transform(), "Info", L.info, 36);
  Transform* t = card->transform();
  // Leaves 30 units free on each side of the card: 500 for texts in landscape, 900 in portrait.
  const float width = L.infoWidth - 60;
  widgets.Icon = IconFrame(t, Below(40, {L.iconSize, L.iconSize}));
  widgets.Name = Label(t, "Name", Below(L.nameTop, {width, 70}), "", 52, kInk, engine::FontStyle::Bold,
                       engine::TextAnchor::MiddleCenter);
  Rating rating = Stars(t, Below(L.starsTop, {220, 44}, -70), 32);
  widgets.RateStarsFill = rating.fill;
  widgets.RateStarsValue = rating.value;
  widgets.PromoText = Label(t, "PromoText", Below(L.promoTop, {width, L.promoHeight}), "", 36, kSubInk,
                            engine::FontStyle::Normal, engine::TextAnchor::MiddleCenter);
  widgets.DownloadBtn = InstallButton(t, Above(46, L.install));
  AdBadge(dim->transform(), RectDef::At({0, 1}, {96, 56}, {80, -56}));
  return dim->transform();
}

GameObject* BuildInterstitial(bool portrait) {
  GameObject* root =
      Root(portrait ? "InterstitialAd (Portrait)" : "InterstitialAd (Landscape)", portrait, kFullScreenOrder);
  auto* view = root->AddComponent<VantorAdsInterstitial>();
  Transform* screen = FullScreen(root, view->Components, portrait, nullptr);
  // Starts empty because it shows the progress of the close delay. It has to be made before the
  // close button, which covers its middle and shares its centre.
  view->Components.CloseFill = Ring(screen, FromTopRight(kCornerControl, {132, 132}), 0);
  view->Components.CloseBtn = engine::ui::CreateButton(screen, "CloseBtn", FromTopRight(kCornerControl, {104, 104}),
                                                       "\u00D7", CloseLook(104));
  return root;
}

GameObject* BuildInterstitialVideo(bool portrait) {
  GameObject* root = Root(portrait ? "InterstitialVideoAd (Portrait)" : "InterstitialVideoAd (Landscape)", portrait,
                          kFullScreenOrder);
  std::shared_ptr<engine::Texture> video = VideoTexture();
  AddPlayer(root, video);
  auto* view = root->AddComponent<VantorAdsInterstitialVideo>();
  Transform* screen = FullScreen(root, view->Components, portrait, video);

  // Over the video: the loader until it is prepared, the replay control after its end.
  engine::RawImage* picture = view->Components.AdImage.Get();
  // FullScreen must have run by now, as it sets AdImage. Being children of the picture, the loader
  // and the replay button move with it in either layout, and the button, made second, lies above
  // the loader.
  view->LoaderPanel = Loader(picture->transform(), RectDef::Fill());
  ButtonLook replay = ButtonLook::Orange();
  replay.labelSize = 48;
  replay.cornerRadius = 45;
  engine::Button* replayButton =
      engine::ui::CreateButton(picture->transform(), "ReplayButton", RectDef::At({0.5f, 0.5f}, {330, 110}),
                               "\u21BB Replay", replay);
  view->ReplayButton = replayButton->gameObject();
  engine::Ref<VantorAdsInterstitialVideo> target(view);
  replayButton->onClick.AddListener([target] {
    if (VantorAdsInterstitialVideo* v = target.Get()) v->ReplayVideo();
  });
  // Hidden from the start, as there is nothing to replay before the video has ended.
  replayButton->gameObject()->SetActive(false);

  // The countdown: the ring empties as the video plays, the seconds left in its middle;
  // the close control beside it appears from the fifth second.
  const Vector2 countdownAt{kCornerControl.x - 160, kCornerControl.y};
  // Starts full, unlike the image ad's ring, because it counts down. Its centre is 160 units left
  // of the close control's, so ring and control keep 160 - 66 - 52 = 42 units apart. The disc and
  // the number go on top of it, in that order.
  view->Components.CloseFill = Ring(screen, FromTopRight(countdownAt, {132, 132}), 1);
  Art(screen, "CountdownDisc", FromTopRight(countdownAt, {104, 104}), Rgb(36, 42, 72), 52);
  view->VideoTimer = Label(screen, "VideoTimer", FromTopRight(countdownAt, {104, 104}), "", 48, kInk,
                           engine::FontStyle::Bold, engine::TextAnchor::MiddleCenter);
  engine::Button* close =
      engine::ui::CreateButton(screen, "CloseBtn", FromTopRight(kCornerControl, {104, 104}), "\u00D7", CloseLook(104));
  view->Components.CloseBtn = close;
  close->gameObject()->SetActive(false);
  return root;
}

// [SECTION] Native ads

struct NativeLayout {
  // Sizes in card units, with tops measured from the card's top edge. In landscape the picture
  // ends at 470, the icon row runs from 490 to 620 and the promo text from 644 to 736 of 760, so a
  // taller picture means moving every top below it.
  Vector2 card, picture;
  float rowTop, iconSize, textWidth, promoTop, promoHeight;
  Vector2 install;
};
const NativeLayout kLandscapeNative{{840, 760}, {800, 450}, 490, 130, 380, 644, 92, {220, 110}};
const NativeLayout kPortraitNative{{960, 850}, {920, 517}, 556, 140, 440, 716, 110, {250, 120}};

// The card of both native views; `video` is the picture the video draws into, none for
// the image ad. Returns the card.
engine::Image* NativeCard(GameObject* root, VantorAdData& widgets, bool portrait,
                          std::shared_ptr<engine::Texture> video) {
  const NativeLayout& L = portrait ? kPortraitNative : kLandscapeNative;
  engine::Image* card = Card(root->transform(), "NativeObject", RectDef::At({0.5f, 0.5f}, L.card), 34);
  Transform* t = card->transform();
  widgets.AdImage = PictureFrame(t, "AdImage", Below(20, L.picture), std::move(video));
  // The row is anchored to the card's top centre, so x runs from minus half the width: -420 + 20 =
  // -400 in landscape. The text follows the icon at -400 + 130 + 22 = -248.
  const float left = -L.card.x / 2 + 20;
  widgets.Icon = IconFrame(t, {{0.5f, 1}, {0.5f, 1}, {0, 1}, {left, -L.rowTop}, {L.iconSize, L.iconSize}});
  const float textLeft = left + L.iconSize + 22;
  widgets.Name = Label(t, "Name", {{0.5f, 1}, {0.5f, 1}, {0, 1}, {textLeft, -L.rowTop}, {L.textWidth, 56}}, "", 44,
                       kInk, engine::FontStyle::Bold);
  Rating rating = Stars(t, {{0.5f, 1}, {0.5f, 1}, {0, 1}, {textLeft, -(L.rowTop + 68)}, {170, 34}}, 26);
  widgets.RateStarsFill = rating.fill;
  widgets.RateStarsValue = rating.value;
  widgets.PromoText =
      Label(t, "PromoText", {{0.5f, 1}, {0.5f, 1}, {0, 1}, {left, -L.promoTop}, {L.card.x - 40, L.promoHeight}}, "", 32,
            kSubInk);
  // The pivot is the button's top right corner, so it grows to the left. In landscape it spans 176
  // to 396, and the name, 380 wide from -248, ends at 132; a wider button or name uses up that gap
  // of 44.
  widgets.DownloadBtn =
      InstallButton(t, {{0.5f, 1}, {0.5f, 1}, {1, 1}, {L.card.x / 2 - 24, -(L.rowTop + 4)}, L.install});
  AdBadge(t, RectDef::At({0, 1}, {66, 38}, {56, -42}));
  return card;
}

GameObject* BuildNative(bool portrait) {
  GameObject* root = Root(portrait ? "NativeAd (Portrait)" : "NativeAd (Landscape)", portrait, kPlacedAdsOrder);
  auto* view = root->AddComponent<VantorAdsNative>();
  // The view gets the card's rect and not the root's, so what it holds is the visible ad and not
  // the whole canvas.
  view->NativeObject = NativeCard(root, view->Components, portrait, nullptr)->rect();
  return root;
}

GameObject* BuildNativeVideo(bool portrait) {
  GameObject* root =
      Root(portrait ? "NativeVideoAd (Portrait)" : "NativeVideoAd (Landscape)", portrait, kPlacedAdsOrder);
  std::shared_ptr<engine::Texture> video = VideoTexture();
  AddPlayer(root, video);
  auto* view = root->AddComponent<VantorAdsNativeVideo>();
  engine::Image* card = NativeCard(root, view->Components, portrait, video);
  view->NativeObject = card->rect();
  // Needs AdImage, so it follows NativeCard. As a child of the picture it covers the video alone
  // and leaves name and button in view.
  view->LoaderPanel = Loader(view->Components.AdImage->transform(), RectDef::Fill());
  return root;
}

// [SECTION] Video

GameObject* BuildVideo(bool portrait) {
  GameObject* root = Root(portrait ? "VideoAd (Portrait)" : "VideoAd (Landscape)", portrait, kPlacedAdsOrder);
  std::shared_ptr<engine::Texture> video = VideoTexture();
  AddPlayer(root, video);
  auto* view = root->AddComponent<VantorAdsVideo>();
  // The card sits where the main menu keeps a place free for it: at the right, vertically
  // just above the middle, on a wide screen (clear of the exit control above it and the
  // button row below it); on a tall one standing above the lower button grid, under the
  // menu's big buttons. Both stay clear of a banner strip at the top or the bottom.
  const Vector2 size = portrait ? Vector2{680, 500} : Vector2{520, 400};
  const RectDef place = portrait ? RectDef::At({0.5f, 0}, size, {0, 580})
                                 : RectDef{{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-40, 15}, size};
  engine::Image* card = Card(root->transform(), "VideoObject", place, 30);
  Transform* t = card->transform();
  // 16:9 from the card's width less 16 units on each side: 488 by 274.5 in landscape, 648 by 364.5
  // in portrait. The row below takes the height that is left, 400 - 304.5 - 14 = 81.5 in
  // landscape, so a wider card of the same height squeezes name and button.
  const Vector2 picture{size.x - 32, (size.x - 32) * 9 / 16};
  PictureFrame(t, "VideoFrame", Below(16, picture), video);
  const float rowTop = picture.y + 30;
  const float rowHeight = size.y - rowTop - 14;
  const float buttonWidth = portrait ? 240 : 190;
  // The name takes what the button leaves: 520 - 190 - 56 = 274 in landscape, from 24 to 298, with
  // the button starting at 312. Portrait keeps the same gap of 14.
  view->AppName = Label(t, "AppName", {{0, 1}, {0, 1}, {0, 1}, {24, -rowTop}, {size.x - buttonWidth - 56, rowHeight}},
                        "", portrait ? 40 : 32, kInk, engine::FontStyle::Bold);
  InstallButton(t, {{1, 1}, {1, 1}, {1, 1}, {-18, -rowTop}, {buttonWidth, rowHeight}}, "Download");
  AdBadge(t, RectDef::At({0, 1}, {62, 36}, {54, -38}));
  view->VideoObject = card->rect();
  return root;
}

// [SECTION] Star art

// Whether (x, y) lies inside a five-pointed star of outer radius 1 centred on the origin,
// point up (y grows downwards).
bool InStar(float x, float y) {
  constexpr int kPoints = 10;
  constexpr float kInner = 0.45f;
  constexpr float kPi = 3.14159265f;
  std::array<Vector2, kPoints> v{};
  for (int i = 0; i < kPoints; ++i) {
    // The first corner points straight up, at -90 degrees because y grows downwards, and the
    // others follow every 36 degrees. Even corners are the tips at radius 1, odd ones the notches
    // at 0.45.
    const float a = -kPi / 2 + i * kPi / 5;
    const float r = i % 2 == 0 ? 1.0f : kInner;
    v[std::size_t(i)] = {r * std::cos(a), r * std::sin(a)};
  }
  bool inside = false;
  for (int i = 0, j = kPoints - 1; i < kPoints; j = i++) {
    const Vector2 a = v[std::size_t(i)], b = v[std::size_t(j)];
    // Counts the edges crossed by a ray to the right; an odd count means inside. From (0, 0) it
    // crosses one edge, at x of about 0.59, so the centre is inside, while (0.9, 0) crosses none.
    // Comparing with > on both ends counts a shared corner once and skips level edges, which also
    // keeps the division from meeting zero.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

}  // namespace

std::shared_ptr<engine::Picture> DrawStarRow(int starSize) {
  auto picture = std::make_shared<engine::Picture>();
  picture->width = starSize * 5;
  picture->height = starSize;
  picture->rgba.assign(std::size_t(picture->width) * picture->height * 4, 0);
  // The tip lies 0.08 radius higher than the star's own radius would put it, because of the shift
  // added to y below. It reaches 1.08 * 0.92 = 0.9936 of half, just within the top edge, so a
  // larger factor here would cut it off.
  const float half = starSize / 2.0f, radius = half * 0.92f;
  constexpr int kSamples = 3;  // per axis: a soft edge without a distance field
  for (int y = 0; y < picture->height; ++y) {
    for (int x = 0; x < picture->width; ++x) {
      // The remainder restarts at each star, so all five are the same drawing: with a size of 39,
      // column 40 is treated like column 1.
      const float cx = (x % starSize) - half;
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          hits += InStar((cx + (sx + 0.5f) / kSamples) / radius, (y - half + 0.08f * radius + (sy + 0.5f) / kSamples) / radius);
      std::uint8_t* px = &picture->rgba[(std::size_t(y) * picture->width + x) * 4];
      // Colour is white even where alpha is 0, so blending between neighbouring pixels brings no
      // dark rim, and a tint gives its pure colour. Alpha is the share of the nine samples inside
      // the star: 5 hits give 5 * 255 / 9 = 141.
      px[0] = px[1] = px[2] = 255;
      px[3] = std::uint8_t(hits * 255 / (kSamples * kSamples));
    }
  }
  return picture;
}

std::string TemplatePath(bool portrait, const std::string& format) {
  // No separator is added after the root, so kTemplateRoot has to end with a slash. The format is
  // appended unchecked, and a misspelt one yields a path under which nothing is registered here.
  return std::string(VantorAds::kTemplateRoot) + (portrait ? "Portrait/" : "Landscape/") + format;
}

void RegisterTemplates() {
  struct Entry {
    const char* format;
    GameObject* (*build)(bool portrait);
  };
  // The names become the last part of the paths, so changing one changes where its view is found.
  // The root object's name, set in each builder, is separate and plays no part in the path.
  constexpr std::array<Entry, 7> kTemplates{{
      {"IconAd", BuildIcon},
      {"BannerAd", BuildBanner},
      {"InterstitialAd", BuildInterstitial},
      {"InterstitialVideoAd", BuildInterstitialVideo},
      {"NativeAd", BuildNative},
      {"NativeVideoAd", BuildNativeVideo},
      {"VideoAd", BuildVideo},
  }};
  for (const Entry& entry : kTemplates)
    for (bool portrait : {false, true}) {
      // The function pointer is copied because the lambda outlives this call: the table is a
      // local, and a captured `entry` would refer to it after it is gone.
      auto build = entry.build;
      engine::Resources::RegisterTemplate(TemplatePath(portrait, entry.format), [build, portrait] { return build(portrait); });
    }
}

}  // namespace content::houseads

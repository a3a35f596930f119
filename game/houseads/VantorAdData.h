#pragma once
// The widget records of the house-ad views and what every view does alike: the random
// store rating, the click that opens the store page and reports itself, and the report
// of each display. The templates fill the records (content/houseads); code never does.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "engine/video/VideoPlayer.h"
#include "game/core/Enums.h"

// The widgets of the banner, interstitial, interstitial-video, native and native-video
// views. A view uses the ones its format shows; the others may stay empty.
struct VantorAdData {
  engine::Ref<engine::Text> Name;
  engine::Ref<engine::Text> PromoText;
  engine::Ref<engine::RawImage> Icon;
  engine::Ref<engine::RawImage> AdBG;     // full-size background of the interstitials
  engine::Ref<engine::RawImage> AdImage;  // the large image, or the video's picture
  engine::Ref<engine::Image> RateStarsFill;
  engine::Ref<engine::Text> RateStarsValue;
  engine::Ref<engine::Button> CloseBtn;
  engine::Ref<engine::Image> CloseFill;  // ring of the close delay or countdown
  engine::Ref<engine::Button> DownloadBtn;
};

// The widgets of the icon view.
struct IconData {
  engine::Ref<engine::Text> Name;
  engine::Ref<engine::RawImage> Icon;
  engine::Ref<engine::Image> RateStarsFill;
  engine::Ref<engine::Text> RateStarsValue;
  engine::Ref<engine::Button> DownloadBtn;
};

namespace vantor_views {

void SetText(const engine::Ref<engine::Text>& text, const std::string& value);
void ShowTexture(const engine::Ref<engine::RawImage>& image, std::shared_ptr<engine::Texture> texture);
// The star bar's fill and the audience text, drawn anew at every build.
void SetAppRating(const engine::Ref<engine::Image>& fill, const engine::Ref<engine::Text>& value);
// Binds `action` to the button under the key `owner`, replacing what the same owner bound
// before: a view rebuilt many times still opens once per click.
void Bind(const engine::Ref<engine::Button>& button, const void* owner, std::function<void()> action);
// Opens the store page with the platform's opener and reports the click, whatever the
// opener made of the address.
void OpenURL(const std::string& appURL, AdTypes adType, const std::string& appName);
void ReportDisplayed(AdTypes adType, const std::string& appName);
// Puts the rectangle's pivot at (x, y, 0) in screen units, unrotated. A view made this
// frame is laid out first, so the position holds in its canvas and is not scaled with it.
void PlaceAt(const engine::Ref<engine::UiRect>& rect, float x, float y);
// Tells the player the size its video is shown at before it opens it: the largest
// rectangle in screen pixels of the active raw images under `view` that show its texture
// (the view laid out first, as a view made this frame has not been yet). A video larger
// than that is then decoded to that size instead of being kept whole. With `sizedBy`, only
// that image's rectangle counts: the others showing the texture (a dark backdrop copy
// behind it) draw the same frames stretched.
void FitVideoToView(engine::VideoPlayer* player, engine::GameObject* view, const engine::RawImage* sizedBy = nullptr);

}  // namespace vantor_views

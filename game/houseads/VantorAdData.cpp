/*
 * Shared helpers for house-ad views: they fill in texts, images and ratings, wire buttons, pass
 * clicks and displays on to QN_Wrapper, and place or size what is shown. They keep no state of
 * their own, and a widget reference that resolves to null just skips its step.
 */
#include "game/houseads/VantorAdData.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Platform.h"
#include "engine/ui/UiSystem.h"
#include "game/core/QN_Wrapper.h"
#include "game/houseads/VantorUtils.h"

namespace vantor_views {

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.Get()) t->SetText(value);
}

void ShowTexture(const engine::Ref<engine::RawImage>& image, std::shared_ptr<engine::Texture> texture) {
  if (engine::RawImage* raw = image.Get()) raw->texture = std::move(texture);
}

void SetAppRating(const engine::Ref<engine::Image>& fill, const engine::Ref<engine::Text>& value) {
  if (engine::Image* stars = fill.Get()) stars->SetFillAmount(VantorUtils::GetAppRatingFill());
  SetText(value, VantorUtils::GetAppRatingValue());
}

void Bind(const engine::Ref<engine::Button>& button, const void* owner, std::function<void()> action) {
  engine::Button* b = button.Get();
  if (!b) return;
  // The delegate carries the owner with an empty action, so the owner identifies the earlier
  // listener; removing it first keeps a repeated Bind from running two actions per click.
  b->onClick.RemoveListener(engine::Delegate<>(owner, {}));
  b->onClick.AddListener(owner, std::move(action));
}

// The result of opening the URL is dropped, so the click is reported even when opening fails.
void OpenURL(const std::string& appURL, AdTypes adType, const std::string& appName) {
  (void)engine::Application::OpenURL(appURL);
  if (QN_Wrapper* wrapper = QN_Wrapper::Instance()) wrapper->CrossPromoAdClicked(adType, appName);
}

void ReportDisplayed(AdTypes adType, const std::string& appName) {
  if (QN_Wrapper* wrapper = QN_Wrapper::Instance()) wrapper->CrossPromoAdDisplayed(adType, appName);
}

void PlaceAt(const engine::Ref<engine::UiRect>& rect, float x, float y) {
  engine::UiRect* r = rect.Get();
  if (!r) return;
  // Layout runs before the move, so the position is written on top of its result.
  if (engine::UiSystem* ui = engine::UiSystem::Find()) ui->Layout();
  r->transform()->SetPositionAndRotation({x, y, 0}, engine::QuaternionIdentity());
}

void FitVideoToView(engine::VideoPlayer* player, engine::GameObject* view, const engine::RawImage* sizedBy) {
  if (!player || !view) return;
  int width = 0, height = 0;
  if (player->targetTexture) {
    if (engine::UiSystem* ui = engine::UiSystem::Find()) ui->Layout();
    // Width and height grow separately to cover all matching images: 300x100 and 200x150 give
    // 300x150. Fractions round up, so 319.2 becomes 320. A non-null sizedBy limits the match to
    // that one image.
    for (engine::RawImage* image : view->GetComponentsInChildren<engine::RawImage>()) {
      if (image->texture != player->targetTexture || (sizedBy && image != sizedBy)) continue;
      const engine::Rect shown = image->rect()->screenRect();
      width = std::max(width, int(std::ceil(shown.width)));
      height = std::max(height, int(std::ceil(shown.height)));
    }
  }
  // None shown: the video's own size.
  player->shownWidth = width;
  player->shownHeight = height;
}

}  // namespace vantor_views

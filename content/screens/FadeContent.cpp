#include "content/screens/FadeContent.h"

#include "engine/core/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBuild.h"
#include "game/screens/FadeSystem.h"
#include "game/screens/FaderAnimator.h"

namespace content::screens {

namespace {

// A canvas above every screen whose canvas group fades a dark cover in and out. The
// cover never takes pointers: a press during a fade reaches the screen under it.
engine::GameObject* BuildFader(bool portrait) {
  engine::GameObject* root =
      engine::ui::CreateCanvas(portrait ? "Fader (Portrait)" : "Fader (Landscape)", kFaderSortingOrder);
  root->GetComponent<engine::Canvas>()->referenceResolution =
      portrait ? engine::Vector2{1080, 1920} : engine::Vector2{1920, 1080};
  auto* group = root->AddComponent<engine::CanvasGroup>();
  group->alpha = 0.0f;
  group->interactable = false;
  group->blocksRaycasts = false;
  engine::Image* cover =
      engine::ui::CreateImage(root->transform(), "Cover", engine::ui::RectDef::Fill(), engine::Rgb(10, 22, 44));
  cover->raycastTarget = false;
  cover->gradient = true;
  cover->gradientTop = engine::Rgb(255, 255, 255);
  cover->gradientBottom = engine::Rgb(150, 150, 170);

  auto* fader = root->AddComponent<FaderAnimator>();
  fader->cover = group;
  // The loading screen releases its scene 1 s after it starts the fade-out: the cover is
  // then nearly full (OutQuad), and the new scene appears under it.
  fader->fadeOutSeconds = 1.2f;
  fader->fadeInSeconds = 0.6f;
  root->AddComponent<FadeEvents>();
  return root;
}

}  // namespace

void RegisterFades() {
  engine::Resources::RegisterTemplate(FadeSystem::kLandscapeFader, [] { return BuildFader(false); });
  engine::Resources::RegisterTemplate(FadeSystem::kPortraitFader, [] { return BuildFader(true); });
  FadeSystem::RegisterWithFramework();
}

}  // namespace content::screens

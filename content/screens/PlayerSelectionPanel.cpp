// The player-selection panel of the menu scene. For now it holds its title and the way
// back to the main menu; the character carousel and the coin store fill it here.
#include "content/screens/MainMenuScene.h"
#include "engine/ui/UiBuild.h"
#include "game/core/LMR_InterfaceController.h"

namespace content::screens {

using engine::Rgb;
using engine::ui::RectDef;

void BuildPlayerSelectionPanel(engine::GameObject* panel) {
  engine::Transform* t = panel->transform();
  engine::ui::CreateImage(t, "Background", RectDef::Fill(), Rgb(25, 70, 130))->raycastTarget = false;
  engine::ui::CreateText(t, "Title", RectDef::At({0.5f, 1}, {1000, 160}, {0, -120}), "Choose Your Gunner", 96);
  engine::Button* back = engine::ui::CreateButton(t, "BackButton", RectDef::At({0, 1}, {260, 110}, {170, -90}),
                                                  "Back", engine::ui::ButtonLook::Orange());
  engine::Ref<engine::GameObject> self(panel);
  back->onClick.AddListener([self] {
    LMR_InterfaceController* ui = LMR_InterfaceController::Instance();
    if (ui && self) ui->SwitchPanels(self.Get(), ui->MainMenu.Get());
  });
}

}  // namespace content::screens

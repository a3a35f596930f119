/*
 * OnStart leaves the panel's visibility alone, so flag and panel may disagree until the first
 * Toggle, which works from the flag.
 */
#include "game/gameplay/OnOffButton.h"

void OnOffButton::OnStart() {
  engine::Transform* t = transform();
  panel = t->childCount() > 0 ? t->GetChild(0)->gameObject() : nullptr;
  toggle = false;
}

void OnOffButton::Toggle() {
  if (toggle) {
    if (engine::GameObject* p = panel.Get()) p->SetActive(false);
    toggle = false;
  } else {
    if (engine::GameObject* p = panel.Get()) p->SetActive(true);
    toggle = true;
  }
}

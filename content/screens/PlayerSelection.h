#pragma once
// The player selection of the menu scene and the coin store that goes with it.
//
// The carousel holds the five playable characters (one per skin colour of the gunner),
// covering every way a character unlocks: the starter is free, the second and fourth
// are bought with coins, the third and fifth unlock by level. Its buttons are named after
// the operations they call (`SelectPrevious`, `SelectNext`, `SelectPlayer`,
// `PurchasePlayer`, `ID1` to `ID5`, `BackButton`); the store's opening takes a value, so
// its button is `StoreButton`.
namespace engine {
class GameObject;
}
class LMR_StoreManager;

namespace content::screens {

// Fills the player-selection panel (an empty full-screen rectangle named
// "PlayerSelection" under the menu canvas, hidden until the switcher shows it) with
// LMR_PlayerSelection, the character cards, the navigation, the coin balance and the
// way back, laid out for landscape and portrait; makes sure the coin store exists.
void BuildPlayerSelectionPanel(engine::GameObject* panel);

// The item a store sells for the bullets pack.
inline constexpr const char* kBulletsItemIdentifier = "onehundred_bullets";

// Adds the scene-surviving coin store (root object "Coin Store": its own canvas over the
// game, LMR_StoreManager, the hidden "StorePanel" with the balance, one button per item
// named `Item:<Identifier>` and `CloseStore`), unless a store already lives.
void AddStoreManager();

}  // namespace content::screens

#pragma once
// The on-screen aiming mark (a UI image; its position is in screen pixels, origin
// bottom left). The weapon's aim ray goes through it. It moves by manual aim (a drag on
// the aim area, confined to a horizontal band) or by the aim assist, which glides it
// towards the nearest enemy aim point and shows a marker over every live one; a drag
// in progress overrides the assist. It also owns the system cursor: hidden and confined
// during play, shown after a win. The assist switch lives in GameManager::AutoAim.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

class CrossHair final : public engine::Component {
 public:
  // [SECTION] Manual aim
  engine::Vector3 manualPos{0, 0, 0};          // last input point, already times sensitivity
  float minX = 0, maxX = 0;                    // pixels: horizontal bounds of manual aim
  float minY = 0, maxY = 0;                    // pixels: min and max times the screen height
  engine::Vector3 CrosshairOffset{0, 0, 0};    // crosshair minus the mapped input point at touch start
  engine::Vector3 ScreenPoint{0, 0, 0};        // only z: the depth of the screen-to-world mapping (scene)
  engine::Vector3 CurScreenPoint{0, 0, 0};     // last point handed to that mapping
  engine::Vector3 TempCrossHairPosition{0, 0, 0};  // last manual-aim result before it was applied
  engine::Ref<engine::Camera> cam;             // when unset, the camera tagged "Player Camera"

  // [SECTION] Aim assist
  int count = 0;                               // markers that exist
  engine::Vector3 autoPos{0, 0, 0};            // the assist's current aim point
  engine::Ref<engine::GameObject> crossHair;   // the crosshair's own object
  bool mobileControl = false;                  // touch build (start-up display only)
  bool autoAim = true;                         // the assist is on
  float aimSpeed = 3;                          // 1..5: pull per second (scene)
  engine::Vector3 aimOffset{0, 0, 0};          // pixels added to the chosen marker (scene)
  std::vector<engine::Ref<engine::GameObject>> WorldTargets;   // tagged "Aim Target" this frame
  std::vector<engine::Ref<engine::GameObject>> ScreenTargets;  // one marker per world target
  engine::Ref<engine::GameObject> autoAimTarget;  // the marker chosen this frame
  engine::Template prefab;                     // the marker (scene)

  // [SECTION] Settings and controls
  float min = 0.2f;          // 0.1..0.3: lower edge of the manual-aim band, fraction of the height
  float max = 0.8f;          // 0.7..0.9: upper edge
  bool Toggle = false;       // recompute the bounds on the next frame
  float sensitivity = 1;     // 0..1000: multiplier of the raw touch or mouse position
  engine::Ref<engine::Image> OnBtn;                   // the assist button's "on" image
  engine::Ref<engine::Slider> AimSmoothness;          // debug
  engine::Ref<engine::Text> SmoothnessCurrentVal;     // debug display
  bool DebugSensitivity = false;
  bool beginTouch = false;   // a touch on the aim area began and is not handled yet
  bool beginDrag = false;    // a drag on the aim area is in progress
  bool endTouch = false;     // cleared when the touch ends

  // [SECTION] Operations
  void CheckAutoAim();       // autoAim and OnBtn from the game manager's AutoAim
  void AutoAimToggle();      // the assist button
  void DefaultSizedButton(); // recompute the bounds on the next frame
  void HideCursor();
  void ShowCursor();
  void BeginTouch() { beginTouch = true; }
  void BeginDrag() { beginDrag = true; }
  void EndTouch() {
    beginDrag = false;
    endTouch = false;
  }
  bool Swipe() const { return beginDrag; }
  bool MouseMoved() const { return beginDrag; }
  void UpdateDimension();
  void AutoAim();
  void ManualAim();
  void UpdatePosition();

 protected:
  void OnEnable() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  engine::Vector3 InputPoint() const;
  void CreateMarkers();
  void DestroyMarkers();
  void SetOnImage(bool on);
  std::vector<engine::GameObject*> found_;  // the tag search's result, storage kept between frames
};

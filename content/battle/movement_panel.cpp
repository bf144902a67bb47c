/*
 * Builds the touch band at the bottom of the screen and animates the stick drawn in it.
 * BuildMovementPanel gives the same panel to a StickView and a CrossPlatformInputManager; the view
 * only moves and fades the picture. Its Awake subscribes to the panel's touch events: a press
 * brings the stick to the finger, a drag leans the knob and a release puts both back.
 */
#include "content/battle/movement_panel.h"

#include <cmath>

#include "content/art/art_catalogue.h"
#include "content/ui/ui_kit.h"
#include "game/ui/rect_raycast.h"
#include "game/ui/touch_event_sender.h"

namespace pa::content::battle {
namespace {

using Lattice::Input::InputExtensions;
using Lattice::Input::TouchEventArgs;
using ui::RectOf;

// Design units: the band the thumb works in, and the stick drawn in it.
constexpr float kPanelHeight = 640;
constexpr float kBaseSize = 280;
constexpr float kKnobSize = 140;
// Height of the stick's centre: with a base of 280, its lower edge rests 230 - 140 = 90 units
// above the bottom.
constexpr float kRestHeight = 230;
constexpr Color kShade{0.05f, 0.08f, 0.12f, 0.35f};  // the knob's disc, darkened

Image* MakeStickImage(const char* name, Transform* parent, const char* sprite, float size) {
  return ui::MakePicture(name, parent, sprite, {0, 0}, {size, size});
}

}  // namespace

CrossPlatformInputManager* BuildMovementPanel(Transform& canvas) {
  GameObject* panel = GameObject::CreateUI("MovementPanel", &canvas);
  RectOf(panel)->Place({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, kPanelHeight});
  panel->AddComponent<RectRaycast>();  // takes the touches, draws nothing
  GameObject* base = GameObject::CreateUI("StickBase", panel->transform());
  RectOf(base)->Place({0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, kRestHeight}, {kBaseSize, kBaseSize});
  // A dark disc under the light ring, so the stick shows over bright grass and dark floors.
  MakeStickImage("Shade", base->transform(), art::paths::kStickKnob, kBaseSize)->SetColor(kShade);
  MakeStickImage("Ring", base->transform(), art::paths::kStickBase, kBaseSize);
  Image* knob = MakeStickImage("StickKnob", base->transform(), art::paths::kStickKnob, kKnobSize);

  // Awake reads these references, so they must be set before it runs.
  auto* view = panel->AddComponent<StickView>();
  view->touchPanel = RectOf(panel);
  view->stickBase = RectOf(base);
  view->stickKnob = RectOf(knob->gameObject());
  // One group on the base fades shade, ring and knob together.
  view->group = base->AddComponent<CanvasGroup>();
  auto* input = panel->AddComponent<CrossPlatformInputManager>();
  input->touchPanel = RectOf(panel);
  return input;
}

void StickView::Awake() {
  // Must be read before Rest, which writes restPosition_ back to the base.
  if (RectTransform* base = stickBase) restPosition_ = base->anchoredPosition();
  Rest();
  auto* sender = InputExtensions::OnTouchEvent(touchPanel.get());
  if (!sender) return;
  // The handle lets a late event find the view gone and do nothing.
  sender->downEvent.Add([this, self = Handle<StickView>(this)](TouchEventArgs e) {
    if (self) Press(*e.pointerEventData);
  });
  sender->dragEvent.Add([this, self = Handle<StickView>(this)](TouchEventArgs e) {
    if (self) Lean(*e.pointerEventData);
  });
  sender->upEvent.Add([this, self = Handle<StickView>(this)](TouchEventArgs) {
    if (self) Rest();
  });
}

void StickView::Press(const PointerEventData& e) {
  RectTransform* base = stickBase;
  if (!base) return;
  // Under the finger, but whole: a press at the screen's edge keeps the stick on the screen.
  Vector2 at = e.pressPosition();
  if (RectTransform* panel = touchPanel) {
    const Rect area = panel->screenRect();
    // Half the stick in screen pixels: at scale 0.5 it is 70, so a press 20 pixels from the left
    // edge puts the centre at 70. An axis too short for the whole stick is left unclamped, as its
    // limits would cross.
    const float half = kBaseSize * 0.5f * std::abs(base->lossyScale().x);
    if (area.width > 2 * half) at.x = Mathf::Clamp(at.x, area.xMin() + half, area.xMax() - half);
    if (area.height > 2 * half) at.y = Mathf::Clamp(at.y, area.yMin() + half, area.yMax() - half);
  }
  base->SetPosition({at.x, at.y, 0});
  if (CanvasGroup* g = group) g->SetAlpha(1);
}

void StickView::Lean(const PointerEventData& e) {
  RectTransform* knob = stickKnob;
  if (!knob) return;
  // Screen pixels to design units.
  const float scale = std::abs(knob->lossyScale().x);
  if (scale <= 0) return;
  // Measured from the press, not from the base's centre, so a stick shifted by the clamp still
  // starts upright. At scale 0.5, a drag of 30 pixels leans it 60 units; beyond `reach` only the
  // direction counts.
  Vector2 lean = (e.position() - e.pressPosition()) / scale;
  if (lean.magnitude() > reach) lean = lean.normalized() * reach;
  knob->SetAnchoredPosition(lean);
}

// Also sets the first look, from Awake. The anchored position undoes the screen position that
// Press gave the base.
void StickView::Rest() {
  if (RectTransform* base = stickBase) base->SetAnchoredPosition(restPosition_);
  if (RectTransform* knob = stickKnob) knob->SetAnchoredPosition({0, 0});
  if (CanvasGroup* g = group) g->SetAlpha(idleAlpha);
}

}  // namespace pa::content::battle

#pragma once

// The user interface: a screen-space canvas laid out in a 900 x 1600 portrait design space and
// scaled to the screen, rectangle transforms, graphics (images and texts), canvas groups, a
// one-line text entry, and pointer events routed to the elements under the pointer.
//
// Screen positions are in pixels with the origin at the lower left. A UI object's transform
// position is its pivot in screen pixels (so a world point from Camera::WorldToScreenPoint can
// be given to it directly).

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/resources.h"

namespace pa {

// One pointer's press, as the event system reports it. The engine keeps one record per
// pointer id for the whole run, so keeping its address between notifications is safe.
class PointerEventData {
 public:
  PointerEventData() = default;
  PointerEventData(int pointerId, Vector2 position, Vector2 pressPosition, Vector2 delta)
      : pointerId_(pointerId), position_(position), pressPosition_(pressPosition), delta_(delta) {}

  int pointerId() const { return pointerId_; }
  void SetPointerId(int id) { pointerId_ = id; }
  Vector2 position() const { return position_; }
  void SetPosition(Vector2 p) { position_ = p; }
  Vector2 pressPosition() const { return pressPosition_; }
  void SetPressPosition(Vector2 p) { pressPosition_ = p; }
  // Movement since the previous report to the same element (the press, for the first drag).
  Vector2 delta() const { return delta_; }
  void SetDelta(Vector2 d) { delta_ = d; }
  bool dragging() const { return dragging_; }
  void SetDragging(bool d) { dragging_ = d; }
  // The element that received the press (pointer down), and the one receiving drags.
  GameObject* pointerPress() const { return pointerPress_; }
  void SetPointerPress(GameObject* o) { pointerPress_ = o; }
  GameObject* pointerDrag() const { return pointerDrag_; }
  void SetPointerDrag(GameObject* o) { pointerDrag_ = o; }

 private:
  int pointerId_ = 0;
  Vector2 position_;
  Vector2 pressPosition_;
  Vector2 delta_;
  bool dragging_ = false;
  Handle<GameObject> pointerPress_;
  Handle<GameObject> pointerDrag_;
};

// Components implement these to receive pointer notifications. A notification goes to the
// nearest object, from the top-most ray target under the pointer up through its parents, that
// has a component implementing it.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
// Sent to the element that received the press, wherever the pointer is released. The press
// goes to the nearest down handler, else click handler, else up handler.
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
// Sent on release when the pointer is still over the pressed element.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
// Once the pointer has moved past the drag threshold from its press, every move is reported.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

namespace EventSystem {
// Pixels a pointer must move from its press before drags are reported.
inline constexpr float kDragThreshold = 10.0f;
// The top-most ray target graphic's object under a screen point; null when none.
GameObject* RaycastTop(Vector2 screenPosition);
}  // namespace EventSystem

// The placement of a UI element within its parent's rectangle.
class RectTransform : public Transform {
 public:
  RectTransform() : Transform(true) {}

  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v) { pivot_ = v; }
  // Pivot's offset from the anchor reference point, in the parent's units.
  Vector2 anchoredPosition() const { return {localPosition_.x, localPosition_.y}; }
  void SetAnchoredPosition(Vector2 v) {
    localPosition_.x = v.x;
    localPosition_.y = v.y;
  }
  // Size minus the size of the anchor rectangle.
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }

  // One call for the usual layout: anchors, pivot, position and size.
  void Place(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
             Vector2 sizeDelta) {
    anchorMin_ = anchorMin;
    anchorMax_ = anchorMax;
    pivot_ = pivot;
    SetAnchoredPosition(anchoredPosition);
    sizeDelta_ = sizeDelta;
  }
  // Stretches over the whole parent.
  void Stretch() { Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}); }

  // The rectangle in this element's own space (origin at the pivot).
  Rect rect() const;
  // The rectangle in screen pixels (ignoring rotation).
  Rect screenRect() const;

 private:
  friend struct ComponentAccess;
  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
};

// Root of a screen-space UI. Its rectangle covers the screen in design units: the 900 x 1600
// design space scaled to fit, the spare room on the longer side added to the rectangle.
class Canvas : public Component {
 public:
  static constexpr float kDesignWidth = 900;
  static constexpr float kDesignHeight = 1600;

  Canvas() : Component(false) {}
  // Higher orders draw above and take pointers first.
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  // Screen pixels per design unit.
  float scaleFactor() const;

 private:
  int sortingOrder_ = 0;
};

// Fades everything below it; alphas multiply down the tree.
class CanvasGroup : public Component {
 public:
  CanvasGroup() : Component(false) {}
  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = a; }
  // When false nothing below takes pointers.
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool b) { blocksRaycasts_ = b; }

 private:
  float alpha_ = 1;
  bool blocksRaycasts_ = true;
};

// Clips the graphics below it to its rectangle.
class RectMask2D : public Component {
 public:
  RectMask2D() : Component(false) {}
};

// What a graphic would draw, built each time the presenter asks.
class VertexHelper {
 public:
  void AddQuad() { ++quads_; }
  void Clear() { quads_ = 0; }
  int currentVertCount() const { return quads_ * 4; }

 private:
  int quads_ = 0;
};

// Base of what the UI draws. A ray target takes pointers over its rectangle, whether or not it
// draws anything.
class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool r) { raycastTarget_ = r; }
  RectTransform* rectTransform() const;

  // A graphic that clears the helper draws nothing but still takes pointers.
  virtual void OnPopulateMesh(VertexHelper& vh) { vh.AddQuad(); }

 protected:
  Graphic() : Component(false) {}
  // Graphics that the game derives (with their own Update) opt back into frame callbacks.
  explicit Graphic(bool frameCallbacks) : Component(frameCallbacks) {}

 private:
  Color color_;
  bool raycastTarget_ = true;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  const SpriteRef& sprite() const { return sprite_; }
  void SetSprite(SpriteRef s) { sprite_ = std::move(s); }
  Type type() const { return type_; }
  void SetType(Type t) { type_ = t; }
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m) { fillMethod_ = m; }
  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top.
  int fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int o) { fillOrigin_ = o; }
  // Share of the image shown when Filled, 0..1.
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float f) { fillAmount_ = Mathf::Clamp01(f); }
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool p) { preserveAspect_ = p; }

 private:
  SpriteRef sprite_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
  float fillAmount_ = 1;
  bool preserveAspect_ = false;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// Whether the game's text face draws every character of `utf8`. The presenter's font decides;
// a run without one counts every character as drawn. Text that is not UTF-8 is not drawn.
bool CanDrawText(std::string_view utf8);
// For the composition root: the face's test for one code point.
void SetGlyphCoverage(std::function<bool(char32_t)> provides);

class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }
  // Design units (pixels of the 900 x 1600 space).
  int fontSize() const { return fontSize_; }
  void SetFontSize(int s) { fontSize_ = s; }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { alignment_ = a; }
  bool bold() const { return bold_; }
  void SetBold(bool b) { bold_ = b; }

 private:
  std::string text_;
  int fontSize_ = 32;
  TextAnchor alignment_ = TextAnchor::MiddleCenter;
  bool bold_ = false;
};

// Rings the letters of a Text on the same object in `effectColor`, as wide as the larger
// component of `effectDistance` (design units), so the text reads over any ground.
class Outline : public Component {
 public:
  Outline() : Component(false) {}
  Color effectColor() const { return effectColor_; }
  void SetEffectColor(Color c) { effectColor_ = c; }
  Vector2 effectDistance() const { return effectDistance_; }
  void SetEffectDistance(Vector2 d) { effectDistance_ = d; }

 private:
  Color effectColor_{0, 0, 0, 0.5f};
  Vector2 effectDistance_{1, 1};
};

// One-line text entry. A tap focuses it; typed text goes in; Return or a tap elsewhere ends
// the edit, which raises `onEndEdit` with the text.
class InputField : public Component, public IPointerClickHandler {
 public:
  InputField() : Component(false) {}

  const std::string& text() const { return text_; }
  // Shown in `textComponent` at once; raises nothing.
  void SetText(std::string t);
  Text* textComponent() const { return textComponent_; }
  void SetTextComponent(Text* t) { textComponent_ = t; }
  // Shown instead while the text is empty.
  GameObject* placeholder() const { return placeholder_; }
  void SetPlaceholder(GameObject* p) { placeholder_ = p; }
  // Characters (not bytes); 0 means no limit.
  int characterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int n) { characterLimit_ = n; }
  bool isFocused() const { return focused_; }

  void ActivateInputField();
  void DeactivateInputField();
  // Adds typed text (UTF-8) at the end, within the limit.
  void AppendText(std::string_view utf8);
  void Backspace();
  // Ends the edit: raises onEndEdit with the text and drops the focus.
  void EndEdit();

  Event<const std::string&> onEndEdit;
  Event<const std::string&> onValueChanged;

  void OnPointerClick(PointerEventData& eventData) override;
  void OnDisable() override;

 private:
  void Refresh();
  std::string text_;
  Handle<Text> textComponent_;
  Handle<GameObject> placeholder_;
  int characterLimit_ = 0;
  bool focused_ = false;
};

}  // namespace pa

// Pointer routing: a press goes to the top-most ray target under the pointer (bubbling up to
// the nearest handler), drags and the release go to the element that took the press.

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/world.h"

namespace pa {

using A = ComponentAccess;

namespace {
// Routes pointer reports to handlers and keeps the text entry's focus and text. PointerDown casts
// a ray, picks the press, click and drag receivers and stores them in the pointer's state;
// PointerMove and PointerUp then work from that state, so a gesture stays with its receivers when
// the pointer leaves them. The receivers are kept as handles and read again before use, because
// handlers may destroy objects. The world holds the single focused entry, which a press elsewhere,
// another entry or disabling releases.
struct Hit {
  GameObject* object = nullptr;
};

// A group that does not block rays hides its whole subtree from the pointer, because Walk returns
// before visiting the children.
bool Blocked(const GameObject* o) {
  if (auto* g = o->GetComponent<CanvasGroup>(); g && !g->blocksRaycasts()) return true;
  return false;
}

// Visits objects in draw order and overwrites the hit on each match, so the one drawn last wins:
// when a panel and its child button both lie under the point, the button remains.
void Walk(GameObject* o, Vector2 p, bool clipped, Rect clip, Hit& hit) {
  if (!o->activeInHierarchy() || Blocked(o)) return;
  auto* rt = dynamic_cast<RectTransform*>(o->transform());
  if (rt && o->GetComponent<RectMask2D>()) {
    const Rect r = rt->screenRect();
    if (clipped) {
      const float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
      const float x1 = std::min(r.xMax(), clip.xMax()), y1 = std::min(r.yMax(), clip.yMax());
      clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    } else {
      clip = r;
    }
    clipped = true;
  }
  if (rt) {
    for (std::size_t i = 0; i < o->componentCount(); ++i) {
      auto* g = dynamic_cast<Graphic*>(o->GetComponentAt(i));
      if (!g || !g->isActiveAndEnabled() || !g->raycastTarget()) continue;
      if (clipped && !clip.Contains(p)) continue;
      const Rect r = rt->screenRect();
      // Edges inclusive so a tap on the exact border of a full-screen element still lands.
      if (p.x >= r.x && p.x <= r.xMax() && p.y >= r.y && p.y <= r.yMax()) hit.object = o;
    }
  }
  Transform* t = o->transform();
  for (int i = 0; i < t->childCount(); ++i)
    Walk(t->GetChild(i)->gameObject(), p, clipped, clip, hit);
}

// Climbs from the object itself towards the root and stops at the nearest one with an enabled
// component of the interface. A null start gives null.
template <class I>
GameObject* HandlerFor(GameObject* from) {
  for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent()) {
    GameObject* o = t->gameObject();
    for (std::size_t i = 0; i < o->componentCount(); ++i) {
      Component* c = o->GetComponentAt(i);
      if (dynamic_cast<I*>(c) && c->isActiveAndEnabled()) return o;
    }
  }
  return nullptr;
}

// Sends to every enabled component of the object that implements the interface.
template <class I, class F>
void Send(GameObject* o, F&& f) {
  if (!o) return;
  // A handler may destroy the object, so the handle is tested before each further component is
  // touched.
  Handle<GameObject> alive(o);
  for (std::size_t i = 0; alive && i < o->componentCount(); ++i) {
    Component* c = o->GetComponentAt(i);
    auto* h = dynamic_cast<I*>(c);
    if (!h || !c->isActiveAndEnabled()) continue;
    Guarded("pointer handler", c, [&] { f(*h); });
  }
}

// Creates the state on a pointer's first use. It lives on the heap, so its address stays the same
// when other pointers are added.
PointerState& StateOf(int id) {
  auto& slot = TheWorld().pointers[id];
  if (!slot) slot = std::make_unique<PointerState>();
  return *slot;
}
}  // namespace

GameObject* EventSystem::RaycastTop(Vector2 p) {
  World& w = TheWorld();
  std::vector<Canvas*> all;
  for (Canvas* c : w.canvases)
    if (c->isActiveAndEnabled()) all.push_back(c);
  // Top-most: the highest sorting order, and among equals the one drawn last.
  std::stable_sort(all.begin(), all.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  // Goes from the top canvas down and stops at the first one that yields a hit, so lower canvases
  // are not searched.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    // Canvases nested in another canvas are walked with it.
    bool nested = false;
    for (Transform* t = (*it)->transform()->parent(); t && !nested; t = t->parent())
      nested = t->gameObject()->GetComponent<Canvas>() != nullptr;
    if (nested) continue;
    Hit hit;
    Walk((*it)->gameObject(), p, false, {}, hit);
    if (hit.object) return hit.object;
  }
  return nullptr;
}

void PointerDown(int id, Vector2 p) {
  World& w = TheWorld();
  PointerState& s = StateOf(id);
  // A second press without a release between them must not count the pointer twice.
  if (!s.down) ++w.pointersHeld;
  s.down = true;
  w.pointerPressedThisFrame = true;
  w.lastPointerPosition = p;
  PointerEventData& d = s.data;
  d.SetPointerId(id);
  d.SetPosition(p);
  d.SetPressPosition(p);
  d.SetDelta({});
  d.SetDragging(false);
  s.lastReport = p;

  GameObject* hit = EventSystem::RaycastTop(p);
  // A press anywhere but on the entry being edited ends that edit.
  if (InputField* f = w.focusedField.get();
      f && (!hit || !hit->transform()->IsChildOf(f->transform())))
    f->EndEdit();
  // Tries press, then click, then release handlers, so an element that only handles clicks still
  // becomes the pressed one.
  GameObject* press = HandlerFor<IPointerDownHandler>(hit);
  if (!press) press = HandlerFor<IPointerClickHandler>(hit);
  // An element that only wants releases still gets them.
  if (!press) press = HandlerFor<IPointerUpHandler>(hit);
  s.press = press;
  // Click and drag receivers are looked up separately from the press. For a button inside a
  // draggable panel, the button takes press and click while the panel takes the drag.
  s.click = HandlerFor<IPointerClickHandler>(hit);
  s.drag = HandlerFor<IDragHandler>(hit);
  d.SetPointerPress(press);
  d.SetPointerDrag(s.drag.get());
  Send<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
}

void PointerMove(int id, Vector2 p) {
  World& w = TheWorld();
  PointerState& s = StateOf(id);
  w.lastPointerPosition = p;
  PointerEventData& d = s.data;
  d.SetPosition(p);
  if (!s.down) return;
  GameObject* drag = s.drag.get();
  if (!drag) return;
  if (!d.dragging()) {
    // Returns without updating lastReport, so the first drag report covers the whole way from the
    // press. If the threshold were 10, moves to 6 and then 12 pixels would report nothing and then
    // a delta of 12.
    if (Vector2::Distance(p, d.pressPosition()) < EventSystem::kDragThreshold) return;
    d.SetDragging(true);
    Send<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
  } else if (p == s.lastReport) {
    return;  // a finger resting still reports nothing, as on a touch screen
  }
  d.SetDelta(p - s.lastReport);
  s.lastReport = p;
  // Reads the handle again because the begin-drag handler may have destroyed the object; Send
  // ignores null.
  Send<IDragHandler>(s.drag.get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void PointerUp(int id, Vector2 p) {
  World& w = TheWorld();
  PointerState& s = StateOf(id);
  // A release without a press is ignored, so the held count stays right.
  if (!s.down) return;
  s.down = false;
  if (w.pointersHeld > 0) --w.pointersHeld;
  w.pointerReleasedThisFrame = true;
  w.lastPointerPosition = p;
  PointerEventData& d = s.data;
  d.SetPosition(p);
  d.SetDelta(p - s.lastReport);
  s.lastReport = p;
  Send<IPointerUpHandler>(s.press.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  if (GameObject* click = s.click.get()) {
    // A click needs the release to find the same click handler as the press. The ray is cast after
    // OnPointerUp, so changes made by that handler count.
    GameObject* over = HandlerFor<IPointerClickHandler>(EventSystem::RaycastTop(p));
    if (over == click)
      Send<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  }
  if (d.dragging())
    Send<IEndDragHandler>(s.drag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
  d.SetDragging(false);
  s.press = nullptr;
  s.click = nullptr;
  s.drag = nullptr;
}

// Lets go of all pointers silently: no release, click or end-drag is sent. A later PointerUp is
// ignored until the pointer is pressed again.
void ResetPointers() {
  World& w = TheWorld();
  for (auto& [id, s] : w.pointers) {
    s->down = false;
    s->press = s->click = s->drag = nullptr;
  }
  w.pointersHeld = 0;
}

// --- InputField ----------------------------------------------------------------------------

void InputField::Refresh() {
  if (Text* t = textComponent_.get()) t->SetText(text_);
  if (GameObject* p = placeholder_.get()) p->SetActive(text_.empty());
}

void InputField::ActivateInputField() {
  World& w = TheWorld();
  // The other entry finishes first, so its onEndEdit handlers run before this one takes the focus.
  if (InputField* other = w.focusedField.get(); other && other != this) other->EndEdit();
  focused_ = true;
  w.focusedField = this;
}

void InputField::DeactivateInputField() {
  focused_ = false;
  World& w = TheWorld();
  // Clears the world's focus only if it is still this entry, so another entry's focus is left
  // alone.
  if (w.focusedField.get() == this) w.focusedField = nullptr;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two bytes of "é"
// count as one character.
static std::size_t CountCharacters(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

void InputField::AppendText(std::string_view utf8) {
  std::size_t have = CountCharacters(text_);
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t len = 1;
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the character: 0xC3 falls in the two-byte range, so two
    // bytes are copied together.
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    if (i + len > utf8.size()) break;  // a cut character is dropped
    if (characterLimit_ > 0 && have >= static_cast<std::size_t>(characterLimit_)) break;
    // Line breaks are skipped and do not use up the limit.
    if (c != '\n' && c != '\r') {
      text_.append(utf8.substr(i, len));
      ++have;
    }
    i += len;
  }
  Refresh();
  // Invoked once per call, even when the limit let nothing in.
  onValueChanged.Invoke(text_);
}

void InputField::Backspace() {
  if (text_.empty()) return;
  std::size_t i = text_.size() - 1;
  // Steps back over continuation bytes to the lead byte, so a whole character goes: in "aé" the
  // index moves from 2 to 1 and "a" is left.
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80)
    --i;
  text_.erase(i);
  Refresh();
  onValueChanged.Invoke(text_);
}

void InputField::EndEdit() {
  // Focus is dropped before the handlers run, so a handler may activate this entry again and have
  // that last.
  DeactivateInputField();
  const std::string copy = text_;  // handlers may change the text
  onEndEdit.Invoke(copy);
}

void InputField::SetText(std::string t) {
  text_.clear();
  // A limit of zero or less means no limit.
  if (characterLimit_ <= 0) {
    text_ = std::move(t);
  } else {
    // Cut at a character boundary, never inside one.
    std::size_t have = 0, i = 0;
    // With limit 2, "aéb" moves i to 1 and then past both bytes of "é" to 3, so "aé" is kept.
    while (i < t.size() && have < static_cast<std::size_t>(characterLimit_)) {
      ++i;
      while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80)
        ++i;
      ++have;
    }
    text_ = t.substr(0, i);
  }
  Refresh();
}

void InputField::OnPointerClick(PointerEventData&) {
  ActivateInputField();
}

// Gives up the focus without invoking onEndEdit, unlike EndEdit.
void InputField::OnDisable() {
  if (focused_) DeactivateInputField();
}

}  // namespace pa

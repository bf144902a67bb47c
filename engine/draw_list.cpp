// Flattens the live world into draw order for a presenter.

#include <algorithm>

#include "engine/world.h"

namespace pa {

namespace {
// Turns the live world into one DrawList. A single pass over the components gathers sprites,
// cameras and lights, and then each outermost canvas is walked depth first, so a parent's graphics
// are appended before its children's. The sorts are stable, so equal keys keep the order in which
// the world lists them. Fade and clip travel down the walk by value, so a change at one object
// reaches its descendants but not its siblings. The list borrows sprites and text from live
// objects and owns neither.
Rect Intersect(Rect a, Rect b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Rectangles that do not overlap give a zero size, not a negative one: x ranges 0..10 and 20..30
  // give x0 = 20, x1 = 10 and width 0.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void WalkUi(GameObject* o, float alpha, bool clipped, Rect clip, DrawList& out) {
  if (!o->activeInHierarchy()) return;
  if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) alpha *= g->alpha();
  // An object without a RectTransform has no screen rectangle, and returning here leaves out its
  // children too.
  auto* rt = dynamic_cast<RectTransform*>(o->transform());
  if (!rt) return;
  const Rect r = rt->screenRect();
  // Done before the graphics loop, so the mask clips the graphics on its own object as well as
  // those below. Nested masks can only shrink the clip.
  if (o->GetComponent<RectMask2D>()) {
    clip = clipped ? Intersect(clip, r) : r;
    clipped = true;
  }
  for (std::size_t i = 0; i < o->componentCount(); ++i) {
    auto* g = dynamic_cast<Graphic*>(o->GetComponentAt(i));
    if (!g || !g->enabled()) continue;
    VertexHelper vh;
    g->OnPopulateMesh(vh);
    if (vh.currentVertCount() == 0) continue;
    UiView v;
    v.screenRect = r;
    v.color = g->color();
    v.color.a *= alpha;
    v.clipped = clipped;
    v.clipRect = clip;
    if (auto* text = dynamic_cast<Text*>(g)) {
      v.kind = UiView::Kind::Text;
      v.text = text->text();
      v.fontPixels = static_cast<float>(text->fontSize()) * std::abs(rt->lossyScale().y);
      v.alignment = text->alignment();
      v.bold = text->bold();
      if (auto* outline = o->GetComponent<Outline>(); outline && outline->enabled()) {
        const Vector3 scale = rt->lossyScale();
        const Vector2 d = outline->effectDistance();
        v.outlineColor = outline->effectColor();
        v.outlineColor.a *= alpha;
        // The ring is as wide as the larger scaled offset: a distance of (1, -2) at scale 1.5
        // gives max(1.5, 3) = 3 pixels.
        v.outlinePixels = std::max(std::abs(d.x * scale.x), std::abs(d.y * scale.y));
      }
    } else if (auto* image = dynamic_cast<Image*>(g)) {
      v.sprite = image->sprite().get();
      v.imageType = image->type();
      v.fillMethod = image->fillMethod();
      v.fillOrigin = image->fillOrigin();
      v.fillAmount = image->fillAmount();
      v.preserveAspect = image->preserveAspect();
    }
    out.ui.push_back(v);
  }
  Transform* t = o->transform();
  for (int i = 0; i < t->childCount(); ++i)
    WalkUi(t->GetChild(i)->gameObject(), alpha, clipped, clip, out);
}
}  // namespace

void BuildDrawList(DrawList& out) {
  World& w = TheWorld();
  out.Clear();
  out.screen = w.screen;
  for (Component* c : w.components) {
    if (!c || !c->isActiveAndEnabled()) continue;
    if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
      if (!sr->sprite()) continue;
      Transform* t = sr->transform();
      out.sprites.push_back({sr->sprite().get(), t->position(), t->rotation(), t->lossyScale(),
                             sr->color(), sr->flipX(), sr->flipY(), sr->sortingOrder()});
    } else if (auto* cam = dynamic_cast<Camera*>(c)) {
      out.cameras.push_back({cam->transform()->position(), cam->orthographicSize(), cam->rect(),
                             cam->pixelRect(), cam->backgroundColor(), cam->depth()});
    } else if (auto* l = dynamic_cast<Light*>(c)) {
      out.lights.push_back(
          {l->transform()->position(), l->type(), l->range(), l->intensity(), l->color()});
    }
  }
  std::stable_sort(
      out.sprites.begin(), out.sprites.end(),
      [](const SpriteView& a, const SpriteView& b) { return a.sortingOrder < b.sortingOrder; });
  std::stable_sort(out.cameras.begin(), out.cameras.end(),
                   [](const CameraView& a, const CameraView& b) { return a.depth < b.depth; });

  std::vector<Canvas*> canvases;
  for (Canvas* c : w.canvases) {
    if (!c->isActiveAndEnabled()) continue;
    bool nested = false;
    for (Transform* t = c->transform()->parent(); t && !nested; t = t->parent())
      nested = t->gameObject()->GetComponent<Canvas>() != nullptr;
    // A nested canvas is reached by the walk of the canvas above it, so listing it here would draw
    // it twice.
    if (!nested) canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  for (Canvas* c : canvases) {
    // A canvas group above the canvas fades it too.
    float alpha = 1;
    // Starts at the parent because WalkUi applies the canvas object's own group; starting at the
    // canvas would fade it twice.
    for (Transform* t = c->transform()->parent(); t; t = t->parent())
      if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled())
        alpha *= g->alpha();
    WalkUi(c->gameObject(), alpha, false, {}, out);
  }
}

}  // namespace pa

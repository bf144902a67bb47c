// What a presenter is given to draw: sprites in sorting order, UI in hierarchy order with
// canvas-group alpha, clipping, fills and graphics that draw nothing left out.

#include <gmock/gmock.h>

#include "engine/draw_list.h"
#include "engine_fixture.h"

namespace pa::testing {
namespace {

class DrawListTest : public EngineTest {
 protected:
  GameObject* Ui(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
    // The cast below relies on CreateUI giving the object a RectTransform. With anchors and pivot
    // in the middle, the position is the offset between the centres of the object and its parent.
    GameObject* o = GameObject::CreateUI(name, parent);
    static_cast<RectTransform*>(o->transform())
        ->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    return o;
  }
};

struct Hidden : Graphic {
  // The graphic is active and covers the whole screen, but clearing its mesh leaves nothing to
  // draw, so it must not appear in the list.
  void OnPopulateMesh(VertexHelper& vh) override { vh.Clear(); }
};

TEST_F(DrawListTest, UiComesInHierarchyOrderWithGroupAlphaClipAndFill) {
  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* panel = Ui("panel", canvas->transform(), {0, 0}, {400, 200});
  panel->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  panel->AddComponent<RectMask2D>();
  auto* bg = panel->AddComponent<Image>();
  bg->SetColor({1, 0, 0, 0.8f});
  // At 600 wide inside a panel of 400, the gauge sticks out by 100 on both sides, which gives the
  // panel's mask something to cut.
  GameObject* gauge = Ui("gauge", panel->transform(), {0, 0}, {600, 50});
  auto* fill = gauge->AddComponent<Image>();
  fill->SetType(Image::Type::Filled);
  fill->SetFillAmount(0.25f);
  GameObject* label = Ui("label", panel->transform(), {0, 50}, {300, 40});
  label->AddComponent<Text>()->SetText("Lv.3 Knight");
  Ui("touch", canvas->transform(), {0, 0}, {900, 1600})->AddComponent<Hidden>();
  GameObject* off = Ui("off", canvas->transform(), {0, 0}, {10, 10});
  off->AddComponent<Image>();
  off->SetActive(false);
  runtime.Step();

  DrawList list;
  BuildDrawList(list);
  ASSERT_EQ(list.ui.size(), 3u) << "the hidden graphic and the inactive image draw nothing";
  EXPECT_EQ(list.ui[0].kind, UiView::Kind::Image);
  // The image's own alpha is multiplied by that of the group on the same object: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(list.ui[0].color.a, 0.4f);
  // The screen is 900 by 1600, so a centred panel of 400 by 200 has its corner at 450 - 200 = 250
  // and 800 - 100 = 700.
  EXPECT_EQ(list.ui[0].screenRect, (Rect{250, 700, 400, 200}));
  EXPECT_TRUE(list.ui[1].clipped);
  // The clip rectangle is that of the masking panel, not of the gauge. It is handed over beside
  // the fill amount, so the presenter has to apply both.
  EXPECT_EQ(list.ui[1].clipRect, (Rect{250, 700, 400, 200}));
  EXPECT_FLOAT_EQ(list.ui[1].fillAmount, 0.25f);
  EXPECT_EQ(list.ui[1].imageType, Image::Type::Filled);
  EXPECT_EQ(list.ui[2].kind, UiView::Kind::Text);
  EXPECT_EQ(list.ui[2].text, "Lv.3 Knight");
  EXPECT_FLOAT_EQ(list.ui[2].fontPixels, 32);
}

TEST_F(DrawListTest, AnOutlineFadesWithItsTextAndScalesWithTheScreen) {
  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* log = Ui("log", canvas->transform(), {0, 0}, {300, 80});
  log->transform()->SetLocalScale({0.5f, 0.5f, 1});  // a log part-way through its pop
  log->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  log->AddComponent<Text>()->SetText("27");
  auto* ring = log->AddComponent<Outline>();
  ring->SetEffectColor({0, 0, 0, 0.8f});
  ring->SetEffectDistance({2, -3});
  GameObject* plain = Ui("plain", canvas->transform(), {0, 100}, {300, 80});
  plain->AddComponent<Text>()->SetText("no ring");
  // The text remains in the list without its ring. That is why two entries are expected below and
  // the second is checked for a transparent outline colour.
  plain->AddComponent<Outline>()->SetEnabled(false);
  runtime.Step();

  DrawList list;
  BuildDrawList(list);
  ASSERT_EQ(list.ui.size(), 2u);
  // The ring's alpha follows the canvas group just as the text's does: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(list.ui[0].outlineColor.a, 0.4f) << "a fading log takes its ring with it";
  // The larger of the two distances counts, without its sign: 3 from (2, -3). The object's own
  // scale of 0.5 makes it 1.5, and the canvas scale then turns that into screen pixels.
  EXPECT_FLOAT_EQ(list.ui[0].outlinePixels, 1.5f * canvas->GetComponent<Canvas>()->scaleFactor())
      << "the wider way, in screen pixels";
  EXPECT_EQ(list.ui[1].outlineColor.a, 0) << "a disabled outline draws no ring";
}

TEST_F(DrawListTest, SpritesSortByOrderAndCarryTheirPlacement) {
  auto tex = std::make_shared<Texture>("t", 4, 4);
  SpriteRef sprite = Resources::MakeSprite(tex, 4);
  struct Case {
    const char* name;
    int order;
    Vector3 position;
  };
  // The objects are created in an order that differs from their sorting order, so a list left in
  // creation order would fail. Each has its own x, which serves below to tell which sprite came
  // where.
  for (Case c :
       {Case{"front", 5, {1, 0, 0}}, Case{"back", -1, {2, 0, 0}}, Case{"mid", 0, {3, 0, 0}}}) {
    GameObject* o = GameObject::Create(c.name);
    o->transform()->SetPosition(c.position);
    auto* r = o->AddComponent<SpriteRenderer>();
    r->SetSprite(sprite);
    r->SetSortingOrder(c.order);
  }
  GameObject::Create("empty")->AddComponent<SpriteRenderer>();  // no sprite: nothing to draw
  GameObject* cam = GameObject::Create("cam");
  // The camera's rectangle is given in fractions of the screen. On 900 by 1600 it starts at 0.25 *
  // 1600 = 400 and is 0.5 * 1600 = 800 high, over the full width.
  cam->AddComponent<Camera>()->SetRect({0, 0.25f, 1, 0.5f});
  DrawList list;
  BuildDrawList(list);
  ASSERT_EQ(list.sprites.size(), 3u);
  // Sorting orders -1, 0 and 5 put back first, then mid, then front, whose x positions are 2, 3
  // and 1.
  EXPECT_EQ(list.sprites[0].position.x, 2);
  EXPECT_EQ(list.sprites[1].position.x, 3);
  EXPECT_EQ(list.sprites[2].position.x, 1);
  ASSERT_EQ(list.cameras.size(), 1u);
  EXPECT_EQ(list.cameras[0].pixelRect, (Rect{0, 400, 900, 800}));
}

}  // namespace
}  // namespace pa::testing

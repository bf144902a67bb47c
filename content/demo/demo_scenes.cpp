/*
 * Registers two small scenes, their sprites and a spark template, with the pictures drawn in code.
 * RegisterDemoContent stores each builder under a name; a builder creates the camera, the canvas
 * and the elements, then links the demo components through their public fields. The scenes name
 * each other in their buttons, and the ball and its sparks are looked up by path, so registration
 * must come before either scene is loaded.
 */
#include "content/demo/demo_scenes.h"

#include <cmath>
#include <memory>

#include "content/demo/demo_components.h"
#include "content/ui/ui_kit.h"

namespace pa::demo {

namespace ui = content::ui;

namespace {
SpriteRef Disc(const char* name, int size, Color c) {
  auto tex = std::make_shared<Texture>(name, size, size);
  const float r = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The 0.5 samples the pixel's centre. With size 64, r is 32: pixel (0, 32) lies 31.504 from
      // the middle, so its cover is 0.496 and an opaque colour gets alpha 126, while a corner
      // pixel is 44.5 away and stays clear.
      const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      const float cover = Mathf::Clamp01(r - d);  // one pixel of soft edge
      std::uint8_t* p = tex->PixelAt(x, y);
      // The colour is stored in full even where cover is 0, so only alpha fades at the edge.
      // Channels must lie in 0 to 1, as the casts do not clamp.
      p[0] = static_cast<std::uint8_t>(c.r * 255);
      p[1] = static_cast<std::uint8_t>(c.g * 255);
      p[2] = static_cast<std::uint8_t>(c.b * 255);
      p[3] = static_cast<std::uint8_t>(cover * c.a * 255);
    }
  return Resources::MakeSprite(tex, static_cast<float>(size));
}

// A plain coloured button with its caption: the demo draws no art of the game.
GameObject* Button(const char* name, Transform* parent, const char* caption, Vector2 pos,
                   Color color) {
  GameObject* o = ui::MakeGroup(name, parent, pos, {360, 110});
  o->AddComponent<Image>()->SetColor(color);
  // BuildDemo finds the counter's text by the name "Label" and uses the result untested, so the
  // two must change together.
  ui::MakeLabel("Label", o->transform(), caption, 40, {0, 0}, {360, 110});
  return o;
}

// A plain coloured element.
GameObject* Block(const char* name, Transform* parent, Vector2 pos, Vector2 size, Color color) {
  GameObject* o = ui::MakeGroup(name, parent, pos, size);
  o->AddComponent<Image>()->SetColor(color);
  return o;
}

void MakeCamera() {
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform()->SetPosition({0, 0, -10});
  cam->AddComponent<Camera>()->SetOrthographicSize(8);
}

void BuildDemo(Scene) {
  MakeCamera();
  GameObject* ball = GameObject::Create("Ball");
  ball->AddComponent<SpriteRenderer>()->SetSprite(Resources::LoadSprite("Demo/ball"));
  ball->AddComponent<Bouncer>();

  GameObject* canvas = ui::MakeCanvas("Canvas");
  Transform* c = canvas->transform();
  ui::MakeLabel("Title", c, "Pandora Arena", 64, {0, 650}, {800, 120});

  GameObject* counter = Button("Counter", c, "Taps: 0", {0, 400}, {0.2f, 0.5f, 0.9f, 1});
  auto* tc = counter->AddComponent<TapCounter>();
  tc->label = counter->transform()->Find("Label")->gameObject()->GetComponent<Text>();

  GameObject* name = Block("Name", c, {0, 220}, {600, 100}, {1, 1, 1, 0.9f});
  auto* field = name->AddComponent<InputField>();
  field->SetTextComponent(
      ui::MakeLabel("Text", name->transform(), "", 40, {0, 0}, {580, 100}, Color::black()));
  field->SetCharacterLimit(16);
  auto* greeter = canvas->AddComponent<Greeter>();
  greeter->field = field;
  greeter->greeting = ui::MakeLabel("Greeting", c, "Who are you?", 40, {0, 100}, {800, 80});

  GameObject* panel = Block("Panel", c, {0, -60}, {700, 120}, {0.9f, 0.7f, 0.2f, 1});
  ui::MakeLabel("Note", panel->transform(), "A panel", 40, {0, 0}, {700, 120});
  // Starts hidden, so the first tap on Toggle shows it.
  panel->SetActive(false);
  Button("Toggle", c, "Panel", {0, -220}, {0.3f, 0.3f, 0.3f, 1})
      ->AddComponent<ToggleButton>()
      ->target = panel;

  GameObject* pad = Block("Pad", c, {0, -450}, {700, 250}, {0.1f, 0.6f, 0.3f, 0.6f});
  auto* dp = pad->AddComponent<DragPad>();
  dp->label = ui::MakeLabel("Delta", pad->transform(), "0,0", 40, {0, 0}, {700, 100});
  // The pad lies on the canvas but moves the ball in the world. Bouncer sets the ball's y from the
  // clock on each update, so only the sideways part of a drag lasts.
  dp->moved = ball->transform();

  Button("Next", c, "Next", {0, -680}, {0.6f, 0.2f, 0.6f, 1})->AddComponent<SceneButton>()->scene =
      kDemoNextScene;
}

void BuildDemoNext(Scene) {
  MakeCamera();
  GameObject* canvas = ui::MakeCanvas("Canvas");
  ui::MakeLabel("Message", canvas->transform(), "Second scene", 56, {0, 300}, {800, 120});
  Button("Quit", canvas->transform(), "Quit", {0, -500}, {0.5f, 0.1f, 0.1f, 1})
      ->AddComponent<QuitButton>();
  Button("Back", canvas->transform(), "Back", {0, -300}, {0.6f, 0.2f, 0.6f, 1})
      ->AddComponent<SceneButton>()
      ->scene = kDemoScene;
}
}  // namespace

void RegisterDemoContent() {
  Resources::RegisterSprite("Demo/ball", Disc("ball", 64, {1, 0.4f, 0.2f, 1}));
  Resources::RegisterSprite("Demo/spark", Disc("spark", 16, {1, 1, 0.4f, 1}));
  // Bouncer loads the spark by this same path, so the two strings must stay equal.
  Resources::RegisterTemplate("Demo/Moulds/Spark", [](GameObject& root) {
    root.AddComponent<SpriteRenderer>()->SetSprite(Resources::LoadSprite("Demo/spark"));
  });
  Scenes::Register(kDemoScene, BuildDemo);
  Scenes::Register(kDemoNextScene, BuildDemoNext);
}

}  // namespace pa::demo

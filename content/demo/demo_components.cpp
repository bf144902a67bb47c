/*
 * Small components for the demo scenes, driven by pointer events, engine calls or the clock. Links
 * to other objects are set from outside and tested before use, so a component without one simply
 * does less.
 */
#include "content/demo/demo_components.h"

namespace pa::demo {

void TapCounter::OnPointerClick(PointerEventData&) {
  ++taps;
  if (Text* t = label) t->SetText("Taps: " + std::to_string(taps));
}

void SceneButton::OnPointerClick(PointerEventData&) {
  Scenes::LoadAsync(scene);
}

void QuitButton::OnPointerClick(PointerEventData&) {
  Application::Quit();
}

void ToggleButton::OnPointerClick(PointerEventData&) {
  if (GameObject* t = target) t->SetActive(!t->activeSelf());
}

void Greeter::Awake() {
  if (InputField* f = field) {
    f->onEndEdit.Add([this](const std::string& name) {
      if (Text* g = greeting) g->SetText(name.empty() ? "Who are you?" : "Hello, " + name);
    });
  }
}

void DragPad::OnDrag(PointerEventData& eventData) {
  total += eventData.delta();
  // A drag of 50 moves the object by 0.5.
  if (Transform* t = moved) t->Translate(Vector3(eventData.delta() / 100.0f));
  if (Text* l = label)
    l->SetText(std::to_string(static_cast<int>(total.x)) + "," +
               std::to_string(static_cast<int>(total.y)));
}

void DragPad::OnPointerUp(PointerEventData&) {
  if (Text* l = label) l->SetText(l->text() + " up");
}

void Bouncer::Start() {
  StartRoutine(Sparks());
}

void Bouncer::Update() {
  Vector3 p = transform()->localPosition();
  // PingPong runs from 0 to height and back. With height 2, time 3 gives 1, so y is 0, midway
  // between -1 and 1.
  p.y = Mathf::PingPong(Time::time(), height) - height * 0.5f;
  transform()->SetLocalPosition(p);
}

Routine Bouncer::Sparks() {
  const Template spark = Resources::LoadTemplate("Demo/Moulds/Spark");
  while (true) {
    // Hands control back for a second; without it the loop would never return.
    co_await WaitForSeconds(1);
    if (GameObject* s = Instantiate(spark, transform()->position())) Destroy(s, 0.5f);
  }
}

}  // namespace pa::demo

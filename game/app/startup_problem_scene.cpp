/*
 * Ties a tap on the full-screen element to quitting; without a sender nothing is attached.
 */
#include "game/app/startup_problem_scene.h"

void StartupProblemScene::Awake() {
  if (auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(screen.get()))
    sender->clickEvent.Add(this, &StartupProblemScene::OnTap);
}

void StartupProblemScene::OnTap(Lattice::Input::TouchEventArgs) {
  pa::Application::Quit();
}

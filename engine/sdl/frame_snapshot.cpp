/*
 * Copies an engine draw list into a snapshot that can be drawn again later, holding the textures
 * and gathering the UI strings into one buffer.
 */
#include "engine/sdl/frame_snapshot.h"

namespace pa::sdl {
namespace {

SpriteImage ImageOf(const Sprite* sprite) {
  if (!sprite || !sprite->texture) return {};
  return {sprite->texture, sprite->rect, sprite->pivot, sprite->pixelsPerUnit};
}

}  // namespace

void FrameSnapshot::CopyFrom(const DrawList& list) {
  screen = list.screen;
  cameras.assign(list.cameras.begin(), list.cameras.end());
  lights.assign(list.lights.begin(), list.lights.end());
  sprites.clear();
  for (const SpriteView& s : list.sprites) {
    sprites.push_back(
        {ImageOf(s.sprite), s.position, s.rotation, s.scale, s.color, s.flipX, s.flipY});
  }
  ui.clear();
  texts.clear();
  for (const UiView& v : list.ui) {
    UiGraphic g;
    g.view = v;
    g.view.text = {};
    g.view.sprite = nullptr;
    g.image = ImageOf(v.sprite);
    // Offsets rather than views, because appending may move the buffer: "ab" then "cde" are kept
    // as 0+2 and 2+3.
    g.textBegin = texts.size();
    g.textLength = v.text.size();
    texts.append(v.text);
    ui.push_back(std::move(g));
  }
  valid = true;
}

}  // namespace pa::sdl

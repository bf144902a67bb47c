#pragma once

#include "platform/engine.h"

// An invisible rectangle that still takes touches: it builds its mesh as any graphic and then
// drops every vertex, so it draws nothing, whatever its colour.
class RectRaycast : public pa::Graphic {
 public:
  void OnPopulateMesh(pa::VertexHelper& vh) override {
    pa::Graphic::OnPopulateMesh(vh);
    vh.Clear();
  }
};

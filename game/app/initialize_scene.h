#pragma once

// The first scene's controller: hands over to the title once the manager is up.

#include "platform/engine.h"

class InitializeScene : public pa::Component {
 public:
  void Start() override;
};

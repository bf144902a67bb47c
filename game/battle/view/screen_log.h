#pragma once

#include "platform/engine.h"

// On a floating battle or message log. The log's own animation calls Destroy (by the clip
// event "Destroy") once the text has played out.
class ScreenLog : public pa::Component {
 public:
  void Awake() override;
  void Destroy();
};

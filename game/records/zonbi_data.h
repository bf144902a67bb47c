#pragma once

// The player's progress in Zonbi mode, kept in the backend class "zonbi" apart from the
// player record: the best stage reached and the points held.

#include <functional>
#include <memory>

#include "platform/cloud.h"
#include "platform/engine.h"

// Made with std::make_shared: a request or save keeps its record alive until it answers.
class ZonbiData : public std::enable_shared_from_this<ZonbiData> {
 public:
  static constexpr int POINT_MAX = 100000000;

  // Null until the record was read or created; others test it to know the record exists.
  pa::CloudObjectPtr cloudObject;
  int stage = 0;
  int point = 0;

  // No lower bound: spenders check that enough points are held.
  void AddPoint(int num);

  void Request(std::function<void(bool)> callback);
  pa::Routine Create(std::function<void(bool)> callback);
  pa::Routine Save(std::function<void(bool)> callback);

 private:
  static pa::Routine CreateRoutine(std::shared_ptr<ZonbiData> self,
                                   std::function<void(bool)> callback);
  static pa::Routine SaveRoutine(std::shared_ptr<ZonbiData> self,
                                 std::function<void(bool)> callback);
};

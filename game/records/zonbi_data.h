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

  // What a read found: the record, no record for this account, or nothing because the
  // backend could not be asked (only `Missing` means that a record may be created).
  enum class FetchResult { Found, Missing, Failed };

  // No lower bound: spenders check that enough points are held.
  void AddPoint(int num);

  // Reads the record; the callback gets true when it was found.
  void Request(std::function<void(bool)> callback);
  // The same, telling a missing record from a failed read.
  void Fetch(std::function<void(FetchResult)> callback);
  pa::Routine Create(std::function<void(bool)> callback);
  pa::Routine Save(std::function<void(bool)> callback);

 private:
  static pa::Routine CreateRoutine(std::shared_ptr<ZonbiData> self,
                                   std::function<void(bool)> callback);
  static pa::Routine SaveRoutine(std::shared_ptr<ZonbiData> self,
                                 std::function<void(bool)> callback);
};

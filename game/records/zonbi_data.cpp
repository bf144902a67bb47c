/*
 * Loads, creates and saves one account's Zonbi progress, copying it between the cloud object and
 * the plain stage and point members. A successful Fetch or Create sets cloudObject, which Save
 * needs before it can write. AddPoint changes memory only, so a gain lasts only once Save has
 * succeeded. Creating and saving run as coroutines that hold the record through a shared pointer.
 */
#include "game/records/zonbi_data.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/record_limits.h"

static_assert(ZonbiData::POINT_MAX == pa::records::kZonbiPointMax,
              "the backends cap the points so");

void ZonbiData::AddPoint(int num) {
  // In 64 bits, so a large gain near the cap cannot wrap around.
  const std::int64_t sum = static_cast<std::int64_t>(point) + num;
  // The upper end caps the total: 99999990 plus 20 gives 100000000. The lower end only keeps the
  // cast in range, so 5 plus -8 stays -3.
  point = static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, POINT_MAX));
}

void ZonbiData::Request(std::function<void(bool)> callback) {
  // Missing and Failed both become false here, so a caller deciding whether to create a record
  // needs Fetch instead.
  Fetch([callback](FetchResult result) {
    if (callback) callback(result == FetchResult::Found);
  });
}

void ZonbiData::Fetch(std::function<void(FetchResult)> callback) {
  // Signed out, the query looks for an empty name, finds nothing and fails like a missing record.
  const pa::CloudUser* user = pa::Cloud().currentUser();
  const std::string userName = user ? user->userName : std::string();
  pa::Cloud().Find(pa::CloudQuery("zonbi").WhereEqualTo("userName", userName),
                   [self = shared_from_this(), callback](const pa::CloudError& error,
                                                         std::vector<pa::CloudObjectPtr> found) {
                     if (error || found.empty()) {
                       pa::Debug::Log("zonbi data 失敗");
                       // A class nobody has written yet holds no record either.
                       const bool missing = !error || error.code == pa::CloudError::Code::NotFound;
                       if (callback) callback(missing ? FetchResult::Missing : FetchResult::Failed);
                       return;
                     }
                     // Reached only on success, so a failed read leaves the members as they were;
                     // a good one overwrites unsaved changes.
                     self->cloudObject = found.front();
                     self->stage = self->cloudObject->GetInt("stage");
                     self->point = self->cloudObject->GetInt("point");
                     if (callback) callback(FetchResult::Found);
                   });
}

pa::Routine ZonbiData::Create(std::function<void(bool)> callback) {
  return CreateRoutine(shared_from_this(), std::move(callback));
}

pa::Routine ZonbiData::CreateRoutine(std::shared_ptr<ZonbiData> self,
                                     std::function<void(bool)> callback) {
  const pa::CloudUser* user = pa::Cloud().currentUser();
  if (!user) {
    pa::Debug::Log("zonbi data: nobody is signed in, the record cannot be created");
    if (callback) callback(false);
    co_return;
  }
  auto object = pa::CloudObject::Create("zonbi");
  object->SetAcl(pa::CloudAcl::PublicReadOwnerWrite(user->objectId));
  // Fetch searches by this field; without it the new record would never be found again.
  object->Set("userName", user->userName);
  object->Set("stage", 0);
  object->Set("point", 0);
  pa::Answer<pa::CloudError> saved;
  pa::Cloud().Save(object, saved.Callback([self, object, callback](const pa::CloudError& error) {
    if (error) {
      pa::Debug::Log("zonbi data: creation failed: " + error.message);
      if (callback) callback(false);
      return;
    }
    // Adopted only after the backend accepted it, so a failed creation does not let Save write to
    // this object.
    self->cloudObject = object;
    if (callback) callback(true);
  }));
  co_await saved;
}

pa::Routine ZonbiData::Save(std::function<void(bool)> callback) {
  return SaveRoutine(shared_from_this(), std::move(callback));
}

// Static with `self` by value: the coroutine's frame owns the pointer, so the record outlives the
// wait even if the caller drops it.
pa::Routine ZonbiData::SaveRoutine(std::shared_ptr<ZonbiData> self,
                                   std::function<void(bool)> callback) {
  if (!self->cloudObject) {
    if (callback) callback(false);
    co_return;
  }
  self->cloudObject->Set("stage", self->stage);
  self->cloudObject->Set("point", self->point);
  pa::Answer<pa::CloudError> saved;
  pa::Cloud().Save(self->cloudObject, saved.Callback([callback](const pa::CloudError& error) {
    if (error) pa::Debug::Log("zonbi data: save failed: " + error.message);
    if (callback) callback(!error);
  }));
  // `saved` lives in this frame, so the routine must not end before the answer arrives.
  co_await saved;
}

#pragma once

// One object as the embedded store keeps it: its fields and its access control as the JSON
// texts the store wrote, its times in milliseconds. Reads hand these to the game's objects
// directly; the JSON tree is built only where the REST form is wanted (the operators' tools).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cloud.h"
#include "services/cloud/cloud_json.h"

namespace pa::cloud {

struct StoredRow {
  std::string objectId;
  std::string fields;  // a JSON object of the stored keys
  std::string acl;     // a JSON access control list, or empty for none
  std::int64_t createdMs = 0;
  std::int64_t updatedMs = 0;

  // The REST API's form: fields plus "objectId", "createdAt", "updatedAt", "ACL".
  Json ToJson() const;
};

// Fills `object` as FillObject does with the row's REST form, reading the stored text in one
// pass; the rare forms the pass does not know (arrays and other JSON the game never writes)
// go through the general parser instead.
void FillObject(CloudObject& object, const StoredRow& row);

// Reads a flat JSON object of field values into `object`; false, with `object` unchanged, on
// any form it does not know. Exposed for tests.
bool ReadStoredFields(std::string_view text, CloudObject& object);
// Reads a JSON access control list; false on any form it does not know.
bool ReadStoredAcl(std::string_view text, CloudAcl& acl);

}  // namespace pa::cloud

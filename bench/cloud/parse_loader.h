#pragma once

// Loads cloud-bench's player records into a Parse Server's PostgreSQL database directly, in
// the rows Parse Server itself writes for them: a million saves through its REST API would
// take hours, one INSERT ... SELECT takes seconds.

#include <string>

#include "platform/cloud.h"

namespace pa::bench {

struct ParsePlayers {
  long count = 0;
  std::string fsync, synchronousCommit;  // the server's settings, for the report

  // Record i's id: "b" and nine digits, ten characters as Parse's own ids.
  std::string ObjectId(long i) const;
};

// Fills the "player" table of the database in PA_PG_URL (with psql from PA_PG_BIN, both set
// by tests/services/cloud/with_parse_server.sh) after the class was made through Parse.
ParsePlayers LoadParsePlayers(long players);

// Reads a few loaded records back through `parse` and exits unless Parse Server reads them as
// its own: fields, access control, found by the indexed user name.
void CheckParsePlayers(CloudBackend& parse, const ParsePlayers& players);

}  // namespace pa::bench

/*
 * Fills the "player" table by piping an SQL script into psql, then reads sample rows back through
 * the Parse backend to compare them. Psql() builds the command prefix that both the load and the
 * settings queries run through popen. The row formulas in kLoad are repeated in ObjectId and
 * CheckParsePlayers, so a change to one needs the others changed too. Loading must come before
 * checking.
 */
#include "parse_loader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_workload.h"

namespace pa::bench {
namespace {

// The columns Parse Server made for the class: one per key (numbers as double precision),
// times as timestamptz, access control as the read and write lists "_rperm" and "_wperm".
constexpr const char* kLoad = R"sql(
\set ON_ERROR_STOP on
BEGIN;
SELECT setseed(0.7);
INSERT INTO "player"("objectId", "createdAt", "updatedAt", "userName", "playerName", "level",
                     "exp", "_rperm", "_wperm")
SELECT 'b' || lpad(i::text, 9, '0'), now(), now(), 'bench' || i, 'P' || i,
       floor(random() * 1000) + 1, 0, '{*}', ARRAY['owner' || i]
FROM generate_series(0, :players - 1) AS i;
COMMIT;
ANALYZE "player";
)sql";

std::string Psql() {
  const char* bin = std::getenv("PA_PG_BIN");
  const char* url = std::getenv("PA_PG_URL");
  if (!bin || !url) Die("PA_PG_BIN and PA_PG_URL are not set (run under with_parse_server.sh)");
  return std::string("'") + bin + "/psql' -X -q '" + url + "'";
}

// Runs psql once per setting; -At leaves the bare value, whose newline is stripped below. No
// output gives an empty string.
std::string Setting(const char* name) {
  std::string command = Psql() + " -At -c 'SHOW " + name + "'";
  FILE* in = popen(command.c_str(), "r");
  if (!in) Die("cannot run psql");
  char line[128] = {};
  if (!std::fgets(line, sizeof line, in)) line[0] = '\0';
  pclose(in);
  std::string out = line;
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

}  // namespace

// Must match lpad in kLoad: 42 gives "b000000042" in both. They agree up to nine digits; beyond
// that lpad cuts while %09ld widens.
std::string ParsePlayers::ObjectId(long i) const {
  char id[16];
  std::snprintf(id, sizeof id, "b%09ld", i);
  return id;
}

ParsePlayers LoadParsePlayers(long players) {
  auto t0 = std::chrono::steady_clock::now();
  std::string command = Psql() + " -o /dev/null -v players=" + std::to_string(players) + " -f -";
  FILE* out = popen(command.c_str(), "w");
  if (!out) Die("cannot run psql");
  std::fputs(kLoad, out);
  // pclose waits for psql, so the time printed below covers the commit and ANALYZE. ON_ERROR_STOP
  // turns a failed statement into a nonzero exit status.
  if (pclose(out) != 0) Die("loading the players into PostgreSQL failed");
  std::printf("loaded %ld players into PostgreSQL in %.1f s\n", players,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  return {players, Setting("fsync"), Setting("synchronous_commit")};
}

void CheckParsePlayers(CloudBackend& parse, const ParsePlayers& players) {
  // First, middle and last: a count of 1000 checks 0, 500 and 999.
  for (long i : {0L, players.count / 2, players.count - 1}) {
    auto found = Find(parse, CloudQuery("player").WhereEqualTo("userName", BenchUserName(i)));
    if (found.size() != 1 || found[0]->objectId() != players.ObjectId(i)) {
      Die("Parse Server does not find loaded player " + std::to_string(i));
    }
    const auto& p = *found[0];
    long level = p.GetLong("level");
    const CloudAcl* acl = p.acl();
    // floor(random() * 1000) + 1 lies in 1 to 1000, hence the range test instead of an exact
    // value.
    if (level < 1 || level > 1000 || p.GetString("playerName") != "P" + std::to_string(i) || !acl ||
        !acl->publicRead || !acl->CanWrite("owner" + std::to_string(i)) || !p.createdAt()) {
      Die("Parse Server reads loaded player " + std::to_string(i) + " differently");
    }
  }
}

}  // namespace pa::bench

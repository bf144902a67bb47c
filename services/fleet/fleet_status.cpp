/*
 * Reads the fleet's directory from Redis in blocking round trips and turns it into text.
 * ReadFleetStatus takes the process ids from pa:load and fetches each one's hash, then scans the
 * room keys and fetches theirs. Processes must come first, because rooms are kept only if their
 * owner is among the processes found. FormatFleetStatus works on the result alone.
 */
#include "services/fleet/fleet_status.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace pa::fleet {
namespace {

struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using ReplyPtr = std::unique_ptr<redisReply, ReplyFree>;

// Null, nil and other reply types give an empty string, so a missing number field ends up as 0
// after atoll.
std::string Str(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
             ? std::string(r->str, r->len)
             : std::string();
}

// Passes each argument with its length, so spaces or zero bytes in a room name stay inside one
// argument. The result is null when the connection fails; the reason is then in the context's
// errstr.
ReplyPtr Ask(redisContext* c, std::vector<std::string> args) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  return ReplyPtr(static_cast<redisReply*>(
      redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data())));
}

// "pa:room:VLEN:VERSIONNAME" back into its version and name.
bool SplitRoomKey(const std::string& key, std::string& version, std::string& name) {
  constexpr std::size_t kPrefix = 8;  // "pa:room:"
  const auto colon = key.find(':', kPrefix);
  if (colon == std::string::npos) return false;
  // "pa:room:3:1.2Lobby" has its colon at 9 and length 3, so the version is "1.2" and the name
  // "Lobby". The length marks the border, as neither part has a separator of its own.
  const auto length = std::strtoull(key.substr(kPrefix, colon - kPrefix).c_str(), nullptr, 10);
  if (colon + 1 + length > key.size()) return false;
  version = key.substr(colon + 1, length);
  name = key.substr(colon + 1 + length);
  return true;
}

}  // namespace

bool ReadFleetStatus(const RedisEndpoint& redis, std::chrono::milliseconds limit, FleetStatus& out,
                     std::string& error) {
  // Split into seconds and microseconds: 1500 ms gives 1 and 500000.
  const timeval tv{static_cast<time_t>(limit.count() / 1000),
                   static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
  std::unique_ptr<redisContext, void (*)(redisContext*)> c(
      redisConnectWithTimeout(redis.host.c_str(), redis.port, tv), redisFree);
  if (!c || c->err) {
    error = "redis " + redis.host + ":" + std::to_string(redis.port) + ": " +
            (c ? c->errstr : "out of memory");
    return false;
  }
  // The limit holds for each command, not for the whole read, which can take many times as long in
  // a large fleet.
  redisSetTimeout(c.get(), tv);
  // ZRANGE answers by rising score, and the processes keep that order in the result.
  auto ids = Ask(c.get(), {"ZRANGE", "pa:load", "0", "-1"});
  if (!ids || ids->type != REDIS_REPLY_ARRAY) {
    error = ids ? "unexpected answer from redis" : std::string("redis: ") + c->errstr;
    return false;
  }
  for (std::size_t i = 0; i < ids->elements; ++i) {
    const auto id = Str(ids->element[i]);
    auto e = Ask(c.get(), {"HMGET", "pa:proc:" + id, "addr", "players", "rooms", "open"});
    // HMGET on a key that no longer exists still answers with an array, but of nils, so the type
    // of "addr" shows whether the process is there.
    if (!e || e->type != REDIS_REPLY_ARRAY || e->elements < 4 ||
        e->element[0]->type != REDIS_REPLY_STRING)
      continue;  // gone since the list was read
    FleetProcess p;
    p.id = id;
    p.address = Str(e->element[0]);
    p.players = std::atoll(Str(e->element[1]).c_str());
    p.rooms = std::atoll(Str(e->element[2]).c_str());
    p.open = Str(e->element[3]) == "1";
    // Results are appended and `out` is not cleared first, so pass an empty one. If the room scan
    // fails later, the processes read so far stay in it.
    out.processes.push_back(std::move(p));
  }
  std::string cursor = "0";
  do {
    auto page = Ask(c.get(), {"SCAN", cursor, "MATCH", "pa:room:*", "COUNT", "1000"});
    if (!page || page->type != REDIS_REPLY_ARRAY || page->elements != 2) {
      error = "redis: the room scan failed";
      return false;
    }
    // SCAN is finished only when it returns the cursor "0"; a page without keys does not mean the
    // end.
    cursor = Str(page->element[0]);
    const auto* keys = page->element[1];
    for (std::size_t i = 0; i < keys->elements; ++i) {
      const auto key = Str(keys->element[i]);
      FleetRoom room;
      if (!SplitRoomKey(key, room.gameVersion, room.name)) continue;
      auto e = Ask(c.get(), {"HMGET", key, "owner", "taken", "max"});
      if (!e || e->type != REDIS_REPLY_ARRAY || e->elements < 3 ||
          e->element[0]->type != REDIS_REPLY_STRING)
        continue;
      room.owner = Str(e->element[0]);
      room.players = std::atoll(Str(e->element[1]).c_str());
      room.maxPlayers = std::atoll(Str(e->element[2]).c_str());
      out.rooms.push_back(std::move(room));
    }
  } while (cursor != "0");
  // A room whose owner is gone is free, whatever its entry says until it expires.
  std::erase_if(out.rooms, [&out](const FleetRoom& r) {
    // Compares with the processes just read, so a room whose owner was skipped above goes too.
    return std::none_of(out.processes.begin(), out.processes.end(),
                        [&r](const FleetProcess& p) { return p.id == r.owner; });
  });
  std::sort(out.rooms.begin(), out.rooms.end(), [](const FleetRoom& a, const FleetRoom& b) {
    return std::tie(a.owner, a.gameVersion, a.name) < std::tie(b.owner, b.gameVersion, b.name);
  });
  return true;
}

std::string FormatFleetStatus(const FleetStatus& status) {
  std::string out;
  char line[512];
  for (const auto& p : status.processes) {
    std::snprintf(line, sizeof line, "process %s %s players %lld rooms %lld %s\n", p.id.c_str(),
                  p.address.c_str(), p.players, p.rooms, p.open ? "open" : "closed");
    out += line;
  }
  for (const auto& r : status.rooms) {
    std::snprintf(line, sizeof line, "room \"%s\" version %s on %s players %lld/%lld\n",
                  r.name.c_str(), r.gameVersion.c_str(), r.owner.c_str(), r.players, r.maxPlayers);
    out += line;
  }
  // ReadFleetStatus drops rooms without a listed owner, so for its results this line then stands
  // alone.
  if (status.processes.empty()) out += "no live process in the directory\n";
  return out;
}

}  // namespace pa::fleet

/*
 * Places rooms on the processes of a fleet through Lua scripts run in Redis, and admits players
 * sent over by other processes. Service() drives the link and renews this process's entry; online_
 * depends on how long ago the last answered renewal was sent. Place() asks Redis for a room's
 * owner and signs a ticket when that is another process, whose Admit() checks it and releases the
 * reserved seat. owned_ is the local record of rooms living here: RoomOpened, RoomPlayers and
 * RoomClosed change it, and renewals write it back to Redis, so a lost player count is made good
 * later.
 */
#include "services/fleet/room_directory.h"

#include <hiredis/hiredis.h>
#include <openssl/rand.h>
#include <poll.h>
#include <spdlog/spdlog.h>

#include <random>

namespace pa::fleet {
namespace {

// The scripts run whole inside Redis, so two processes placing the same free name at once
// cannot both claim it. They read process entries by computed names, which a single Redis
// allows; Redis Cluster would need the keys of a room and its process in one hash slot.

// KEYS: room, seats. ARGV: me, maxPlayers, ticket id, ticket life ms, room life ms.
constexpr const char* kPlaceScript = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local owner = redis.call('HGET', KEYS[1], 'owner')
if owner and redis.call('EXISTS', 'pa:proc:' .. owner) == 0 then
  redis.call('DEL', KEYS[1], KEYS[2])
  owner = false
end
if not owner then
  local dead = {}
  for _, id in ipairs(redis.call('ZRANGE', 'pa:load', 0, -1)) do
    local open = redis.call('HGET', 'pa:proc:' .. id, 'open')
    if open == '1' then owner = id break end
    if not open then dead[#dead + 1] = id end
  end
  for _, id in ipairs(dead) do redis.call('ZREM', 'pa:load', id) end
  if not owner then return {'none'} end
  redis.call('HSET', KEYS[1], 'owner', owner, 'max', ARGV[2], 'taken', 0)
  redis.call('PEXPIRE', KEYS[1], ARGV[5])
end
local max = redis.call('HGET', KEYS[1], 'max')
if owner == ARGV[1] then
  redis.call('ZINCRBY', 'pa:load', 1, owner)
  return {'here', owner, '', max}
end
redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now)
local taken = tonumber(redis.call('HGET', KEYS[1], 'taken') or '0')
if taken + redis.call('ZCARD', KEYS[2]) >= tonumber(max) then return {'full', owner, '', max} end
redis.call('ZADD', KEYS[2], now + tonumber(ARGV[4]), ARGV[3])
redis.call('PEXPIRE', KEYS[2], ARGV[4])
redis.call('ZINCRBY', 'pa:load', 1, owner)
local where = redis.call('HMGET', 'pa:proc:' .. owner, 'addr', 'ws')
return {'there', owner, where[1] or '', max, where[2] or ''}
)lua";

// ARGV: me, addr, ws addr, players, rooms, open, entry life ms, room life ms, then per room
// due: key, players, max.
// Answers the keys that another process holds now (taken over while this one was away).
constexpr const char* kRenewScript = R"lua(
local me = ARGV[1]
local proc = 'pa:proc:' .. me
redis.call('HSET', proc, 'addr', ARGV[2], 'ws', ARGV[3], 'players', ARGV[4], 'rooms', ARGV[5],
           'open', ARGV[6])
redis.call('PEXPIRE', proc, ARGV[7])
redis.call('ZADD', 'pa:load', ARGV[4], me)
local lost = {}
for i = 9, #ARGV, 3 do
  local key = ARGV[i]
  local owner = redis.call('HGET', key, 'owner')
  if not owner or owner == me then
    redis.call('HSET', key, 'owner', me, 'taken', ARGV[i + 1], 'max', ARGV[i + 2])
    redis.call('PEXPIRE', key, ARGV[8])
  else
    lost[#lost + 1] = key
  end
end
return lost
)lua";

// KEYS: room, seats. ARGV: me, players, ticket id (may be empty).
constexpr const char* kSeatsScript = R"lua(
if redis.call('HGET', KEYS[1], 'owner') ~= ARGV[1] then return 0 end
redis.call('HSET', KEYS[1], 'taken', ARGV[2])
if ARGV[3] ~= '' then redis.call('ZREM', KEYS[2], ARGV[3]) end
return 1
)lua";

// KEYS: room, seats. ARGV: me.
constexpr const char* kCloseScript = R"lua(
if redis.call('HGET', KEYS[1], 'owner') ~= ARGV[1] then return 0 end
redis.call('DEL', KEYS[1], KEYS[2])
return 1
)lua";

// ARGV: me, then room keys.
constexpr const char* kLeaveScript = R"lua(
redis.call('DEL', 'pa:proc:' .. ARGV[1])
redis.call('ZREM', 'pa:load', ARGV[1])
for i = 2, #ARGV do
  if redis.call('HGET', ARGV[i], 'owner') == ARGV[1] then
    redis.call('DEL', ARGV[i], 'pa:seats:' .. string.sub(ARGV[i], 9))
  end
end
return 1
)lua";

// Process and ticket ids from OpenSSL's generator: the system's own source is a system call a
// byte (or a slow instruction on a virtual machine), once per join.
std::string RandomBytes(std::size_t n) {
  std::string out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    std::random_device device;
    for (auto& c : out)
      c = static_cast<char>(device() & 0xff);
  }
  return out;
}

// Two digits per byte, high half first: 0xa7 gives "a7", so the eight random bytes of a process id
// become 16 characters.
std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string Str(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
             ? std::string(r->str, r->len)
             : std::string();
}

std::string SeatsKey(const std::string& roomKey) {
  // "pa:room:3:1.0lobby" becomes "pa:seats:3:1.0lobby". kLeaveScript derives the same name with
  // string.sub from 9, since Lua counts from one, so a new prefix length must be changed in both.
  return "pa:seats:" + roomKey.substr(8);  // after "pa:room:"
}

}  // namespace

// The version's length keeps pairs apart that would join to the same text: version 1.0 with room
// 0x gives 3:1.00x, version 1.00 with room x gives 4:1.00x.
std::string RoomDirectory::RoomKey(const std::string& gameVersion, const std::string& room) {
  return "pa:room:" + std::to_string(gameVersion.size()) + ":" + gameVersion + room;
}

// tickets_ is built from settings_ and id_, so both must stay declared before it. The id is drawn
// anew at each start, so a ticket made out to an earlier run is answered with Elsewhere.
RoomDirectory::RoomDirectory(DirectorySettings settings)
    : settings_(std::move(settings)),
      id_(Hex(RandomBytes(8))),
      tickets_(settings_.secret, id_, settings_.ticketLife),
      link_(std::make_unique<RedisLink>(settings_.redis)) {}

RoomDirectory::~RoomDirectory() = default;

void RoomDirectory::SetOnline(bool online, const char* why) {
  if (online == online_) return;
  online_ = online;
  if (online)
    spdlog::info("fleet: in the room directory as {} at {}", id_, settings_.publicAddress);
  else
    spdlog::warn(
        "fleet: the room directory is out of reach ({}): this server keeps its rooms playing "
        "and takes no new ones",
        why);
}

void RoomDirectory::Service(Clock::time_point now) {
  link_->Service(now);
  if (online_ && (!link_->connected() || now - lastRenewed_ > settings_.entryLife))
    SetOnline(false, link_->connected() ? "no renewal answered" : "no connection");
  if (now >= nextRenew_ && !renewing_ && link_->connected()) Renew(now);
}

void RoomDirectory::Renew(Clock::time_point now) {
  // Moved on before the send, so a renewal that fails is tried again after renewEvery and not on
  // every pass.
  nextRenew_ = now + settings_.renewEvery;
  // The order is that of ARGV in kRenewScript: eight fixed values, then three per room from
  // ARGV[9] on. No KEYS are passed, hence "0".
  std::vector<std::string> args{"EVAL",
                                kRenewScript,
                                "0",
                                id_,
                                settings_.publicAddress,
                                settings_.publicWsAddress,
                                std::to_string(players_),
                                std::to_string(owned_.size()),
                                open_ ? "1" : "0",
                                std::to_string(settings_.entryLife.count()),
                                std::to_string(settings_.roomLife.count())};
  // Rooms go along every roomRenewEvery, and at once after an outage, when their entries may
  // have expired.
  if (now >= nextRoomRenew_ || !online_) {
    nextRoomRenew_ = now + settings_.roomRenewEvery;
    args.reserve(args.size() + owned_.size() * 3);
    for (const auto& [key, room] : owned_) {
      args.push_back(key);
      args.push_back(std::to_string(room.players));
      args.push_back(std::to_string(room.maxPlayers));
    }
  }
  // Redis restarts the entry's life only when the script runs, so an age counted from the send
  // errs towards going offline early.
  const auto sentAt = now;
  renewing_ = link_->Command(args, [this, sentAt](const redisReply* r) {
    renewing_ = false;
    // lastRenewed_ keeps its old value here, so refusals that go on take the process offline once
    // entryLife has passed.
    if (!r || r->type != REDIS_REPLY_ARRAY) {
      if (r && r->type == REDIS_REPLY_ERROR)
        spdlog::warn("fleet: renewal refused: {}", std::string(r->str, r->len));
      return;
    }
    lastRenewed_ = sentAt;
    SetOnline(true, "");
    // Names taken over while this process was away: their players stay here, and the
    // directory leads newcomers to the other process.
    std::size_t lost = 0;
    std::string first;
    for (std::size_t i = 0; i < r->elements; ++i) {
      auto it = owned_.find(Str(r->element[i]));
      if (it == owned_.end()) continue;
      if (lost++ == 0) first = it->second.name;
    }
    if (lost > 0 && lost != lastLost_)
      spdlog::warn(
          "fleet: {} of this server's rooms (\"{}\" first) are held by another process "
          "too; their players stay here",
          lost, first);
    lastLost_ = lost;
  });
}

// Nothing is sent here. The next renewal makes `players` the process's score in pa:load, replacing
// the increments kPlaceScript added meanwhile. With `open` false that script passes this process
// over for free names.
void RoomDirectory::SetLoad(std::size_t players, bool open) {
  players_ = players;
  open_ = open;
}

void RoomDirectory::RoomOpened(const std::string& gameVersion, const std::string& room,
                               std::uint8_t maxPlayers, std::size_t players) {
  // The entry must exist before RoomPlayers is called, which ignores rooms it does not find.
  owned_[RoomKey(gameVersion, room)] = Owned{gameVersion, room, maxPlayers, players};
  RoomPlayers(gameVersion, room, players);
}

void RoomDirectory::RoomPlayers(const std::string& gameVersion, const std::string& room,
                                std::size_t players) {
  const auto key = RoomKey(gameVersion, room);
  auto it = owned_.find(key);
  if (it == owned_.end()) return;
  // Kept even when the command below cannot be sent. The empty last argument there leaves seat
  // reservations alone.
  it->second.players = players;
  // Best effort: the renewal writes the count again within a second.
  link_->Command({"EVAL", kSeatsScript, "2", key, SeatsKey(key), id_, std::to_string(players), ""},
                 nullptr);
}

void RoomDirectory::RoomClosed(const std::string& gameVersion, const std::string& room) {
  const auto key = RoomKey(gameVersion, room);
  // Erased before the command, so no later renewal brings the name back. The script deletes the
  // entries only if this process is still their owner, so a name taken over meanwhile survives.
  if (owned_.erase(key) == 0) return;
  link_->Command({"EVAL", kCloseScript, "2", key, SeatsKey(key), id_}, nullptr);
}

// kPlaceScript decides in one step: it frees a name whose owner's process entry is gone, gives a
// free name to the first open process in pa:load, and reserves a seat if the owner is another
// process with room left. With max 4, 2 players and 1 reservation, the next join gets a seat; the
// one after finds 2 + 2 and is told full. `done` runs before this returns when the directory is
// offline or the link refuses the command.
void RoomDirectory::Place(const std::string& gameVersion, const std::string& room,
                          std::uint8_t maxPlayers, bool publishUserId,
                          std::function<void(room::PlaceAnswer)> done) {
  using Kind = room::PlaceAnswer::Kind;
  if (!online_) {
    done(room::PlaceAnswer{});
    return;
  }
  const auto key = RoomKey(gameVersion, room);
  // Made before the answer is known, because the script stores it as the reservation's name in the
  // same step that finds the seat free.
  auto ticketId = RandomBytes(kTicketIdBytes);
  const bool sent = link_->Command(
      {"EVAL", kPlaceScript, "2", key, SeatsKey(key), id_, std::to_string(maxPlayers), ticketId,
       std::to_string(settings_.ticketLife.count()), std::to_string(settings_.roomLife.count())},
      [this, done, gameVersion, room, ticketId, publishUserId](const redisReply* r) {
        room::PlaceAnswer p;
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements < 1) {
          if (r && r->type == REDIS_REPLY_ERROR)
            spdlog::warn("fleet: placing a room failed: {}", std::string(r->str, r->len));
          return done(p);
        }
        const auto kind = Str(r->element[0]);
        if (kind == "none") {
          p.kind = Kind::NoServer;
          return done(p);
        }
        if (r->elements < 4) return done(p);
        p.owner = Str(r->element[1]);
        p.address = Str(r->element[2]);
        // This is the max stored with the room. The caller's maxPlayers counts only when the
        // script has just given out a free name.
        p.maxPlayers = static_cast<std::uint8_t>(std::stoi(Str(r->element[3])));
        if (r->elements > 4) p.wsAddress = Str(r->element[4]);
        if (kind == "here") {
          p.kind = Kind::Here;
        } else if (kind == "full") {
          p.kind = Kind::Full;
        } else if (kind == "there") {
          p.kind = Kind::There;
          Ticket t;
          // The reservation's own name, so that the owner's Admit can remove it from the seats.
          t.id = ticketId;
          t.owner = p.owner;
          t.gameVersion = gameVersion;
          t.room = room;
          t.maxPlayers = p.maxPlayers;
          t.publishUserId = publishUserId;
          // Stamped by this machine's clock but checked by the owner's. Made at 10000 with a life
          // of 4000 it expires at 14000; the owner accepts expiries up to its own time plus 6000,
          // so its clock may be 2000 ms behind.
          t.expiresMs = WallClockMs() + settings_.ticketLife.count();
          const auto bytes = SignTicket(t, settings_.secret);
          p.ticket.assign(bytes.begin(), bytes.end());
        }
        done(std::move(p));
      });
  // Command returned false, so the callback above never runs and `done` is still called just once.
  if (!sent) done(room::PlaceAnswer{});
}

room::AdmitAnswer RoomDirectory::Admit(std::string_view ticket) {
  Ticket t;
  const auto verdict = tickets_.Admit(
      {reinterpret_cast<const std::uint8_t*>(ticket.data()), ticket.size()}, WallClockMs(), t);
  room::AdmitAnswer answer;
  if (verdict != TicketVerdict::Admitted) {
    answer.reason = TicketVerdictText(verdict);
    return answer;
  }
  answer.admitted = true;
  answer.gameVersion = t.gameVersion;
  answer.room = t.room;
  answer.maxPlayers = t.maxPlayers;
  answer.publishUserId = t.publishUserId;
  const auto key = RoomKey(t.gameVersion, t.room);
  auto it = owned_.find(key);
  // A room not yet reported through RoomOpened counts 0 players. The count does not include the
  // one being admitted; a later RoomPlayers does that. If the command is lost, the reservation
  // runs out by its own expiry.
  const auto players = it != owned_.end() ? it->second.players : 0;
  link_->Command(
      {"EVAL", kSeatsScript, "2", key, SeatsKey(key), id_, std::to_string(players), t.id}, nullptr);
  return answer;
}

// Waits in a loop of its own for the answer, for about `limit` at most. With the link down it
// returns at once, and the process entry goes by its expiry.
void RoomDirectory::Leave(std::chrono::milliseconds limit) {
  std::vector<std::string> args{"EVAL", kLeaveScript, "0", id_};
  for (const auto& [key, room] : owned_)
    args.push_back(key);
  bool answered = false;
  if (!link_->Command(args, [&answered](const redisReply*) { answered = true; })) return;
  const auto until = Clock::now() + limit;
  while (!answered && Clock::now() < until) {
    link_->Service(Clock::now());
    if (!link_->connected()) break;
    pollfd p{link_->fd(), POLLIN, 0};
    ::poll(&p, 1, 5);
  }
  // With no rooms left here, none can be renewed. A later Service() would still register the
  // process again, so Leave belongs after the last one.
  owned_.clear();
  online_ = false;
  spdlog::info("fleet: {} left the room directory", id_);
}

}  // namespace pa::fleet

// The room directory against a real redis-server on loopback: several directories in this
// test stand for processes of one fleet, each driven by the test's loop as a server drives its
// own.

#include <gtest/gtest.h>

#include <thread>

#include "redis_process.h"
#include "services/fleet/fleet_status.h"
#include "services/fleet/room_directory.h"

namespace pa::fleet {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every directory in these tests gets this same secret, including the pair where one obtains a
// ticket and the other admits it.
constexpr const char* kSecret = "the test fleet's shared secret";

DirectorySettings Settings(std::uint16_t redisPort, const std::string& address) {
  DirectorySettings s;
  s.redis = RedisEndpoint{"127.0.0.1", redisPort};
  s.publicAddress = address;
  s.secret = kSecret;
  return s;
}

// Each test adds its processes, waits for AllOnline() and then asks for placements. Nothing runs
// in the background on the directories' behalf: they are serviced in RunUntil(), so a test that
// expects a change has to wait through it or through one of the helpers built on it.
class FleetDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(redis_.Running()) << "redis-server did not start"; }

  RoomDirectory& AddProcess(const std::string& address) {
    processes_.push_back(std::make_unique<RoomDirectory>(Settings(redis_.Port(), address)));
    return *processes_.back();
  }

  // Drives every process until `done` holds; false at the deadline.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    // Each round services the processes before asking `done`, so the condition is judged on fresh
    // state. Empty slots are skipped because one test destroys a process in place to play its
    // death.
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      for (auto& p : processes_)
        if (p) p->Service(Clock::now());
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  void Run(std::chrono::milliseconds time) {
    // The condition never holds, so this services the fleet for the whole time given. It is for
    // letting news spread when there is nothing to wait on.
    RunUntil([] { return false; }, time);
  }

  bool AllOnline() {
    // Destroyed processes do not count against the result, and with no processes at all it is true
    // after the first round.
    return RunUntil([&] {
      for (auto& p : processes_)
        if (p && !p->online()) return false;
      return true;
    });
  }

  // Turns the callback of RoomDirectory::Place into a return value by servicing the whole fleet
  // until the answer arrives. Without an answer the test is marked failed but goes on with a
  // default PlaceAnswer, so callers still check the kind.
  room::PlaceAnswer Place(RoomDirectory& from, const std::string& name,
                          std::uint8_t maxPlayers = 4) {
    std::optional<room::PlaceAnswer> got;
    from.Place("0.0.1", name, maxPlayers, true, [&](room::PlaceAnswer p) { got = std::move(p); });
    EXPECT_TRUE(RunUntil([&] { return got.has_value(); })) << "no placement for " << name;
    return got.value_or(room::PlaceAnswer{});
  }

  // Declared before the directories, so it is destroyed after them and they never outlive their
  // server.
  testing::RedisProcess redis_;
  std::vector<std::unique_ptr<RoomDirectory>> processes_;
};

TEST_F(FleetDirectoryTest, AFreeNameGoesToTheLeastLoadedProcessAndItsTicketOnlyInThere) {
  auto& a = AddProcess("127.0.0.1:7001");
  auto& b = AddProcess("127.0.0.1:7002");
  // The loads are set before the wait for online so that the placement below compares 40 with 3
  // and picks b, although a is the one asking.
  a.SetLoad(40, true);
  b.SetLoad(3, true);
  ASSERT_TRUE(AllOnline());
  // A renewal with the loads above has been answered by now (online means renewed).
  const auto p = Place(a, "Battle");
  ASSERT_EQ(p.kind, room::PlaceAnswer::Kind::There);
  EXPECT_EQ(p.owner, b.processId());
  EXPECT_EQ(p.address, "127.0.0.1:7002");
  EXPECT_EQ(p.maxPlayers, 4);

  // The wrong process is tried first on purpose: its refusal must not use the ticket up, since b
  // still has to admit it next. Only the second showing at b is refused as used.
  const auto elsewhere = a.Admit(p.ticket);
  EXPECT_FALSE(elsewhere.admitted);
  EXPECT_EQ(elsewhere.reason, TicketVerdictText(TicketVerdict::Elsewhere));
  const auto admitted = b.Admit(p.ticket);
  ASSERT_TRUE(admitted.admitted) << admitted.reason;
  EXPECT_EQ(admitted.room, "Battle");
  EXPECT_EQ(admitted.gameVersion, "0.0.1");
  EXPECT_TRUE(admitted.publishUserId);
  const auto replayed = b.Admit(p.ticket);
  EXPECT_FALSE(replayed.admitted);
  EXPECT_EQ(replayed.reason, TicketVerdictText(TicketVerdict::Used));

  b.RoomOpened("0.0.1", "Battle", 4, 1);
  // The name now leads every process to b: b hears "here", a gets a ticket for b again.
  EXPECT_EQ(Place(b, "Battle").kind, room::PlaceAnswer::Kind::Here);
  const auto again = Place(a, "Battle");
  EXPECT_EQ(again.kind, room::PlaceAnswer::Kind::There);
  EXPECT_EQ(again.owner, b.processId());
  // Other versions never meet: the same name of another version is a room of its own.
  std::optional<room::PlaceAnswer> other;
  // Called directly rather than through the Place() helper, which always asks for version 0.0.1.
  a.Place("0.0.2", "Battle", 4, true, [&](room::PlaceAnswer q) { other = std::move(q); });
  ASSERT_TRUE(RunUntil([&] { return other.has_value(); }));
  EXPECT_EQ(other->kind, room::PlaceAnswer::Kind::There) << "b is still the least loaded";
}

TEST_F(FleetDirectoryTest, SeatsReservedForPlayersOnTheirWayCountAgainstTheRoomsLimit) {
  auto& a = AddProcess("127.0.0.1:7001");
  auto& b = AddProcess("127.0.0.1:7002");
  a.SetLoad(100, true);
  ASSERT_TRUE(AllOnline());
  // The room is created with a limit of 3, while the later calls from a pass the helper's default
  // of 4. The limit of 3 is the one that counts: one player inside plus two tickets makes 3, so
  // the third request is told Full.
  ASSERT_EQ(Place(b, "Duel", 3).kind, room::PlaceAnswer::Kind::Here);
  b.RoomOpened("0.0.1", "Duel", 3, 1);
  // Gives b's report of the open room time to reach Redis before a asks about it.
  Run(50ms);
  EXPECT_EQ(Place(a, "Duel").kind, room::PlaceAnswer::Kind::There);
  EXPECT_EQ(Place(a, "Duel").kind, room::PlaceAnswer::Kind::There);
  EXPECT_EQ(Place(a, "Duel").kind, room::PlaceAnswer::Kind::Full)
      << "one player and two on their way";
}

TEST_F(FleetDirectoryTest, ProcessesPlacingOneFreeNameAtOnceAgreeOnOneOwner) {
  std::vector<RoomDirectory*> fleet;
  for (int i = 0; i < 4; ++i)
    fleet.push_back(&AddProcess("127.0.0.1:" + std::to_string(7001 + i)));
  ASSERT_TRUE(AllOnline());
  for (const char* room : {"Battle", "Battle1", "Zonbi"}) {
    // Sized up front, so each callback writes to its own slot by index in whatever order the
    // answers come. All four requests are made before the loop below services any process, which
    // is what makes them compete for the name.
    std::vector<std::optional<room::PlaceAnswer>> got(fleet.size());
    for (std::size_t i = 0; i < fleet.size(); ++i)
      fleet[i]->Place("0.0.1", room, 4, false,
                      [&got, i](room::PlaceAnswer p) { got[i] = std::move(p); });
    ASSERT_TRUE(RunUntil([&] {
      return std::all_of(got.begin(), got.end(), [](const auto& p) { return p.has_value(); });
    }));
    int here = 0;
    for (std::size_t i = 0; i < fleet.size(); ++i) {
      ASSERT_NE(got[i]->kind, room::PlaceAnswer::Kind::Unreachable) << room;
      EXPECT_EQ(got[i]->owner, got[0]->owner) << room << " from process " << i;
      // The comparison adds 1 or 0. With four processes agreeing on one owner, the sum must be 1
      // and the other three are sent there.
      here += got[i]->kind == room::PlaceAnswer::Kind::Here;
    }
    EXPECT_EQ(here, 1) << room << ": exactly the owner hears \"here\"";
  }
}

TEST_F(FleetDirectoryTest, AProcessThatStopsRenewingIsGoneWithinAnEntrysLifeAndItsNamesAreFree) {
  auto& a = AddProcess("127.0.0.1:7001");
  AddProcess("127.0.0.1:7002");
  a.SetLoad(100, true);  // the other one gets the room
  ASSERT_TRUE(AllOnline());
  auto p = Place(a, "Battle");
  ASSERT_EQ(p.kind, room::PlaceAnswer::Kind::There);
  processes_[1]->RoomOpened("0.0.1", "Battle", 4, 2);
  Run(100ms);
  // Its process dies without a word: its entries stay until they expire.
  processes_[1].reset();
  const auto died = Clock::now();
  FleetStatus status;
  std::string error;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Cleared on every poll so that entries from an earlier read cannot mix with the new one.
        // Both conditions are needed: one process left, and the dead one's room gone too.
        status = {};
        return ReadFleetStatus(RedisEndpoint{"127.0.0.1", redis_.Port()}, 1s, status, error) &&
               status.processes.size() == 1 && status.rooms.empty();
      },
      5s))
      << error << FormatFleetStatus(status);
  EXPECT_LT(Clock::now() - died, 5s);
  // The same process asks for the same name as before. With a load of 100 it lost to the other one
  // then; now it is the only candidate and hears Here.
  p = Place(a, "Battle");
  EXPECT_EQ(p.kind, room::PlaceAnswer::Kind::Here) << "the one live process takes the free name";
}

TEST_F(FleetDirectoryTest, WithoutRedisAProcessIsOfflineAndComesBackWithItsRooms) {
  auto& a = AddProcess("127.0.0.1:7001");
  ASSERT_TRUE(AllOnline());
  a.RoomOpened("0.0.1", "Battle", 4, 3);
  redis_.Kill();
  ASSERT_TRUE(RunUntil([&] { return !a.online(); }, 5s));
  // An answer is still required while Redis is down: the helper fails the test if the callback
  // does not run, so the request may not simply hang until the connection returns.
  EXPECT_EQ(Place(a, "Zonbi").kind, room::PlaceAnswer::Kind::Unreachable)
      << "no new room while away";
  // The server comes back on the same port but empty. RoomOpened is not called again, so the room
  // found below, with its 3 players, can only be there because the directory wrote it anew from
  // what it remembers.
  ASSERT_TRUE(redis_.Restart());
  ASSERT_TRUE(RunUntil([&] { return a.online(); }, 5s));
  FleetStatus status;
  std::string error;
  ASSERT_TRUE(RunUntil([&] {
    status = {};
    return ReadFleetStatus(RedisEndpoint{"127.0.0.1", redis_.Port()}, 1s, status, error) &&
           status.rooms.size() == 1;
  }));
  EXPECT_EQ(status.rooms[0].name, "Battle");
  EXPECT_EQ(status.rooms[0].owner, a.processId());
  EXPECT_EQ(status.rooms[0].players, 3);
  EXPECT_EQ(status.processes.at(0).address, "127.0.0.1:7001");
  EXPECT_EQ(status.processes.at(0).rooms, 1);
}

TEST_F(FleetDirectoryTest, NoLiveProcessThatTakesRoomsMeansNoServer) {
  auto& a = AddProcess("127.0.0.1:7001");
  a.SetLoad(10, false);  // full: keeps its rooms, takes no new ones
  ASSERT_TRUE(AllOnline());
  // Redis answers and a process is alive, so this is NoServer and not Unreachable, the answer
  // given when Redis itself is away.
  EXPECT_EQ(Place(a, "Battle").kind, room::PlaceAnswer::Kind::NoServer);
}

}  // namespace
}  // namespace pa::fleet

// A fleet as it runs: a private redis-server and real arena-room processes on loopback, their
// players in this test. Each process is told the fleet's secret through a file.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "redis_process.h"
#include "services/fleet/fleet_status.h"
#include "services/room/enet_library.h"
#include "services/room/protocol.h"
#include "services/room/server_process.h"
#include "services/room/test_peer.h"

namespace pa::fleet {
namespace {

using namespace std::chrono_literals;
using room::testing::PumpFor;
using room::testing::PumpUntil;
using room::testing::ServerProcess;
using room::testing::TestPeer;

// A player that speaks the wire format itself, to keep the ticket a server hands it.
class RawPeer {
 public:
  // This only starts the connection. The handshake finishes while Next services the host, so a
  // caller waits for a first message before it sends; these tests wait for LobbyJoinedMsg.
  explicit RawPeer(std::uint16_t port) {
    room::EnetLibrary::Acquire();
    host_ = enet_host_create(nullptr, 1, room::kChannelCount, 0, 0);
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    // The protocol version travels as ENet's connect data, so the server has it with the connect
    // event, before any message is decoded.
    peer_ = enet_host_connect(host_, &address, room::kChannelCount, room::kProtocolVersion);
  }
  ~RawPeer() {
    // A reset sends nothing to the other side, so the server learns of the loss only by timeout.
    // An admitted player can therefore still count as in the room just after its RawPeer is gone.
    if (peer_) enet_peer_reset(peer_);
    enet_host_destroy(host_);
  }
  // A copy would destroy the same ENet host twice.
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  void Send(const room::Message& m) {
    const auto bytes = room::Encode(m);
    // ENet copies the bytes into the packet, because the flags don't tell it otherwise, so the
    // local buffer may go when Send returns.
    enet_peer_send(peer_, room::kReliableChannel,
                   enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    // Nothing services the host between calls to Next, so without the flush the message would sit
    // in the queue until then.
    enet_host_flush(host_);
  }
  // The next message of kind T, skipping others; nothing within the deadline is a failure.
  template <typename T>
  std::optional<T> Next(std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      ENetEvent e;
      while (enet_host_service(host_, &e, 1) > 0) {
        // The greeting is sent from here, so the first call to Next both completes the connection
        // and introduces the player.
        if (e.type == ENET_EVENT_TYPE_CONNECT) Send(room::HelloMsg{"0.0.1", "raw"});
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        auto decoded = room::Decode({e.packet->data, e.packet->dataLength});
        // A received packet belongs to the receiver and is freed here on every path. The decoded
        // message is read after this, so Decode must not leave it pointing into the packet.
        enet_packet_destroy(e.packet);
        // A message of another kind is dropped, not kept for later, so callers must ask for
        // messages in the order the server sends them.
        if (decoded.message)
          if (auto* m = std::get_if<T>(&*decoded.message)) return *m;
      }
    }
    return std::nullopt;
  }

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

// Each test gets its own Redis and its own secret file, then starts as many processes as it needs
// with AddServer and waits for them with FleetUp. Status reads the directory straight from Redis,
// which lets a test check where a room lives without trusting a server's word for it.
class FleetNet : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
    // directory.
    ASSERT_TRUE(redis_.Running()) << "redis-server did not start";
    // The process id keeps test runs that go on at the same time from sharing a file.
    secretFile_ = std::filesystem::temp_directory_path() /
                  ("pa-fleet-net-" + std::to_string(::getpid()) + "-secret");
    // The temporary stream closes at the end of this statement, so the secret is on disk before
    // any server is started.
    std::ofstream(secretFile_) << "the secret of the fleet under test\n";
  }
  void TearDown() override { std::filesystem::remove(secretFile_); }

  // The reference stays good while more servers are added: the vector holds pointers, and growing
  // it moves those, not the processes.
  ServerProcess& AddServer(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        "--directory",         redis_.Url(),         "--public",        "127.0.0.1",
        "--fleet-secret-file", secretFile_.string(), "--stats-seconds", "1"};
    args.insert(args.end(), more.begin(), more.end());
    servers_.push_back(std::make_unique<ServerProcess>(args));
    // An ASSERT can't be used in a function that returns a value, so a failed start is recorded
    // and the test goes on.
    EXPECT_TRUE(servers_.back()->Running());
    return *servers_.back();
  }

  FleetStatus Status() {
    FleetStatus status;
    std::string error;
    // A failed read fails the test, so this must not be called while Redis is down.
    EXPECT_TRUE(ReadFleetStatus({"127.0.0.1", redis_.Port()}, 2s, status, error)) << error;
    return status;
  }
  // Every process is in the directory: it takes players.
  bool FleetUp(std::size_t processes) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
      // Processes enter the directory in their own time after starting, hence the polling. The
      // count must match exactly.
      if (Status().processes.size() == processes) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Goes from the room's name to its owner's id, and from that id to the address the process
  // published. The result is empty if the room or its owner isn't listed.
  std::string OwnerAddress(const std::string& room) {
    const auto status = Status();
    for (const auto& r : status.rooms)
      if (r.name == room)
        for (const auto& p : status.processes)
          if (p.id == r.owner) return p.address;
    return "";
  }

  // Members are destroyed in reverse order, so the servers stop before the Redis they use.
  testing::RedisProcess redis_;
  std::filesystem::path secretFile_;
  std::vector<std::unique_ptr<ServerProcess>> servers_;
};

TEST_F(FleetNet, PlayersAtEveryProcessMeetInOneRoomAndTheHandOverIsNotNews) {
  for (int i = 0; i < 3; ++i)
    AddServer();
  ASSERT_TRUE(FleetUp(3));
  std::vector<std::unique_ptr<TestPeer>> peers;
  std::vector<TestPeer*> all;
  for (int i = 0; i < 5; ++i) {
    // With i % 3 the players go to processes 0, 1, 2, 0 and 1, so the four who fill "Battle" come
    // in through all three.
    peers.push_back(std::make_unique<TestPeer>(servers_[i % 3]->Port(), "p" + std::to_string(i)));
    all.push_back(peers.back().get());
  }
  // One after the other, so the fifth is the one who finds "Battle" full.
  for (int i = 0; i < 5; ++i) {
    auto& p = *peers[i];
    p.client.ConnectUsingSettings("0.0.1");
    // Everyone is pumped while one player connects, so those already in the room keep up with
    // their own traffic.
    ASSERT_TRUE(PumpUntil(all, [&] { return p.client.inLobby(); })) << i;
    p.client.JoinOrCreateRoom("Battle", RoomOptions{4, true});
    // A refusal ends the wait too, or the fifth player would run into the deadline. Who got which
    // answer is checked below.
    ASSERT_TRUE(PumpUntil(all, [&] { return p.client.inRoom() || p.Saw("join failed 1"); })) << i;
  }
  for (int i = 0; i < 4; ++i) {
    // A player sees the later ones arrive one by one, so the count is waited for and not read at
    // once.
    ASSERT_TRUE(PumpUntil(all, [&] { return peers[i]->client.playerCount() == 4; }))
        << "player " << i << " sees " << peers[i]->client.playerCount();
    EXPECT_EQ(peers[i]->client.roomName(), "Battle");
    // What the game hears is what it hears from one server: the hand-over adds nothing.
    const std::vector<std::string> start(peers[i]->log.begin(), peers[i]->log.begin() + 4);
    EXPECT_EQ(start,
              (std::vector<std::string>{"connected", "lobby", "left lobby", "joined Battle"}))
        << "player " << i;
  }
  EXPECT_EQ(peers[4]->log.back(), "join failed 1") << "a full room across the fleet is full";
  peers[4]->client.JoinOrCreateRoom("Battle1", RoomOptions{4, true});
  ASSERT_TRUE(PumpUntil(all, [&] { return peers[4]->Saw("joined Battle1"); }));

  // A remote call from the room's first player reaches the three others, wherever they came in.
  const int view = peers[0]->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  peers[0]->client.Rpc(view, "HPChangeRPC", RpcTarget::Others, {std::int32_t{-4}});
  for (int i = 1; i < 4; ++i)
    EXPECT_TRUE(PumpUntil(all, [&] { return !peers[i]->rpcs.empty(); })) << i;
  const auto status = Status();
  // Exactly "Battle" and "Battle1": the fifth player's refused join left no entry behind.
  ASSERT_EQ(status.rooms.size(), 2u);
  // Checked first because an empty address would also differ from the other one and let the next
  // check pass for a missing room.
  EXPECT_NE(OwnerAddress("Battle"), "");
  EXPECT_NE(OwnerAddress("Battle"), OwnerAddress("Battle1"))
      << "a new room goes to a less loaded process";
}

TEST_F(FleetNet, ATicketIsAdmittedOnceAndOnlyByTheProcessItNames) {
  AddServer();
  AddServer();
  ASSERT_TRUE(FleetUp(2));
  // Someone opens "Battle", wherever the fleet puts it; a newcomer at the other process is
  // handed there.
  TestPeer host(servers_[0]->Port(), "host");
  host.client.ConnectUsingSettings("0.0.1");
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.client.inLobby(); }));
  host.client.JoinOrCreateRoom("Battle", RoomOptions{4, true});
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.client.inRoom(); }));
  const auto owner = OwnerAddress("Battle");
  const bool first = owner == "127.0.0.1:" + std::to_string(servers_[0]->Port());
  // The fleet chooses the owner, so the roles are assigned afterwards: if process 0 holds the
  // room, b is process 0 and a is process 1. An empty owner would make b process 1, and the
  // assertion below would catch it.
  auto& b = *servers_[first ? 0 : 1];  // the owner
  auto& a = *servers_[first ? 1 : 0];
  ASSERT_EQ(owner, "127.0.0.1:" + std::to_string(b.Port()));

  RawPeer newcomer(a.Port());
  ASSERT_TRUE(newcomer.Next<room::LobbyJoinedMsg>());
  newcomer.Send(room::JoinOrCreateMsg{"Battle", 4, true});
  // The newcomer doesn't use its ticket. The cases below present copies of it over new
  // connections.
  const auto handOver = newcomer.Next<room::HandOverMsg>();
  ASSERT_TRUE(handOver);
  EXPECT_EQ(handOver->address, owner);

  struct Case {
    const char* what;
    std::uint16_t port;
    bool tampered;
    const char* answer;  // empty: admitted
  };
  // The order matters. The two refusals come first and must not use the ticket up, the third case
  // spends it, and the fourth relies on that.
  const Case cases[] = {
      {"at another process", a.Port(), false, "the ticket is for another server"},
      {"changed by the player", b.Port(), true, "the ticket is not one of this fleet's"},
      {"at its owner", b.Port(), false, ""},
      {"again at its owner", b.Port(), false, "the ticket was used already"},
  };
  for (const Case& c : cases) {
    RawPeer player(c.port);
    ASSERT_TRUE(player.Next<room::LobbyJoinedMsg>()) << c.what;
    auto ticket = handOver->ticket;
    // Flips one bit in the middle and keeps the length, so 0x42 would become 0x43.
    if (c.tampered) ticket[ticket.size() / 2] ^= 1;
    player.Send(room::AdmitMsg{ticket});
    if (*c.answer == '\0') {
      const auto joined = player.Next<room::JoinedMsg>();
      ASSERT_TRUE(joined) << c.what;
      EXPECT_EQ(joined->room, "Battle");
      EXPECT_EQ(joined->players.size(), 2u) << "the host and the newcomer";
    } else {
      const auto failed = player.Next<room::JoinFailedMsg>();
      ASSERT_TRUE(failed) << c.what;
      EXPECT_EQ(failed->message, c.answer) << c.what;
    }
  }
  // The host isn't pumped during the cases, so its count catches up here. The result is ignored
  // because the next line reports the actual number.
  PumpUntil({&host}, [&] { return host.client.playerCount() == 2; });
  EXPECT_EQ(host.client.playerCount(), 2) << "refused tickets let nobody in";
}

TEST_F(FleetNet, ABrowsersPlayerIsHandedToTheOwnersWebSocketListener) {
  // Port 0 lets the system pick a free port, which WsPort reports later.
  AddServer({"--ws-bind", "127.0.0.1:0"});
  AddServer({"--ws-bind", "127.0.0.1:0"});
  ASSERT_TRUE(FleetUp(2));
  TestPeer host(servers_[0]->Port(), "host");
  host.client.ConnectUsingSettings("0.0.1");
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.client.inLobby(); }));
  host.client.JoinOrCreateRoom("Battle", RoomOptions{4, true});
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.client.inRoom(); }));
  const auto owner = OwnerAddress("Battle");
  // The browser comes in at the process that does not hold the room.
  auto& other =
      owner == "127.0.0.1:" + std::to_string(servers_[0]->Port()) ? *servers_[1] : *servers_[0];
  // Lends its log to the browser's callbacks. It is declared before the browser and so outlives
  // it, even when an assertion ends the test early.
  TestPeer probe(other.Port(), "probe");
  room::LinkRoomClient browser(
      room::MakeWsClientLink(room::ClientSettings{"127.0.0.1", other.WsPort(), 2000}));
  browser.SetPlayerName("page");
  browser.AddCallbackTarget(&probe);
  browser.ConnectUsingSettings("0.0.1");
  const auto until = std::chrono::steady_clock::now() + 10s;
  bool asked = false;
  while (!browser.inRoom() && std::chrono::steady_clock::now() < until) {
    // Asks again on each pass until the call returns true, and then no more, so the hand-over
    // isn't disturbed by a second request.
    if (browser.inLobby() && !asked)
      asked = browser.JoinOrCreateRoom("Battle", RoomOptions{4, true});
    browser.Pump();
    host.client.Pump();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(browser.inRoom()) << "the page followed the hand-over: "
                                << ::testing::PrintToString(probe.log);
  EXPECT_EQ(browser.roomName(), "Battle");
  EXPECT_TRUE(PumpUntil({&host}, [&] { return host.client.playerCount() == 2; }));
  // The probe's own client is idle: it names no room when it logs the page's join.
  EXPECT_EQ(probe.log, (std::vector<std::string>{"connected", "lobby", "left lobby", "joined "}))
      << "the hand-over is not news to the page either";
  browser.RemoveCallbackTarget(&probe);
}

TEST_F(FleetNet, AClientTriesTheNextServerOfItsListWhenOneDoesNotAnswer) {
  auto& a = AddServer();
  ASSERT_TRUE(FleetUp(1));
  // A server that was there and is gone: its port answers nothing.
  std::uint16_t gonePort = 0;
  {
    // Leaving this scope destroys the process, so the port is one a server really had.
    ServerProcess gone;
    gonePort = gone.Port();
  }
  room::ClientSettings settings{"127.0.0.1", gonePort, 1500};
  settings.alternates = {{"127.0.0.1", a.Port()}};
  TestPeer probe(a.Port(), "probe");
  room::EnetRoomClient client(settings);
  client.AddCallbackTarget(&probe);
  client.ConnectUsingSettings("0.0.1");
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!client.inLobby() && std::chrono::steady_clock::now() < until) {
    client.Pump();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(client.inLobby());
  // The whole log is compared, so a reported failure of the first address would show up as an
  // extra entry.
  EXPECT_EQ(probe.log, (std::vector<std::string>{"connected", "lobby"}))
      << "the server that did not answer is not news either";
  client.RemoveCallbackTarget(&probe);
}

TEST_F(FleetNet, AProcessCutOffFromRedisKeepsItsRoomsPlayingAndTakesNoNewPlayers) {
  auto& a = AddServer();
  ASSERT_TRUE(FleetUp(1));
  TestPeer p1(a.Port(), "p1"), p2(a.Port(), "p2"), waiting(a.Port(), "waiting");
  // Three stages are set up before the cut: p1 and p2 share a room, while the third player gets no
  // further than the lobby.
  for (auto* p : {&p1, &p2}) {
    p->client.ConnectUsingSettings("0.0.1");
    ASSERT_TRUE(PumpUntil({&p1, &p2}, [&] { return p->client.inLobby(); }));
    p->client.JoinOrCreateRoom("Battle", RoomOptions{4, true});
    ASSERT_TRUE(PumpUntil({&p1, &p2}, [&] { return p->client.inRoom(); }));
  }
  waiting.client.ConnectUsingSettings("0.0.1");
  ASSERT_TRUE(PumpUntil({&waiting}, [&] { return waiting.client.inLobby(); }));
  redis_.Kill();
  // The next status line says so (one a second here).
  PumpFor({&p1, &p2}, 2500ms);
  const int view = p1.client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  p1.client.Rpc(view, "HPChangeRPC", RpcTarget::Others, {std::int32_t{-4}});
  EXPECT_TRUE(PumpUntil({&p1, &p2}, [&] { return !p2.rpcs.empty(); }))
      << "the room plays on without its directory";

  TestPeer late(a.Port(), "late");
  late.client.ConnectUsingSettings("0.0.1");
  EXPECT_TRUE(PumpUntil({&p1, &p2, &late}, [&] { return late.Saw("disconnected 5"); }))
      << "refused, so its client can try another server";
  EXPECT_FALSE(late.Saw("lobby"));

  // A player already in the lobby who asks for a new room waits for the directory instead of
  // hearing one failure after another, and gets the room once Redis is back.
  waiting.client.JoinOrCreateRoom("Zonbi", RoomOptions{4, true});
  // One second with neither a join nor a failure shows that the request is being held.
  PumpFor({&p1, &p2, &waiting}, 1000ms);
  EXPECT_FALSE(waiting.client.inRoom());
  EXPECT_FALSE(waiting.Saw("join failed 3"));
  // The server was given its Redis address at start, so Redis has to come back at that same
  // address.
  ASSERT_TRUE(redis_.Restart());
  EXPECT_TRUE(PumpUntil(
      {&p1, &p2, &waiting}, [&] { return waiting.Saw("joined Zonbi"); }, 10s))
      << ::testing::PrintToString(waiting.log);

  std::string printed;
  // The output is collected by ending the process, so this has to come last.
  a.Terminate(&printed);
  EXPECT_NE(printed.find("directory OUT OF REACH: no new rooms"), std::string::npos) << printed;
}

}  // namespace
}  // namespace pa::fleet

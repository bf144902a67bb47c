// A real arena-room with its ENet and WebSocket listeners on loopback: players of both
// transports in one room, the handshake's rules, and what a connection that stops reading
// costs the server.

#include <gtest/gtest.h>

#include <algorithm>

#include "raw_ws.h"
#include "server_process.h"
#include "services/room/protocol.h"
#include "test_peer.h"

namespace pa::room::testing {
namespace {

using namespace std::chrono_literals;

class RoomWs : public ::testing::Test {
 protected:
  void StartServer(std::vector<std::string> args) {
    args.insert(args.begin(), {"--ws-bind", "127.0.0.1:0"});
    server_ = std::make_unique<ServerProcess>(std::move(args));
    ASSERT_TRUE(server_->Running()) << "arena-room did not start";
    ASSERT_NE(server_->WsPort(), 0);
  }

  std::unique_ptr<TestPeer> Enet(const std::string& name) {
    return std::make_unique<TestPeer>(server_->Port(), name);
  }
  std::unique_ptr<TestPeer> Ws(const std::string& name, std::string origin = {}) {
    return std::make_unique<TestPeer>(
        MakeWsClientLink(ClientSettings{"127.0.0.1", server_->WsPort(), 1500}, std::move(origin)),
        name);
  }

  void Join(TestPeer& p, const std::string& room = "Battle") {
    ASSERT_TRUE(p.client.ConnectUsingSettings("0.0.1"));
    ASSERT_TRUE(PumpUntil(With(p), [&] { return p.client.inLobby(); })) << "no lobby";
    ASSERT_TRUE(p.client.JoinOrCreateRoom(room, RoomOptions{4, true}));
    ASSERT_TRUE(PumpUntil(With(p), [&] { return p.client.inRoom(); })) << "not joined";
    playing_.push_back(&p);
  }

  std::vector<TestPeer*> With(TestPeer& p) const {
    auto peers = playing_;
    peers.push_back(&p);
    return peers;
  }

  // A raw client joined to "Battle" as actor `actor`, which from then on reads nothing.
  std::unique_ptr<RawWs> StuckPlayer(int receiveBuffer) {
    auto raw = std::make_unique<RawWs>(
        server_->WsPort(), std::string("Sec-WebSocket-Protocol: ") + kWebSocketSubprotocol + "\r\n",
        receiveBuffer);
    EXPECT_EQ(raw->Status(), 101);
    raw->Send(Encode(HelloMsg{"0.0.1", "stuck"}));
    raw->Send(Encode(JoinOrCreateMsg{"Battle", 4, true}));
    for (auto m = raw->Next(5s); m; m = raw->Next(5s)) {
      PumpFor(playing_, 1ms);
      const auto decoded = Decode(*m);
      if (decoded.message && std::holds_alternative<JoinedMsg>(*decoded.message)) return raw;
    }
    ADD_FAILURE() << "the raw client did not join";
    return raw;
  }

  std::unique_ptr<ServerProcess> server_;
  std::vector<TestPeer*> playing_;  // pumped while another one joins
};

TEST_F(RoomWs, WebSocketAndEnetPlayersShareOneRoomByTheSameRules) {
  StartServer({"--timeout-ms", "1000", "--rate", "1000"});
  auto alice = Enet("Alice"), bob = Ws("Bob"), carol = Ws("Carol");
  Join(*alice);
  Join(*bob);
  Join(*carol);
  ASSERT_TRUE(PumpUntil(playing_, [&] { return alice->Saw("entered 3"); }));
  EXPECT_TRUE(alice->client.isMasterClient());
  EXPECT_EQ(bob->client.localPlayer()->actorNumber, 2);
  EXPECT_EQ(carol->client.FindPlayer(1)->nickName, "Alice");
  EXPECT_EQ(alice->client.FindPlayer(2)->nickName, "Bob");

  // Objects, calls and states cross between the transports, stamped with their sender.
  const int rules = alice->client.Instantiate("Game/GameRule", {}, {}, 0, true);
  bob->client.SetSendRate(100);
  const int bobs = bob->client.Instantiate("Player/Moulds/Player", {1, 2, 0}, {}, 0, false);
  SyncState state;
  state.position = {7, 8, 0};
  state.parameters = {{"state", 2}};
  bob->client.Sync(bobs, state);
  bob->client.Rpc(bobs, "HPChangeRPC", RpcTarget::Others, {std::int32_t{-12}});
  alice->client.RpcTo(rules, "GameStateRPC", 3, {std::string("始め")});
  ASSERT_TRUE(PumpUntil(playing_, [&] {
    return alice->syncs > 0 && carol->rpcs.size() == 2 && alice->rpcs.size() == 1 &&
           bob->objects.size() == 1;
  }));
  EXPECT_EQ(alice->lastSync, state);
  EXPECT_EQ(alice->rpcs[0].sender, 2);
  EXPECT_EQ(alice->rpcs[0].args, (RoomValues{std::int32_t{-12}}));
  EXPECT_TRUE(bob->rpcs.empty());
  ASSERT_EQ(carol->objects.size(), 2u);
  const auto& toCarol = carol->rpcs;
  EXPECT_TRUE(std::any_of(toCarol.begin(), toCarol.end(), [](const Rpc& r) {
    return r.method == "GameStateRPC" && r.sender == 1 && r.args == RoomValues{std::string("始め")};
  }));

  // A WebSocket player is refused what an ENet one is: a call on another player's object.
  carol->client.Rpc(bobs, "HPChangeRPC", RpcTarget::Others, {std::int32_t{-99}});
  carol->client.Rpc(rules, "GameStateRPC", RpcTarget::MasterClient, {std::string("fair")});
  ASSERT_TRUE(PumpUntil(playing_, [&] { return alice->rpcs.size() == 2; }));
  PumpFor(playing_, 50ms);
  EXPECT_EQ(alice->rpcs.size(), 2u);
  EXPECT_EQ(alice->rpcs[1].method, "GameStateRPC");
  EXPECT_TRUE(bob->rpcs.empty());

  // The master passes by the same rule, to the lowest actor left, over either transport.
  alice->client.Disconnect();
  ASSERT_TRUE(PumpUntil(playing_, [&] { return bob->Saw("master 2") && carol->Saw("master 2"); }));
  EXPECT_TRUE(bob->client.isMasterClient());
  EXPECT_TRUE(carol->client.FindObject(rules)) << "a room object stays with the room";

  // A server gone without a word reads as lost on WebSocket as on ENet.
  server_->Kill();
  ASSERT_TRUE(PumpUntil({bob.get(), carol.get()}, [&] {
    return !bob->client.isConnected() && !carol->client.isConnected();
  }));
  EXPECT_EQ(bob->log.back(), "disconnected " + std::to_string(int(DisconnectCause::Timeout)));
}

TEST_F(RoomWs, TheHandshakeNamesTheRoomProtocolAndAnAllowedPage) {
  StartServer({"--ws-origin", "https://play.example.org", "--ws-origin", "http://127.0.0.1:8080"});
  const std::string ours = std::string("Sec-WebSocket-Protocol: ") + kWebSocketSubprotocol + "\r\n";
  struct Case {
    const char* name;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      {"our protocol from an allowed page", ours + "Origin: https://play.example.org\r\n", 101},
      {"the second allowed page, among other protocols",
       "Sec-WebSocket-Protocol: chat, " + std::string(kWebSocketSubprotocol) +
           "\r\nOrigin: http://127.0.0.1:8080\r\n",
       101},
      {"no page at all (a native tool)", ours, 101},
      {"another page", ours + "Origin: https://evil.example.com\r\n", 403},
      {"no protocol", "Origin: https://play.example.org\r\n", 400},
      {"another protocol", "Sec-WebSocket-Protocol: pandora-arena-room.2\r\n", 400},
  };
  for (const auto& tc : cases) {
    RawWs raw(server_->WsPort(), tc.headers);
    EXPECT_EQ(raw.Status(), tc.status) << tc.name << "\n" << raw.head();
    if (tc.status == 101) {
      EXPECT_NE(raw.head().find(kWebSocketSubprotocol), std::string::npos) << tc.name;
    }
  }
  // Our own client from a page that is not allowed never gets in.
  auto p = Ws("p", "https://evil.example.com");
  ASSERT_TRUE(p->client.ConnectUsingSettings("0.0.1"));
  ASSERT_TRUE(PumpUntil({p.get()}, [&] { return !p->log.empty(); }));
  EXPECT_EQ(p->log.back(),
            "disconnected " + std::to_string(int(DisconnectCause::ServerUnreachable)));
  // Nor does a plain web request.
  RawWs plain(server_->WsPort(), "", 0, false);
  EXPECT_EQ(plain.Status(), 426);
}
// The server reads a client's frames by the protocol's rules: fragments are joined around
// control frames, a ping is answered with its own bytes, a close is answered, and a client
// that breaks a rule is closed with the code that names it.
TEST_F(RoomWs, AClientsFramesAreReadByTheRules) {
  StartServer({"--max-payload", "600"});
  const auto hello = Encode(HelloMsg{"0.0.1", "frames"});
  const auto part = [&](std::size_t from, std::size_t to) {
    return std::vector<std::uint8_t>(hello.begin() + static_cast<std::ptrdiff_t>(from),
                                     hello.begin() + static_cast<std::ptrdiff_t>(to));
  };
  const auto cat = [](std::initializer_list<std::vector<std::uint8_t>> frames) {
    std::vector<std::uint8_t> all;
    for (const auto& f : frames)
      all.insert(all.end(), f.begin(), f.end());
    return all;
  };
  const std::vector<std::uint8_t> hi = {'h', 'i'};
  const auto joined =
      cat({RawWs::Frame(0x2, part(0, 3), 0), RawWs::Frame(0x9, hi),
           RawWs::Frame(0x0, part(3, 5), 0), RawWs::Frame(0x0, part(5, hello.size()))});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool dribble;   // one byte a write
    int closeCode;  // 0: welcomed, and the ping answered first
  };
  const Case cases[] = {
      {"a hello in three fragments around a ping", joined, false, 0},
      {"the same, a byte at a time", joined, true, 0},
      {"a close", RawWs::Frame(0x8, {0x03, 0xe8}), false, 1000},
      {"an unmasked frame", RawWs::Frame(0x2, hello, 0x80, false), false, 1002},
      {"a reserved bit", RawWs::Frame(0x2, hello, 0xc0), false, 1002},
      {"a continuation of no message", RawWs::Frame(0x0, hello), false, 1002},
      {"a message past the cap", RawWs::Frame(0x2, std::vector<std::uint8_t>(601)), false, 1009},
      {"a header that says so, its payload never sent",
       {0x82, 0xfe, 0x02, 0x59, 1, 2, 3, 4},
       false,
       1009},
      {"fragments past the cap",
       cat({RawWs::Frame(0x2, std::vector<std::uint8_t>(300), 0),
            RawWs::Frame(0x0, std::vector<std::uint8_t>(301))}),
       false, 1009},
  };
  const std::string ours = std::string("Sec-WebSocket-Protocol: ") + kWebSocketSubprotocol + "\r\n";
  for (const auto& tc : cases) {
    RawWs raw(server_->WsPort(), ours);
    ASSERT_EQ(raw.Status(), 101) << tc.name;
    if (tc.dribble) {
      raw.NoDelay();
      for (const auto b : tc.bytes) {
        raw.WriteAll(std::vector<std::uint8_t>{b});
        std::this_thread::sleep_for(1ms);
      }
    } else {
      raw.WriteAll(tc.bytes);
    }
    auto frame = raw.NextFrame(2s);
    ASSERT_TRUE(frame) << tc.name;
    if (tc.closeCode == 0) {
      EXPECT_EQ(frame->first, 0xa) << tc.name;
      EXPECT_EQ(frame->second, hi) << tc.name;
      frame = raw.NextFrame(2s);
      ASSERT_TRUE(frame) << tc.name;
      const auto decoded = Decode(frame->second);
      EXPECT_TRUE(decoded.message && std::holds_alternative<WelcomeMsg>(*decoded.message))
          << tc.name;
      continue;
    }
    ASSERT_EQ(frame->first, 0x8) << tc.name;
    ASSERT_EQ(frame->second.size(), 2u) << tc.name;
    EXPECT_EQ(frame->second[0] << 8 | frame->second[1], tc.closeCode) << tc.name;
    EXPECT_TRUE(raw.Ended(2s)) << tc.name << ": the server kept the connection";
  }
  // Each broken connection was ended; the server plays on.
  auto p = Ws("p");
  Join(*p);
}

// A player that stops reading: its unsent states are replaced by the newest, so it costs the
// server one batch, however long it stalls; it stays in the game and, reading again, gets
// the newest state of every object.
TEST_F(RoomWs, AStalledReaderIsSentTheNewestStatesOnly) {
  StartServer({"--tick-hz", "200", "--rate", "100000", "--timeout-ms", "20000"});
  auto alice = Enet("Alice");
  Join(*alice);
  alice->client.SetSendRate(1000);
  const int view = alice->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  auto stuck = StuckPlayer(4096);
  ASSERT_TRUE(PumpUntil(playing_, [&] { return alice->Saw("entered 2"); }));
  // States of a few hundred bytes each, so the sockets' buffers fill within the stall.
  SyncState state;
  for (int i = 0; i < 16; ++i)
    state.parameters.push_back({"parameter-with-a-long-name-" + std::to_string(i), i});
  int sent = 0;
  for (int i = 1; i <= 1500; ++i) {
    state.position.x = static_cast<float>(i);
    alice->client.Sync(view, state);
    alice->client.Pump();
    ++sent;
    std::this_thread::sleep_for(1ms);
  }
  int batches = 0;
  float last = 0;
  for (auto m = stuck->Next(1s); m; m = stuck->Next(500ms)) {
    const auto decoded = Decode(*m);
    if (!decoded.message) continue;
    if (const auto* batch = std::get_if<SyncBatchMsg>(&*decoded.message)) {
      ++batches;
      last = batch->entries.back().state.position.x;
    }
  }
  EXPECT_EQ(last, 1500.0f) << "the newest state came last";
  // A tick every 5 ms for the 1.5 s or more of sending would be several hundred batches.
  EXPECT_LT(batches, sent / 4) << "states were not replaced while unsent";
  EXPECT_FALSE(alice->Saw("gone 2")) << "a stalled reader within its cap stays";
  std::string printed;
  EXPECT_EQ(server_->Terminate(&printed), 0);
  EXPECT_EQ(printed.find("coalesced 0"), std::string::npos) << printed;
}

// A player that stops reading while reliable messages pile up for it is dropped at its
// backlog cap, long before its time-out, and the others hear every call all the same.
TEST_F(RoomWs, AReaderPastItsBacklogCapIsDroppedAndTheOthersPlayOn) {
  StartServer({"--ws-backlog", "16384", "--rate", "100000", "--timeout-ms", "60000"});
  auto alice = Enet("Alice"), bob = Ws("Bob");
  Join(*alice);
  Join(*bob);
  auto stuck = StuckPlayer(4096);
  ASSERT_TRUE(PumpUntil(playing_, [&] { return alice->Saw("entered 3"); }));
  const int view = alice->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  const std::string words(900, 'w');
  // About 100 KB in all: past what the stalled reader's socket buffers hold plus its cap,
  // and within what a reading player's socket takes in while its game is busy.
  constexpr int kCalls = 110;
  // Every call is pumped, so the reading players take theirs in as a game does, also on a
  // busy machine, while the stalled one's backlog grows.
  for (int i = 0; i < kCalls; ++i) {
    alice->client.Rpc(view, "ChatRPC", RpcTarget::Others, {std::int32_t{i}, words});
    PumpFor(playing_, 1ms);
  }
  if (!PumpUntil(
          playing_, [&] { return alice->Saw("gone 3") && bob->Saw("gone 3"); }, 20s)) {
    std::string printed;
    server_->Terminate(&printed);
    FAIL() << "the stalled reader was not dropped; Bob heard " << bob->rpcs.size() << " calls\n"
           << printed;
  }
  ASSERT_TRUE(PumpUntil(
      playing_, [&] { return bob->rpcs.size() == kCalls; }, 10s))
      << "Bob heard " << bob->rpcs.size() << " calls; last: " << bob->log.back();
  for (int i = 0; i < kCalls; ++i)
    ASSERT_EQ(std::get<std::int32_t>(bob->rpcs[i].args[0]), i);
  EXPECT_TRUE(stuck->Ended(5s)) << "the server kept the dropped connection open";
  std::string printed;
  EXPECT_EQ(server_->Terminate(&printed), 0);
  EXPECT_NE(printed.find("backlog drops 1 "), std::string::npos) << printed;
  EXPECT_NE(printed.find("timeouts 0 "), std::string::npos) << printed;
}

// A connection that goes quiet (a phone that lost its network keeps its socket open) is
// pinged and dropped after the server's time-out, and its room hears it leave; while it
// answers the pings it stays, however long it says nothing else.
TEST_F(RoomWs, AQuietConnectionIsPingedAndDroppedAtTheTimeout) {
  StartServer({"--timeout-ms", "600"});
  auto alice = Enet("Alice");
  Join(*alice);
  auto quiet = StuckPlayer(0);
  ASSERT_TRUE(PumpUntil(playing_, [&] { return alice->Saw("entered 2"); }));
  int pings = 0;
  for (const auto until = std::chrono::steady_clock::now() + 2s;
       std::chrono::steady_clock::now() < until;) {
    PumpFor(playing_, 5ms);
    const auto frame = quiet->NextFrame(5ms);
    if (frame && frame->first == 0x9) {
      ++pings;
      quiet->SendFrame(0xa, frame->second);
    }
  }
  EXPECT_GE(pings, 2) << "a ping at half the time-out of silence";
  EXPECT_FALSE(alice->Saw("gone 2")) << "a connection that answers its pings stays";
  ASSERT_TRUE(PumpUntil(
      playing_, [&] { return alice->Saw("gone 2"); }, 5s));
  std::string printed;
  EXPECT_EQ(server_->Terminate(&printed), 0);
  EXPECT_NE(printed.find("timeouts 1 "), std::string::npos) << printed;
}

}  // namespace
}  // namespace pa::room::testing

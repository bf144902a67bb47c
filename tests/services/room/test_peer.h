/*
 * Room events become short strings in `log`, while RPCs and sync states go only to their own
 * members, so a check of `log` is not disturbed by them. Peers do no work by themselves here: a
 * test drives them with PumpUntil or PumpFor, which pump the listed peers in turn on the calling
 * thread, and then reads what was recorded.
 */
#pragma once
// A room client in the test process that writes down everything it is told, in order: over
// ENet to a server's port, or over a link of the test's choice.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/room.h"
#include "services/room/room_client.h"

namespace pa::room::testing {

// Keeps its own copy of the arguments, since OnNetRpc is only lent a reference to them.
struct Rpc {
  int viewId;
  std::string method;
  int sender;
  RoomValues args;
};

class TestPeer : public RoomCallbacks, public RoomObjectListener {
 public:
  TestPeer(std::uint16_t port, std::string name, std::uint32_t timeoutMs = 1500)
      : TestPeer(MakeEnetClientLink(ClientSettings{"127.0.0.1", port, timeoutMs}),
                 std::move(name)) {}
  TestPeer(std::unique_ptr<ClientLink> link, std::string name)
      : owned_(std::make_unique<LinkRoomClient>(std::move(link))), client(*owned_) {
    client.SetPlayerName(std::move(name));
    client.AddCallbackTarget(this);
    client.SetObjectListener(this);
  }
  // This body runs before any member is destroyed, so `client` can still be told to forget the
  // peer.
  ~TestPeer() override {
    client.RemoveCallbackTarget(this);
    client.SetObjectListener(nullptr);
  }

  void OnConnectedToMaster() override { log.push_back("connected"); }
  void OnJoinedLobby() override { log.push_back("lobby"); }
  void OnLeftLobby() override { log.push_back("left lobby"); }
  void OnJoinedRoom() override { log.push_back("joined " + client.roomName()); }
  void OnJoinRoomFailed(JoinFailure code, const std::string&) override {
    // The enum is logged as its number and the message text is dropped, so tests compare against
    // the code alone.
    log.push_back("join failed " + std::to_string(int(code)));
  }
  void OnLeftRoom() override { log.push_back("left room"); }
  void OnDisconnected(DisconnectCause cause) override {
    log.push_back("disconnected " + std::to_string(int(cause)));
  }
  void OnPlayerEnteredRoom(const RoomPlayer& p) override {
    log.push_back("entered " + std::to_string(p.actorNumber));
  }
  void OnPlayerLeftRoom(const RoomPlayer& p) override {
    log.push_back("gone " + std::to_string(p.actorNumber));
  }
  void OnMasterClientSwitched(const RoomPlayer& p) override {
    log.push_back("master " + std::to_string(p.actorNumber));
  }
  void OnNetInstantiate(const NetObject& o) override {
    objects.push_back(o);
    log.push_back("inst " + std::to_string(o.viewId));
  }
  void OnNetDestroy(int viewId) override { log.push_back("destroy " + std::to_string(viewId)); }
  void OnNetRpc(int viewId, const std::string& method, int sender,
                const RoomValues& args) override {
    rpcs.push_back(Rpc{viewId, method, sender, args});
  }
  // Only the newest state is kept; `syncs` counts them all, which lets a test tell a repeated
  // state from no state.
  void OnNetSync(int viewId, int, const SyncState& state) override {
    ++syncs;
    lastSync = state;
    lastSyncView = viewId;
  }

  // Matches a whole line, so "inst 1" does not match "inst 12". It says nothing of order or
  // repeats; compare `log` itself for those.
  bool Saw(const std::string& line) const {
    for (const auto& l : log)
      if (l == line) return true;
    return false;
  }

 private:
  // Must stay declared above `client`: members are initialised in declaration order, and the
  // reference is bound to what this points to.
  std::unique_ptr<LinkRoomClient> owned_;

 public:
  LinkRoomClient& client;
  std::vector<std::string> log;
  std::vector<NetObject> objects;
  std::vector<Rpc> rpcs;
  int syncs = 0;
  SyncState lastSync;
  int lastSyncView = 0;
};

// Pumps every peer until `done` holds, for at most `limit`; false on time-out.
template <typename Pred>
bool PumpUntil(const std::vector<TestPeer*>& peers, Pred done,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the first pump, so one that already holds returns true at once.
  // The time limit is looked at only between rounds.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    for (auto* p : peers)
      p->client.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Pumps for a while with nothing expected, to let stray messages show themselves.
inline void PumpFor(const std::vector<TestPeer*>& peers, std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    for (auto* p : peers)
      p->client.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace pa::room::testing

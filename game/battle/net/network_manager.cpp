#include "game/battle/net/network_manager.h"

#include <cstdint>

NetworkManager::~NetworkManager() {
  StopListening();
}

void NetworkManager::Awake() {
  if (!pa::services().room) return;
  pa::Room().AddCallbackTarget(this);
  listening_ = true;
}

void NetworkManager::OnDestroy() {
  StopListening();
}

void NetworkManager::StopListening() {
  if (!listening_ || !pa::services().room) return;
  pa::Room().RemoveCallbackTarget(this);
  listening_ = false;
}

void NetworkManager::Connect(const std::string& player) {
  roomCount = 0;
  full = false;
  if (!pa::services().room) {
    pa::Debug::LogError("room: no room service to connect to");
    return;
  }
  auto& client = pa::Room();
  client.SetPlayerName(player);
  client.ConnectUsingSettings(m_Version);
  client.SetSendRate(m_SendRate);
  state = State::Connect;
}

void NetworkManager::JoinOrCreateRoom(const std::string& roomName, int maxPlayer) {
  room = roomName;
  // A retry passes here too, so a caller waiting for RoomJoined simply keeps waiting.
  state = State::LobbyJoined;
  if (!pa::services().room) return;
  pa::RoomOptions options;
  options.maxPlayers = static_cast<std::uint8_t>(maxPlayer);
  options.publishUserId = true;
  if (!pa::Room().JoinOrCreateRoom(roomName, options))
    pa::Debug::LogWarning("room: cannot ask to join " + roomName + " now");
}

pa::Routine NetworkManager::LeaveNetwork() {
  if (pa::services().room)
    pa::Room().Disconnect();
  else
    state = State::Initialize;
  // OnDisconnected ends this wait. Without a service no callback would come, which is why the
  // branch above sets the state itself.
  co_await pa::WaitUntil([this] { return state == State::Initialize; });
}

void NetworkManager::OnConnectedToMaster() {
  pa::Debug::Log("OnConnectedToMaster");
}

void NetworkManager::OnJoinedLobby() {
  pa::Debug::Log("OnJoinedLobby");
  state = State::LobbyJoined;
}

void NetworkManager::OnJoinedRoom() {
  state = State::RoomJoined;
}

void NetworkManager::OnJoinRoomFailed(pa::JoinFailure code, const std::string& message) {
  // Each retry appends to the name that failed (Battle, Battle1, Battle12, ...), so every
  // client of this version walks the same sequence and the overflow players meet again. Only
  // a full room is worth another name: a server with no room to spare, or a name it will not
  // take, refuses every later one as well.
  const std::string next = room + std::to_string(roomCount + 1);
  if (code != pa::JoinFailure::GameFull || next.size() > ROOM_NAME_MAX) {
    pa::Debug::LogWarning("room: no room to join (" + message + "); not trying " + next);
    full = true;
    return;
  }
  ++roomCount;
  JoinOrCreateRoom(next, 4);
}

void NetworkManager::OnJoinRandomFailed(pa::JoinFailure, const std::string&) {
  pa::Debug::Log("OnJoinRandomFailed");
}

void NetworkManager::OnLeftRoom() {
  pa::Debug::Log("OnLeftRoom");
}

void NetworkManager::OnLeftLobby() {
  pa::Debug::Log("OnLeftLobby");
}

void NetworkManager::OnDisconnected(pa::DisconnectCause cause) {
  pa::Debug::Log("OnDisconnected(" + std::to_string(static_cast<int>(cause)) + ")");
  state = State::Initialize;
}

#pragma once

// The game scene's connection to the room service: connect under the player's name, join or
// create the room of the mode (with overflow names when it is full), and disconnect at the
// end. The game manager polls `state`; the room service moves it through the handlers.

#include <cstddef>
#include <string>

#include "platform/engine.h"
#include "platform/room.h"

class NetworkManager : public pa::Component, public pa::RoomCallbacks {
 public:
  enum class State {
    Initialize = 0,   // not connected (also after a disconnect)
    Connect = 1,      // connection requested
    LobbyJoined = 2,  // in the lobby; also while a room join is under way
    RoomJoined = 3,
  };

  // Clients of different versions never meet.
  std::string m_Version = "0.0.1";
  int m_SendRate = 30;  // packages per second
  State state = State::Initialize;
  int roomCount = 0;  // failed joins since the last Connect
  std::string room;   // the name of the last join attempt
  // The server has no room for this player now: it holds no more rooms, refused the name, or
  // the next overflow name would be longer than it takes. Cleared by Connect.
  bool full = false;
  // The longest room name the room server takes (its default), in bytes.
  static constexpr std::size_t ROOM_NAME_MAX = 64;

  ~NetworkManager() override;

  void Connect(const std::string& player);
  void JoinOrCreateRoom(const std::string& roomName, int maxPlayer);
  // Disconnects and ends once the room service has reported the disconnect.
  pa::Routine LeaveNetwork();

  void Awake() override;
  void OnDestroy() override;

  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(pa::JoinFailure code, const std::string& message) override;
  void OnJoinRandomFailed(pa::JoinFailure code, const std::string& message) override;
  void OnLeftRoom() override;
  void OnLeftLobby() override;
  void OnDisconnected(pa::DisconnectCause cause) override;

 private:
  void StopListening();
  bool listening_ = false;
};

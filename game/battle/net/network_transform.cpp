/*
 * The master client gathers frame time in Update and sends x and y to the others, whose handler
 * from Awake places their copy at z 0.
 */
#include "game/battle/net/network_transform.h"

void NetworkTransform::Awake() {
  networkView = GetComponent<pa::NetworkView>();
  if (!networkView) return;
  networkView->RegisterRPC(this, "UpdatePositionRPC",
                           [this](const pa::RoomValues& args, const pa::RpcInfo&) {
                             if (auto pos = pa::RoomArg<pa::NetVector2>(args, 0))
                               UpdatePositionRPC({pos->x, pos->y});
                           });
}

void NetworkTransform::Update() {
  if (!pa::services().room || !pa::Room().inRoom() || !pa::Room().isMasterClient()) return;
  delay += pa::Time::deltaTime();
  // With updateTime 0.5 a send needs more than 1 / 0.5 = 2 gathered seconds. Clients that are not
  // master return earlier and gather nothing.
  if (delay <= 1 / updateTime) return;
  delay = 0;
  if (!networkView) return;
  const pa::Vector3 p = transform()->position();
  networkView->RPC("UpdatePositionRPC", pa::RpcTarget::Others, {pa::NetVector2{p.x, p.y}});
}

void NetworkTransform::UpdatePositionRPC(pa::Vector2 pos) {
  transform()->SetPosition({pos.x, pos.y, 0});
}

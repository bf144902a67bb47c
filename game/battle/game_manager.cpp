#include "game/battle/game_manager.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"
#include "game/battle/objects/object_status.h"
#include "game/battle/objects/player_object.h"
#include "game/battle/view/camera_manager.h"
#include "game/battle/view/screen_log_manager.h"
#include "game/records/player_data.h"
#include "game/records/version_data.h"
#include "game/ui/dialog.h"

namespace {

// The experience rate of the version record in percent; 100 while there is none.
int ExpRate() {
  AppManager* app = AppManager::Instance();
  return app && app->VersionData ? app->VersionData->exp : 100;
}

// exp x rate / 100, truncated toward zero, as the rate is applied to every award. In 64 bits
// and held to what an int stores, so no award and no operator's rate can wrap it around.
int Rated(int exp) {
  const std::int64_t rated = static_cast<std::int64_t>(exp) * ExpRate() / 100;
  return static_cast<int>(std::clamp<std::int64_t>(rated, INT_MIN, INT_MAX));
}

// A record's experience after `gained` more: in 64 bits, and within what the record stores.
std::int64_t ExpAfter(int exp, int gained) {
  return std::clamp<std::int64_t>(std::int64_t{exp} + gained, 0, INT_MAX);
}

// Closer than this to another character, a new one would be drawn on top of it.
constexpr float CROWDED = 0.4f;

bool Crowded(pa::Vector2 at, const PlayerObject* ignored) {
  for (const PlayerObject* p : pa::Object::FindObjectsOfType<PlayerObject>()) {
    if (p == ignored) continue;
    const pa::Vector3 other = p->transform()->position();
    if ((pa::Vector2{other.x, other.y} - at).sqrMagnitude() < CROWDED * CROWDED) return true;
  }
  return false;
}

// The drawn spawn point unless a character stands on it; then the next free one of the
// scene's, and with all of them taken the drawn one moved aside a step at a time, forward
// first: a new character faces left (-x), toward what the scene put within its reach (the
// event boss), so a step that way keeps it there. `ignored` (the character being placed,
// when it is there already) does not count.
pa::Vector2 FreeSpawn(const std::vector<pa::Vector2>& points, std::size_t drawn,
                      const PlayerObject* ignored = nullptr) {
  for (std::size_t i = 0; i < 3; ++i)
    if (const pa::Vector2 at = points[(drawn + i) % 3]; !Crowded(at, ignored)) return at;
  pa::Vector2 at = points[drawn];
  for (int step = 1; step <= 4 && Crowded(at, ignored); ++step)
    at.x = points[drawn].x + (step % 2 ? -1.f : 1.f) * CROWDED * static_cast<float>((step + 1) / 2);
  return at;
}

}  // namespace

std::string GameManager::RoomName(Mode mode) {
  std::string name = mode == Mode::Battle ? "Battle" : mode == Mode::Event ? "Event" : "Zonbi";
  if (AppManager::IsDebug) name += "_DEBUG";
  return name;
}

void GameManager::Awake() {
  // No custom event is raised in this version (eEventType names the one planned); the
  // handler is where one would be read.
  if (pa::services().room) eventHandler_ = pa::Room().AddEventHandler([](const pa::RoomEvent&) {});
}

void GameManager::OnDestroy() {
  if (eventHandler_ && pa::services().room) pa::Room().RemoveEventHandler(eventHandler_);
  eventHandler_ = 0;
}

void GameManager::Start() {
  StartRoutine(StartGame());
}

bool GameManager::InState(::NetworkManager::State state) const {
  return NetworkManager && NetworkManager->state == state;
}

pa::Routine GameManager::WaitForState(::NetworkManager::State state) {
  const float deadline = pa::Time::realtimeSinceStartup() + CONNECT_TIMEOUT;
  while (NetworkManager && !InState(state) && !NetworkManager->full &&
         pa::Time::realtimeSinceStartup() < deadline)
    co_await pa::NextFrame{};
}

pa::Routine GameManager::StartGame() {
  if (GameMode == Mode::Zonbi)
    if (pa::Camera* camera = pa::Camera::main()) {
      CameraManager = camera->GetComponent<::CameraManager>();
      if (!CameraManager) CameraManager = camera->gameObject()->AddComponent<::CameraManager>();
    }
  NetworkManager = GetComponent<::NetworkManager>();
  AppManager* app = AppManager::Instance();
  playerData = app ? app->PlayerData : nullptr;
  if (!NetworkManager || !playerData) {
    pa::Debug::LogError("game: the scene has no room connection or no player record");
    GiveUp(CONNECT_ERROR_TEXT);
    co_return;
  }
  NetworkManager->Connect(playerData->playerName);

  co_await WaitForState(::NetworkManager::State::LobbyJoined);
  if (InState(::NetworkManager::State::LobbyJoined)) {
    NetworkManager->JoinOrCreateRoom(RoomName(GameMode), 4);
    co_await WaitForState(::NetworkManager::State::RoomJoined);
  }
  if (NetworkManager->full) {
    GiveUp(ROOM_FULL_TEXT);
    co_return;
  }
  if (!InState(::NetworkManager::State::RoomJoined)) {
    // Waiting on would leave the player on a covered screen for ever.
    pa::Debug::LogWarning("game: no room after " + std::to_string(CONNECT_TIMEOUT) + " s");
    GiveUp(CONNECT_ERROR_TEXT);
    co_return;
  }

  if (GameMode == Mode::Zonbi)
    SetUpZonbi();
  else if (GameMode == Mode::Event)
    co_await SetUpEvent();

  if (auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(returnButton.get()))
    sender->clickEvent.Add(this, &GameManager::ClickReturnButton);
  if (auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(autoButton.get()))
    sender->clickEvent.Add(this, &GameManager::ClickAuto);
  if (app->LoadManager) app->LoadManager->SetLoading(false);
  if (!waiting) CreatePlayer();
}

void GameManager::SetUpZonbi() {
  // The room owns the rules, so they stay when the master who made them leaves.
  if (pa::Room().isMasterClient())
    pa::NetworkInstantiateRoomObject(GAME_RULE, {0, 0, 0}, pa::Quaternion::identity());
}

void GameManager::CreatePlayer() {
  if (resporn.size() < 3) {
    pa::Debug::LogError("game: the scene has fewer than 3 spawn points");
    return;
  }
  spawnDrawn = static_cast<std::size_t>(pa::Random::Range(0, 3));
  const pa::Vector2 at = FreeSpawn(resporn, spawnDrawn);
  pa::GameObject* object =
      pa::NetworkInstantiate(PLAYER_MOULD, {at.x, at.y, 0}, pa::Quaternion::identity(), 0);
  Player = object ? object->GetComponent<PlayerObject>() : nullptr;
  if (!Player) {
    pa::Debug::LogError("game: the player character could not be created");
    return;
  }
  started_ = true;
  spawnedAt = Player->transform()->position();
  auto status = std::make_shared<ObjectStatus>();
  status->Name = playerData->playerName;
  status->level = playerData->level;
  status->STR = playerData->BattleATK();
  status->VIT = playerData->BattleVit();
  status->HP = playerData->MaxHP();
  status->ItemID = playerData->EquipItem().master->itemID;
  Player->SetUp(status);
  if (CameraManager) CameraManager->Target(object);
}

void GameManager::SetUpPlayer(const pa::RoomPlayer& player) {
  if (PlayerObject* local = Player.get()) local->SetUpOther(player);
}

void GameManager::MakeWayFor(const PlayerObject& arrived) {
  PlayerObject* mine = Player.get();
  if (!mine || !spawnedAt || &arrived == mine || resporn.size() < 3) return;
  pa::Transform* here = mine->transform();
  if (here->position() != *spawnedAt) {
    spawnedAt.reset();  // walked off: any meeting from now on is the players' own
    return;
  }
  const pa::NetworkView* ours = mine->networkView();
  const pa::NetworkView* theirs = arrived.networkView();
  if (!ours || !theirs || ours->ownerActorNr() <= theirs->ownerActorNr()) return;
  const pa::Vector3 other = arrived.transform()->position();
  const pa::Vector2 gap{other.x - spawnedAt->x, other.y - spawnedAt->y};
  if (gap.sqrMagnitude() >= CROWDED * CROWDED) return;
  // Only onto a free spawn point: a step off a taken one could leave the character out of
  // reach of what the scene put within reach of its spawn points (the event boss).
  const pa::Vector2 at = FreeSpawn(resporn, spawnDrawn, mine);
  if (std::find(resporn.begin(), resporn.end(), at) == resporn.end()) return;
  here->SetPosition({at.x, at.y, spawnedAt->z});
  spawnedAt = here->position();
}

void GameManager::ShowMessage(const std::string& text) const {
  PlayerObject* local = Player.get();
  if (!local || !ScreenLogManager) return;
  ScreenLogManager->AddMessageLog(local->transform()->position() + pa::Vector3{0, 1, 0}, text);
}

void GameManager::AddPlayerExp(int exp) {
  if (!playerData || playerData->level >= AppManager::PLAYER_MAX_LEVEL) return;
  const int gained = Rated(exp);
  std::int64_t total = ExpAfter(playerData->exp, gained);
  ShowMessage("Player Exp " + std::to_string(gained));
  while (total > playerData->NextExp()) {
    if (playerData->level >= AppManager::PLAYER_MAX_LEVEL) {
      total = 0;
      break;
    }
    total -= playerData->NextExp();
    ++playerData->level;
    ShowMessage("Player Level Up");
  }
  playerData->exp = static_cast<int>(total);
}

void GameManager::AddWeaponExp(int exp) {
  if (!playerData) return;
  int gained = Rated(exp);
  if (AppManager* app = AppManager::Instance(); app && app->CheckItemExpBuff())
    gained = static_cast<int>(std::min<std::int64_t>(std::int64_t{gained} * 3 / 2, INT_MAX));
  ItemData& item = playerData->EquipItem();
  const int oldLevel = item.Level();
  if (!item.IsLevelMax()) ShowMessage("Item Exp " + std::to_string(gained));
  item.AddExp(gained);
  if (item.Level() > oldLevel) ShowMessage("Item Level Up");
}

PlayerObject* GameManager::GetPlayerByOwnerID(int ownerID) const {
  for (PlayerObject* p : pa::Object::FindObjectsOfType<PlayerObject>())
    if (p->networkView() && p->networkView()->ownerActorNr() == ownerID) return p;
  return nullptr;
}

void GameManager::Update() {
  autoSaveTime += pa::Time::deltaTime();
  if (autoSaveTime > AUTO_SAVE) {
    if (AppManager* app = AppManager::Instance()) {
      app->SavePlayerData();
      if (GameMode == Mode::Zonbi) app->SaveZonbiData();
    }
    autoSaveTime = 0;
  }
  const bool inRoom = pa::services().room && pa::Room().inRoom();
  if (GameMode == Mode::Battle && returnButton)
    returnButton->gameObject()->SetActive(!inRoom || pa::Room().playerCount() == 1);
  // A room lost in the middle of a game would leave the player fighting alone in it.
  if (started_ && !waiting && NetworkManager &&
      NetworkManager->state == ::NetworkManager::State::Initialize)
    GiveUp(CONNECTION_LOST_TEXT);
}

void GameManager::GoDeadScene() {
  if (!waiting) Leave(DEAD_SCENE);
}

void GameManager::ClickReturnButton(Lattice::Input::TouchEventArgs) {
  if (!waiting) Leave(MENU_SCENE);
}

void GameManager::ClickAuto(Lattice::Input::TouchEventArgs) {
  if (PlayerObject* local = Player.get()) local->SetAuto();
}

void GameManager::OnApplicationPause(bool paused) {
  if (paused && !AppManager::IsDebug) Leave(MENU_SCENE);
}

void GameManager::OnApplicationFocus(bool focused) {
  if (focused && !AppManager::IsDebug) Leave(MENU_SCENE);
}

void GameManager::GiveUp(const char* message) {
  if (waiting) return;
  waiting = true;  // no return button, no death scene from here on
  AppManager* app = AppManager::Instance();
  if (app && app->LoadManager) app->LoadManager->SetLoading(false);
  if (Dialog* d = dialog.get()) {
    d->Open(message, [this](bool) { Leave(MENU_SCENE); });
    return;
  }
  Leave(MENU_SCENE);
}

void GameManager::Leave(const char* scene) {
  // Going back to the menu wins over the death scene: that is where the player asked to be.
  if (nextScene_ != MENU_SCENE) nextScene_ = scene;
  if (leaving_) return;
  leaving_ = true;
  waiting = true;
  StartRoutine(LeaveRoutine());
}

pa::Routine GameManager::LeaveRoutine() {
  co_await WriteEventDamage();
  if (NetworkManager) co_await NetworkManager->LeaveNetwork();
  AppManager* app = AppManager::Instance();
  if (!app) co_return;
  app->SceneManager->LoadScene(nextScene_);
  app->SavePlayerData();
  if (GameMode == Mode::Zonbi) app->SaveZonbiData();
}

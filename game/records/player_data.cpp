/*
 * Moves a player's character between memory and the backend and changes its item slots. Request
 * reads the player object and then the items it points to; Create saves the items first and the
 * player last; Save copies the fields back into the objects reached through cloudObject. The slot
 * methods work on itemList alone, so their changes reach the backend with the next Save. An item
 * id of 0 marks a free slot.
 */
#include "game/records/player_data.h"

#include "game/app/app_manager.h"
#include "game/items/item_master.h"
#include "game/items/pandora_master.h"

namespace {

constexpr const char* kFailure = "player data 失敗";

// What one Request gathers before it touches the record: all of it or nothing.
struct PendingRequest {
  pa::CloudObjectPtr player;
  std::array<ItemData, PlayerData::ITEM_SLOTS> items;
  // Counts answers, failed ones included; the request ends when it reaches ITEM_SLOTS.
  int completed = 0;
  bool failed = false;
};

}  // namespace

bool PlayerData::ItemFree() const {
  for (const ItemData& item : itemList)
    if (item.master->itemID == 0) return true;
  return false;
}

void PlayerData::Request(std::function<void(bool)> callback) {
  // Signed out, the query looks for an empty name and finds nothing.
  const pa::CloudUser* user = pa::Cloud().currentUser();
  const std::string userName = user ? user->userName : std::string();
  auto self = shared_from_this();
  pa::Cloud().Find(
      pa::CloudQuery("player").WhereEqualTo("userName", userName),
      [self, callback](const pa::CloudError& error, std::vector<pa::CloudObjectPtr> found) {
        if (error || found.empty()) {
          pa::Debug::Log(error ? std::string(kFailure) + ": " + error.message : kFailure);
          // Set before the callback runs, so the callback can already tell a fault from a missing
          // character.
          self->requestError = static_cast<bool>(error);
          if (callback) callback(false);
          return;
        }
        // Shared by the callbacks of all slots, which may answer in any order; it lives until the
        // last of them lets go of it.
        auto pending = std::make_shared<PendingRequest>();
        pending->player = found.front();
        for (int i = 0; i < ITEM_SLOTS; ++i) {
          pa::CloudObjectPtr item = pending->player->GetObject(ItemKey(i));
          // Runs once for each slot. It holds the item itself, because the values are read from
          // that object after the fetch has answered.
          auto finish = [self, callback, pending, i, item](const pa::CloudError& fetchError) {
            if (fetchError || !item) {
              pa::Debug::Log(std::string(kFailure) + ": item " + std::to_string(i) + ": " +
                             (item ? fetchError.message : "the slot points at no item"));
              pending->failed = true;
            } else {
              pending->items[static_cast<std::size_t>(i)].LoadStored(
                  item->GetInt("item_id"), item->GetInt("exp"), item->GetInt("option0"),
                  item->GetInt("option1"), item->GetInt("option2"));
            }
            // The first six answers return here and the seventh finishes the request, so the
            // callback runs once. Leaving early at a failure instead would let later answers go on
            // counting without an end.
            if (++pending->completed < ITEM_SLOTS) return;
            // Every fetch has answered: one callback, with the record changed only on success.
            if (pending->failed) {
              self->requestError = true;
              if (callback) callback(false);
              return;
            }
            self->cloudObject = pending->player;
            self->playerName = pending->player->GetString("playerName");
            self->level = pending->player->GetInt("level");
            self->exp = pending->player->GetInt("exp");
            self->itemList = pending->items;
            self->requestError = false;
            if (callback) callback(true);
          };
          // A slot with no item or no id has nothing to fetch but must still count as answered;
          // otherwise the count would stop short of seven and the callback would not run.
          if (item && !item->objectId().empty()) {
            pa::Cloud().Fetch(item, finish);
          } else {
            // Already a later frame: this is the query's answer.
            finish(pa::CloudError::Make(pa::CloudError::Code::NotFound, "missing item pointer"));
          }
        }
      });
}

// The work is in a static coroutine that takes the record as a shared pointer. Its frame keeps its
// own copy of the parameters, so the record lives until the routine ends, where a member coroutine
// would hold only a bare this.
pa::Routine PlayerData::Create(std::string name, std::function<void(bool)> callback) {
  return CreateRoutine(shared_from_this(), std::move(name), std::move(callback));
}

pa::Routine PlayerData::CreateRoutine(std::shared_ptr<PlayerData> self, std::string name,
                                      std::function<void(bool)> callback) {
  const pa::CloudUser* user = pa::Cloud().currentUser();
  if (!user) {
    pa::Debug::Log("player data: nobody is signed in, the character cannot be created");
    if (callback) callback(false);
    co_return;
  }
  // Goes on the player and the items alike. Public reading is what lets the ranking list the
  // players of other accounts.
  const pa::CloudAcl acl = pa::CloudAcl::PublicReadOwnerWrite(user->objectId);
  auto player = pa::CloudObject::Create("player");
  player->SetAcl(acl);
  player->Set("userName", user->userName);
  player->Set("playerName", name);
  player->Set("level", 1);
  player->Set("exp", 0);

  for (int i = 0; i < ITEM_SLOTS; ++i) {
    auto item = pa::CloudObject::Create("item");
    item->SetAcl(acl);
    // Slot 0 starts with item 1 and the other six start free.
    item->Set("item_id", i == 0 ? 1 : 0);
    item->Set("exp", 0);
    item->Set("option0", 0);
    item->Set("option1", 0);
    item->Set("option2", 0);
    pa::Answer<pa::CloudError> saved;
    pa::Cloud().Save(item, saved.Callback());
    // The items are saved one after another, each waiting for the answer to the one before. A
    // failure at item 3 ends the routine with items 0 to 2 saved and no player object sent.
    if (const pa::CloudError error = co_await saved) {
      const std::string why = error.message.empty() ? "unknown error" : error.message;
      pa::Debug::Log("player data: item " + std::to_string(i) + " was not saved (" + why +
                     "), the character is not created");
      if (callback) callback(false);
      co_return;
    }
    player->Set(ItemKey(i), item);
  }

  pa::Cloud().Save(player, [self, player, name, callback](const pa::CloudError& error) {
    if (error) {
      pa::Debug::Log("player data: the character was not saved: " + error.message);
      if (callback) callback(false);
      return;
    }
    // Taken over only once the backend has accepted the player, so a failed creation leaves
    // cloudObject as it was.
    self->cloudObject = player;
    self->playerName = name;
    if (callback) callback(true);
  });
}

pa::Routine PlayerData::Save(std::function<void(bool)> callback) {
  return SaveRoutine(shared_from_this(), std::move(callback));
}

pa::Routine PlayerData::SaveRoutine(std::shared_ptr<PlayerData> self,
                                    std::function<void(bool)> callback) {
  if (!self->cloudObject) {
    if (callback) callback(false);
    co_return;
  }
  pa::CloudObject& player = *self->cloudObject;
  player.Set("level", self->level);
  player.Set("exp", self->exp);
  for (int i = 0; i < ITEM_SLOTS; ++i) {
    pa::CloudObjectPtr item = player.GetObject(ItemKey(i));
    // A slot the player object has no item for is passed over, and the others are still written.
    if (!item) continue;
    const ItemData& slot = self->itemList[static_cast<std::size_t>(i)];
    item->Set("item_id", slot.StoredItemID());
    item->Set("exp", slot.exp);
    item->Set("option0", slot.option0);
    item->Set("option1", slot.option1);
    item->Set("option2", slot.option2);
  }
  // The backend saves the changed item objects the player object points to along with it.
  pa::Answer<pa::CloudError> saved;
  pa::Cloud().Save(self->cloudObject, saved.Callback([callback](const pa::CloudError& error) {
    if (error) pa::Debug::Log("player data: save failed: " + error.message);
    if (callback) callback(!error);
  }));
  // Keeps the routine running until the save has answered, so code that waits for the routine goes
  // on only then.
  co_await saved;
}

// Accepts 0 to 6 and logs anything else. Slot 0 passes, so the callers that must spare the
// equipped item test for it themselves.
bool PlayerData::ValidSlot(int select, const char* what) {
  if (select >= 0 && select < ITEM_SLOTS) return true;
  pa::Debug::LogError(std::string("player data: ") + what + " of slot " + std::to_string(select) +
                      ", which does not exist");
  return false;
}

// Returns the lowest free slot, as a pointer into itemList, or null when all are taken.
ItemData* PlayerData::FirstFreeSlot() {
  for (ItemData& item : itemList)
    if (item.master->itemID == 0) return &item;
  return nullptr;
}

void PlayerData::SetPandoraItem(int select) {
  if (select == 0 || !ValidSlot(select, "a Pandora item")) return;
  AppManager* app = AppManager::Instance();
  const ::ItemMaster* catalogue = app ? app->ItemMaster.get() : nullptr;
  // A box always holds a real item: the empty row is not among the draws.
  const ItemMasterData* row = catalogue ? catalogue->GetRandomItem() : nullptr;
  if (!row) {
    pa::Debug::LogError("player data: no catalogue item to draw a Pandora item from");
    return;
  }
  ItemData& slot = itemList[static_cast<std::size_t>(select)];
  // Whatever the slot held is replaced. The new item starts with no experience, and the slot's own
  // option values are handed back in.
  slot.LoadStored(row->itemID, 0, slot.option0, slot.option1, slot.option2);
}

void PlayerData::SetZonbiPandora() {
  AppManager* app = AppManager::Instance();
  const PandoraMaster* table = app ? app->zonbiPandora.get() : nullptr;
  if (!table) {
    pa::Debug::LogError("player data: no Zonbi Pandora table to draw from");
    return;
  }
  // The draw is made before the slots are looked at, so with all of them taken its result is
  // dropped.
  SetDropItem(table->GetItemIDByRandom());
}

void PlayerData::SetDropItem(int itemID) {
  ItemData* slot = FirstFreeSlot();
  // A full list drops the item without a log line; a caller that has to know asks ItemFree first.
  if (!slot) return;
  slot->LoadStored(itemID, 0, slot->option0, slot->option1, slot->option2);
}

void PlayerData::RemoveItem(int select) {
  if (!ValidSlot(select, "removal")) return;
  itemList[static_cast<std::size_t>(select)].Clear();
}

void PlayerData::SetEquip(int select) {
  if (select == 0 || !ValidSlot(select, "equipping")) return;
  ItemData& equipped = itemList[0];
  ItemData& chosen = itemList[static_cast<std::size_t>(select)];
  // Both slots are copied first, because each is overwritten while the other's old values are
  // still needed.
  const ItemData formerEquipped = equipped;
  const ItemData formerChosen = chosen;
  // Row, experience and limit breaks change places; the reserved counts stay with slot 0.
  equipped = formerChosen;
  // With option1 at 2 in slot 0 and 5 in slot 3, equipping slot 3 leaves 2 in slot 0 and 0 in slot
  // 3. option0 travels with its item.
  equipped.option1 = formerEquipped.option1;
  equipped.option2 = formerEquipped.option2;
  chosen = formerEquipped;
  chosen.option1 = 0;
  chosen.option2 = 0;
}

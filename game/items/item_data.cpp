#include "game/items/item_data.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include "game/app/app_manager.h"
#include "game/items/item_master.h"
#include "platform/engine.h"

namespace {

// What a fresh ItemData points at before anything fills it; never part of a catalogue.
const ItemMasterData kBlankRow;

// The 32-bit products wrap as the game's arithmetic always has; the content check keeps the
// catalogue's numbers far from that.
std::int32_t Mul32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

const ItemMasterData* CatalogueRow(int itemID) {
  AppManager* app = AppManager::Instance();
  const ItemMaster* catalogue = app ? app->ItemMaster.get() : nullptr;
  if (!catalogue) {
    pa::Debug::LogError("items: no catalogue to look up item " + std::to_string(itemID));
    return nullptr;
  }
  return catalogue->GetMasterByItemID(itemID);
}

}  // namespace

int ItemStat(int base, int exp, int option0, int maxExp) {
  const std::int32_t level = exp / 100;
  const std::int32_t a = Mul32(level, base);
  const std::int32_t b = Mul32(Mul32(option0, base), maxExp);
  // Each product and the sum rounded to float, as the game's numbers were first tuned with.
  const float fa = static_cast<float>(a) * 0.1f;
  const float fb = static_cast<float>(b) * 0.0005f;
  const float f = fa + fb;
  return base + static_cast<int>(f);
}

ItemData::ItemData() : master(&kBlankRow) {}

std::string ItemData::ItemName() const {
  if (option0 == 0) return master->itemName;
  return master->itemName + "+" + std::to_string(option0);
}

int ItemData::ATK() const {
  return ItemStat(master->str, exp, option0, master->maxExp);
}

int ItemData::DEF() const {
  return ItemStat(master->vit, exp, option0, master->maxExp);
}

void ItemData::AddExp(int add) {
  // In 64 bits, so a large award near the cap cannot wrap around.
  exp =
      static_cast<int>(std::clamp<std::int64_t>(std::int64_t{exp} + add, INT_MIN, master->maxExp));
}

bool ItemData::IsEvolFirst() const {
  return master->evol.size() >= 1 && exp >= master->evol[0].exp;
}

bool ItemData::IsEvolSecond() const {
  return master->evol.size() >= 2 && exp >= master->evol[1].exp;
}

int ItemData::EvolFirstID() const {
  return master->evol.at(0).itemID;
}

int ItemData::EvolSecondID() const {
  return master->evol.at(1).itemID;
}

const ItemMasterData* ItemData::EvolFirstMaster() const {
  return CatalogueRow(EvolFirstID());
}

const ItemMasterData* ItemData::EvolSecondMaster() const {
  return CatalogueRow(EvolSecondID());
}

void ItemData::EvolFirst() {
  if (!IsEvolFirst()) return;
  exp = 0;
  option0 = 0;
  Become(EvolFirstMaster());
}

void ItemData::EvolSecond() {
  if (!IsEvolSecond()) return;
  exp = 0;
  option0 = 0;
  Become(EvolSecondMaster());
}

int ItemData::GenkaiUpPer() const {
  const int per = 60 - 10 * option0;
  return per > 10 ? per : 10;
}

void ItemData::GenkaiUp() {
  const int r = pa::Random::Range(0, 100);
  if (r < GenkaiUpPer()) {
    ++option0;
  } else {
    Clear();
  }
}

void ItemData::Clear() {
  Become(CatalogueRow(0));
  exp = 0;
  option0 = 0;
  option1 = 0;
  option2 = 0;
}

void ItemData::LoadStored(int itemID, int storedExp, int storedOption0, int storedOption1,
                          int storedOption2) {
  missingItemID_ = 0;
  standIn_ = nullptr;
  const ItemMasterData* row = CatalogueRow(itemID);
  if (!row) {
    pa::Debug::LogWarning("items: stored item id " + std::to_string(itemID) +
                          " has no catalogue row; the slot shows as free and keeps its id");
    row = CatalogueRow(0);
    if (!row) row = &kBlankRow;
    missingItemID_ = itemID;
    standIn_ = row;
  }
  master = row;
  exp = storedExp;
  option0 = storedOption0;
  option1 = storedOption1;
  option2 = storedOption2;
}

int ItemData::StoredItemID() const {
  if (missingItemID_ != 0 && master == standIn_) return missingItemID_;
  return master->itemID;
}

void ItemData::Become(const ItemMasterData* row) {
  missingItemID_ = 0;
  standIn_ = nullptr;
  // The checked content has every row the game asks for; should one still be missing, the item
  // stays usable as a blank rather than pointing at nothing.
  master = row ? row : &kBlankRow;
}

/*
 * Supplies the item tests with a running engine, the application singleton and a catalogue of five
 * rows, built anew for each test. Items reach the catalogue through the singleton, so both must be
 * in place before an item is cleared or loaded. The helpers build rows and owned items and
 * foretell random draws.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "game/app/app_manager.h"
#include "game/items/item_data.h"
#include "game/items/item_master.h"
#include "game/items/pandora_master.h"
#include "platform/engine.h"

inline ItemMasterData Row(int id, std::string name, int str = 10, int vit = 5, int maxExp = 1000,
                          std::vector<ItemEvolution> evol = {}) {
  ItemMasterData row;
  row.itemID = id;
  row.itemName = std::move(name);
  row.str = str;
  row.vit = vit;
  row.maxExp = maxExp;
  row.motionID = 1000;
  row.evol = std::move(evol);
  return row;
}

// A running engine with the application singleton and a small catalogue on one object.
class ItemsTest : public ::testing::Test {
 public:
  void SetUp() override {
    AppManager::IsDebug = false;
    holder = pa::GameObject::Create("App");
    app = holder->AddComponent<AppManager>();
    catalogue = holder->AddComponent<ItemMaster>();
    // Each row's id equals its index, and the tests rely on it. Row 0 is the empty item.
    catalogue->itemMasterList = {
        Row(0, "", 0, 0, 0),
        Row(1, "Blade", 10, 4, 1000, {{500, 2}, {800, 3}}),
        Row(2, "Great Blade", 20, 8, 2000, {{1500, 4}}),
        Row(3, "Flame Blade", 25, 6, 2000),
        Row(4, "Holy Blade", 40, 12, 3000),
    };
    app->ItemMaster = catalogue;
  }
  // The flag is static and outlives the test, so it is put back for the next one.
  void TearDown() override { AppManager::IsDebug = false; }

  // The pointer leads into the catalogue's vector and is no longer valid once that list is
  // replaced or grows.
  const ItemMasterData* Master(int id) const { return catalogue->GetMasterByItemID(id); }
  ItemData Owned(int id, int exp = 0, int option0 = 0) const {
    ItemData item;
    item.master = Master(id);
    item.exp = exp;
    item.option0 = option0;
    return item;
  }

  pa::Runtime runtime;
  pa::GameObject* holder = nullptr;
  AppManager* app = nullptr;
  ItemMaster* catalogue = nullptr;
};

// The next integer draw of the engine's generator from `seed`, for tests that check what an
// operation does with exactly that draw.
inline int DrawAfterSeed(int seed, int minInclusive, int maxExclusive) {
  // This leaves the generator one draw further on, so a caller must set the seed again before
  // running the operation.
  pa::Random::InitState(seed);
  return pa::Random::Range(minInclusive, maxExclusive);
}

/*
 * Base for the record tests: a test starts a request with a callback from Catch, and Await steps
 * frames, each of which also pumps the backend, until the answer is in.
 */
#pragma once

// A running engine with the application singleton, a small catalogue and a fake backend
// with one signed-in user.

#include <gtest/gtest.h>

#include <optional>

#include "engine/runtime.h"
#include "game/app/app_manager.h"
#include "game/items/item_data.h"
#include "game/items/item_master.h"
#include "game/items/pandora_master.h"
#include "platform/cloud.h"
#include "platform/engine.h"
#include "support/fake_cloud.h"

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pa::InstallServices({.cloud = &cloud});
    runtime.AddPump([this] { cloud.Pump(); });
    holder = pa::GameObject::Create("App");
    app = holder->AddComponent<AppManager>();
    catalogue = holder->AddComponent<ItemMaster>();
    // Item 0 is the row of a free slot. Item 800 has to stay last, because the random draw leaves
    // out the last row.
    for (int id : {0, 1, 2, 3, 800}) {
      ItemMasterData row;
      row.itemID = id;
      row.itemName = "Item " + std::to_string(id);
      row.str = 10 * id;
      row.vit = 2 * id;
      row.maxExp = 1000;
      catalogue->itemMasterList.push_back(row);
    }
    app->ItemMaster = catalogue;
    zonbi = holder->AddComponent<PandoraMaster>();
    zonbi->pandoraList = {{800, 1}};
    app->zonbiPandora = zonbi;
    cloud.SetUser("2026121842");
  }
  void TearDown() override {
    // Objects are cleared while the services are still installed.
    runtime.Clear();
    pa::InstallServices({});
  }

  // Steps frames until the callback gave its answer (or a frame limit is hit).
  std::optional<bool> Await(std::optional<bool>& answer, int frames = 50) {
    for (int i = 0; i < frames && !answer; ++i)
      runtime.Step();
    // Still empty after the frame limit, so a comparison with true or false fails.
    return answer;
  }
  // Both variables are held by reference and must outlive the request.
  auto Catch(std::optional<bool>& answer, int& calls) {
    return [&answer, &calls](bool ok) {
      answer = ok;
      ++calls;
    };
  }
  ItemData Owned(int id, int exp = 0, int option0 = 0, int option1 = 0, int option2 = 0) {
    ItemData item;
    item.LoadStored(id, exp, option0, option1, option2);
    return item;
  }

  // Declared before the runtime and so destroyed after it, as the runtime's pump refers to it.
  FakeCloud cloud;
  pa::Runtime runtime;
  pa::GameObject* holder = nullptr;
  AppManager* app = nullptr;
  ItemMaster* catalogue = nullptr;
  PandoraMaster* zonbi = nullptr;
};

/*
 * Checks how item tables are parsed, validated and put to use. The parsing tests mostly start from
 * the embedded JSON, change a copy in memory and pass both texts to ParseItemTables, which reports
 * errors, warnings and the parsed tables. CheckContentTest writes the embedded JSON to a temporary
 * folder and runs CheckContent on it, reading the return code and two string streams. The last
 * test adds the tables to an App object and looks an item up through them. Edits to the shipped
 * data can change the row numbers in the expected messages.
 */
#include "content/data/item_tables.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/data/embedded_tables.h"
#include "engine/runtime.h"
#include "game/app/app_manager.h"
#include "game/items/item_data.h"
#include "game/items/item_master.h"
#include "game/items/pandora_master.h"

namespace {

using nlohmann::json;
namespace content = pa::content;

json Items() {
  return json::parse(content::EmbeddedItemsJson());
}
json Pandora() {
  return json::parse(content::EmbeddedPandoraJson());
}

// The index of the catalogue row with this id in the shipped items.json.
size_t IndexOf(const json& items, int id) {
  for (size_t i = 0; i < items["items"].size(); ++i) {
    if (items["items"][i]["itemID"] == id) return i;
  }
  // A fatal assertion cannot be used in a function that returns a value, so the test is marked as
  // failed and goes on with row 0.
  ADD_FAILURE() << "no row " << id;
  return 0;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines)
    s += l + "\n";
  return s;
}

TEST(ItemTables, ShippedTablesPassWithoutWarnings) {
  auto report = content::LoadBuiltInItemTables();
  EXPECT_TRUE(report.ok()) << Joined(report.errors);
  EXPECT_TRUE(report.warnings.empty()) << Joined(report.warnings);
  EXPECT_EQ(report.tables.items.size(), Items()["items"].size());
  EXPECT_FALSE(report.tables.zonbiPandora.empty());
  EXPECT_FALSE(report.tables.pandoraMaster.empty());
}

// Each broken table is refused with one error naming the file, the row and the field.
TEST(ItemTables, BrokenTablesAreRefusedNamingFileRowAndField) {
  struct Case {
    const char* name;
    std::function<void(json& items, json& pandora)> breakIt;
    std::string expected;  // a part of the error
  };
  // The row in a message is the index in the list, not the id. Several cases expect both to be
  // equal, such as row 2 (itemID 2), which holds only while the first rows of items.json are in id
  // order. The motion case works its row out with IndexOf, so item 10 need not stand at index 10.
  const std::vector<Case> cases = {
      {"no empty item", [](json& i, json&) { i["items"].erase(IndexOf(i, 0)); },
       "items.json: items, field \"itemID\": no row 0"},
      {"no starting item",
       [](json& i, json& p) {
         i["items"].erase(IndexOf(i, 1));
         // Keep the tables' other references to 1 from adding errors of their own.
         for (auto& row : i["items"]) {
           // Item 2 is still in the catalogue, so a reference moved there resolves and the missing
           // row 1 stays the only error.
           for (auto& e : row["evol"]) {
             if (e["itemID"] == 1) e["itemID"] = 2;
           }
         }
         for (auto* t : {&p["pandoraMaster"], &p["zonbiPandora"]}) {
           for (auto& row : *t) {
             if (row["ItemID"] == 1) row["ItemID"] = 2;
           }
         }
       },
       "items.json: items, field \"itemID\": no row 1"},
      {"no debug item", [](json& i, json&) { i["items"].erase(IndexOf(i, 800)); },
       "items.json: items, field \"itemID\": no row 800"},
      {"evolution target without a row",
       [](json& i, json&) { i["items"][IndexOf(i, 2)]["evol"][0]["itemID"] = 4242; },
       "items.json: items row 2 (itemID 2), field \"evol[0].itemID\": no catalogue row 4242"},
      {"second evolution target without a row",
       [](json& i, json&) { i["items"][IndexOf(i, 1)]["evol"][1]["itemID"] = 999; },
       "items row 1 (itemID 1), field \"evol[1].itemID\": no catalogue row 999"},
      {"Pandora id without a row", [](json&, json& p) { p["zonbiPandora"][3]["ItemID"] = 555; },
       "pandora.json: zonbiPandora row 3 (ItemID 555), field \"ItemID\": no catalogue row 555"},
      {"negative weight", [](json&, json& p) { p["pandoraMaster"][0]["drop"] = -5; },
       "pandora.json: pandoraMaster row 0 (ItemID 1), field \"drop\": negative weight -5"},
      {"event drop without a row", [](json& i, json&) { i["eventDrops"][0]["dropItem"] = 61000; },
       "items.json: eventDrops row 0 (enemyID 1), field \"dropItem\": no catalogue row 61000"},
      {"motion below 1000", [](json& i, json&) { i["items"][IndexOf(i, 10)]["motionID"] = 3; },
       "items.json: items row " + std::to_string(IndexOf(Items(), 10)) +
           " (itemID 10), field \"motionID\": 3 is below 1000"},
      {"text where a number belongs", [](json& i, json&) { i["items"][3]["str"] = "strong"; },
       "field \"str\": must be a whole number"},
      {"misspelt field", [](json& i, json&) { i["items"][4]["maxEXP"] = 10; },
       "items row 4 (itemID 4), field \"maxEXP\": unknown field"},
      {"missing field", [](json& i, json&) { i["items"][5].erase("maxExp"); },
       "items row 5 (itemID 5), field \"maxExp\": missing"},
      {"number too large", [](json& i, json&) { i["items"][5]["str"] = 5000000000LL; },
       "field \"str\": does not fit in 32 bits"},
      {"attack overflow", [](json& i, json&) { i["items"][5]["str"] = 300000; },
       "items row 5 (itemID 5), field \"str\": too large for its maxExp"},
      {"weights past 32 bits",
       [](json&, json& p) {
         // Each weight fits in 32 bits alone, but these two together make 4,000,000,000, above the
         // signed limit of 2,147,483,647.
         p["pandoraMaster"][0]["drop"] = 2000000000;
         p["pandoraMaster"][1]["drop"] = 2000000000;
       },
       "pandora.json: pandoraMaster, field \"drop\": weights add up past 32 bits"},
      {"missing table", [](json&, json& p) { p.erase("zonbiPandora"); },
       "pandora.json: field \"zonbiPandora\": must be a list of rows"},
      {"unknown format", [](json& i, json&) { i["format"] = 2; },
       "items.json: field \"format\": must be 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed anew for each case, so the damage of one never reaches the next.
    json items = Items();
    json pandora = Pandora();
    c.breakIt(items, pandora);
    auto report = content::ParseItemTables(items.dump(), pandora.dump());
    EXPECT_FALSE(report.ok());
    // Exactly one error is required, so a breakage must not set off follow-up errors; the fatal
    // check also keeps errors[0] valid below.
    ASSERT_EQ(report.errors.size(), 1u) << Joined(report.errors);
    EXPECT_NE(report.errors[0].find(c.expected), std::string::npos) << report.errors[0];
    EXPECT_TRUE(report.tables.items.empty()) << "a refused table hands out no rows";
  }
}

TEST(ItemTables, TextThatIsNotJsonIsRefused) {
  // The first text breaks off inside its list; the second is valid JSON but an array. Both files
  // are reported in one run, items.json first.
  auto report = content::ParseItemTables("{\"format\": 1, \"items\": [", "[]");
  ASSERT_EQ(report.errors.size(), 2u) << Joined(report.errors);
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves open what
  // follows it.
  EXPECT_EQ(report.errors[0].rfind("items.json: not valid JSON", 0), 0u) << report.errors[0];
  EXPECT_EQ(report.errors[1], "pandora.json: must be a JSON object");
}

TEST(ItemTables, EmptyTablesAreRefused) {
  auto report = content::ParseItemTables(
      R"({"format": 1, "items": []})", R"({"format": 1, "pandoraMaster": [], "zonbiPandora": []})");
  EXPECT_FALSE(report.ok());
  // Exactly three errors means that the two empty box lists add none of their own.
  EXPECT_EQ(report.errors.size(), 3u) << "rows 0, 1 and 800 are missing:\n"
                                      << Joined(report.errors);
}

TEST(ItemTables, DuplicateIdWarnsAndTheFirstRowWins) {
  json items = Items();
  json copy = items["items"][2];
  copy["itemName"] = "Impostor";
  // The copy of row 2 lands at index 5 and keeps its id, so the warning names row 5 as the
  // duplicate and row 2 as the first.
  items["items"].insert(items["items"].begin() + 5, copy);
  auto report = content::ParseItemTables(items.dump(), Pandora().dump());
  ASSERT_TRUE(report.ok()) << Joined(report.errors);
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_NE(report.warnings[0].find("items row 5 (itemID 2), field \"itemID\": duplicate of row 2"),
            std::string::npos)
      << report.warnings[0];
}

class CheckContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/content-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // check reads it.
    std::ofstream(dir_ / "items.json") << content::EmbeddedItemsJson();
    std::ofstream(dir_ / "pandora.json") << content::EmbeddedPandoraJson();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Clears both streams first, so a test can call it repeatedly and see just the latest run's
  // output.
  int Check(const std::filesystem::path* dir) {
    out_.str("");
    err_.str("");
    return content::CheckContent(dir, out_, err_);
  }

  std::filesystem::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(CheckContentTest, PassingTablesPrintOneSummaryLine) {
  // The casts give both elements one type, which the braced list needs. The null pointer stands
  // for no folder.
  for (const std::filesystem::path* dir : {static_cast<const std::filesystem::path*>(nullptr),
                                           static_cast<const std::filesystem::path*>(&dir_)}) {
    EXPECT_EQ(Check(dir), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    const std::string out = out_.str();
    // The first newline must be the last character, so there is just one line. Empty output would
    // pass here too, since size() - 1 wraps round to npos; the two searches below rule that out.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_NE(out.find("items"), std::string::npos);
    EXPECT_NE(out.find("all checks passed"), std::string::npos);
  }
}

TEST_F(CheckContentTest, BrokenFolderFailsWithItsErrors) {
  json pandora = Pandora();
  pandora["zonbiPandora"][0]["drop"] = -1;
  std::ofstream(dir_ / "pandora.json") << pandora.dump();
  EXPECT_NE(Check(&dir_), 0);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find((dir_ / "pandora.json").string() + ": zonbiPandora row 0"),
            std::string::npos)
      << err_.str();

  std::filesystem::remove(dir_ / "items.json");
  EXPECT_NE(Check(&dir_), 0);
  EXPECT_NE(err_.str().find("items.json: cannot be read"), std::string::npos) << err_.str();
}

TEST(ItemTablesSetup, ComponentsGetTheRowsAndTheManagerPointsAtThem) {
  pa::Runtime runtime;
  auto* holder = pa::GameObject::Create("App");
  auto* app = holder->AddComponent<AppManager>();
  ASSERT_TRUE(content::AddItemTables(*holder, *app));
  const auto report = content::LoadBuiltInItemTables();
  ASSERT_NE(app->ItemMaster.get(), nullptr);
  EXPECT_EQ(app->ItemMaster->itemMasterList.size(), report.tables.items.size());
  ASSERT_NE(app->zonbiPandora.get(), nullptr);
  ASSERT_NE(app->pandoraMaster.get(), nullptr);
  // Both components hold a pandoraList; this catches the two fields pointing at one and the same
  // component.
  EXPECT_NE(app->zonbiPandora.get(), app->pandoraMaster.get());
  EXPECT_EQ(app->zonbiPandora->pandoraList.size(), report.tables.zonbiPandora.size());
  EXPECT_EQ(app->pandoraMaster->pandoraList.size(), report.tables.pandoraMaster.size());

  // The lookups of owned items now reach the shipped catalogue.
  ItemData item;
  item.LoadStored(1, 0, 0, 0, 0);
  EXPECT_EQ(item.master->itemID, 1);
  EXPECT_FALSE(item.master->itemName.empty());
}

}  // namespace

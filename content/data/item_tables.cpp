/*
 * Turns the JSON of the item catalogue and of the Pandora tables into one ItemTables, noting each
 * fault it finds as a message rather than stopping at the first. Text from the program or from a
 * folder takes the same path: the document is parsed, each row is read and checked by a RowReader,
 * and rules that span rows are checked once the lists are full. The catalogue has to be read
 * first, because event drops and Pandora rows are checked against its ids. Errors and warnings
 * gather in a single ItemTablesReport; an error empties the tables, while a warning leaves them
 * usable.
 */
#include "content/data/item_tables.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/data/embedded_tables.h"

namespace pa::content {
namespace {

using nlohmann::json;

// Must equal the "format" field of both documents; on any other value ParseDocument refuses the
// whole document before a row is read.
constexpr int kFormat = 1;
// CheckCatalogue demands a row for this id and for the next two.
constexpr int kEmptyItem = 0;
constexpr int kStartingItem = 1;
constexpr int kDebugItem = 800;
constexpr int kLowestMotion = 1000;  // only motions from 1000 up end by themselves
// Multiplies attack and defence in ReadItems' overflow check; raising it lowers the largest str
// and vit a row may have.
constexpr int kMaxLimitBreak = 9;

// Spelling and case must match exactly. "none" is a kind like the others, so a row without a
// weapon still has to name it.
const std::set<std::string, std::less<>> kKinds = {"none", "sword", "axe", "spear",
                                                   "bow",  "staff", "twin"};

// Collects messages about one file, each naming the row and the field.
class Report {
 public:
  // Holds a reference, so `out` must outlive the Report. ParseItemTables makes one Report per
  // document, both writing to the same `out`.
  Report(std::string file, ItemTablesReport& out) : file_(std::move(file)), out_(out) {}

  // `where` is put straight before `what`, so it brings its own separator, as Row's result does;
  // it is empty for a fault of the whole file.
  void Error(const std::string& where, const std::string& what) {
    out_.errors.push_back(file_ + ": " + where + what);
  }
  void Warning(const std::string& where, const std::string& what) {
    out_.warnings.push_back(file_ + ": " + where + what);
  }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  ItemTablesReport& out_;
};

// Counts rows from 0, as the lists do: Row("items", 3, 12) gives "items row 3 (itemID 12), ".
std::string Row(std::string_view list, size_t index, std::optional<int> id = {},
                std::string_view idName = "itemID") {
  std::string s = std::string(list) + " row " + std::to_string(index);
  if (id) s += " (" + std::string(idName) + " " + std::to_string(*id) + ")";
  return s + ", ";
}

std::string Field(std::string_view name) {
  return "field \"" + std::string(name) + "\": ";
}

// Takes 64 bits, so a caller has to widen before it multiplies; a product already wrapped to 32
// bits would pass.
bool FitsInt32(std::int64_t v) {
  return v >= INT32_MIN && v <= INT32_MAX;
}

// Reads the fields of one row object, refusing unknown fields, wrong types and missing ones.
class RowReader {
 public:
  // Keeps a reference to `row`, which must be an object and outlive the reader. Unknown fields are
  // looked for here, before any value is read, so a misspelt optional field is reported instead of
  // quietly taking its fallback.
  RowReader(const json& row, Report& report, std::string where,
            std::initializer_list<const char*> known)
      : row_(row), report_(report), where_(std::move(where)) {
    for (const auto& item : row_.items()) {
      // A named key, not a structured binding: lambdas capture bindings only from clang 16.
      const std::string& key = item.key();
      if (std::find_if(known.begin(), known.end(), [&](const char* k) { return key == k; }) ==
          known.end()) {
        Fail(key, "unknown field");
      }
    }
  }

  // A failed read returns 0 and marks the row, so the caller can go on and find the row's other
  // faults. The fallback stands in only for an absent field; a wrong type or a value out of range
  // fails even when there is one.
  int Int(const char* name, std::optional<int> fallback = {}) {
    auto it = row_.find(name);
    if (it == row_.end()) return Missing(name, fallback, 0);
    // A number written with a fraction, such as 5.0, parses as floating point and is refused too.
    if (!it->is_number_integer()) return Fail(name, "must be a whole number"), 0;
    // Positive numbers parse as unsigned; anything that cannot be an int is refused.
    const bool fits = it->is_number_unsigned() ? it->get<std::uint64_t>() <= INT32_MAX
                                               : FitsInt32(it->get<std::int64_t>());
    if (!fits) return Fail(name, "does not fit in 32 bits"), 0;
    return static_cast<int>(it->get<std::int64_t>());
  }
  float Float(const char* name, std::optional<float> fallback = {}) {
    auto it = row_.find(name);
    if (it == row_.end()) return Missing(name, fallback, 0.0f);
    if (!it->is_number()) return Fail(name, "must be a number"), 0.0f;
    return it->get<float>();
  }
  std::string String(const char* name, std::optional<std::string> fallback = {}) {
    auto it = row_.find(name);
    if (it == row_.end()) return Missing(name, fallback, std::string());
    if (!it->is_string()) return Fail(name, "must be a string"), std::string();
    return it->get<std::string>();
  }
  // Null means either absent, which is allowed, or not a list, which marks the row as failed. The
  // pointer leads into the document and lives no longer than it.
  const json* Array(const char* name) {
    auto it = row_.find(name);
    if (it == row_.end()) return nullptr;
    if (!it->is_array()) return Fail(name, "must be a list"), nullptr;
    return &*it;
  }

  bool failed() const { return failed_; }
  const std::string& where() const { return where_; }
  // Callers use this too, for values that read well but break a rule. The mark is never cleared.
  void Fail(std::string_view field, const std::string& what) {
    report_.Error(where_, Field(field) + what);
    failed_ = true;
  }

 private:
  // T is deduced from both `fallback` and `zero`, so the two must agree exactly: 0.0f for a float,
  // std::string() for a string.
  template <class T>
  T Missing(const char* name, const std::optional<T>& fallback, T zero) {
    if (fallback) return *fallback;
    Fail(name, "missing");
    return zero;
  }

  const json& row_;
  Report& report_;
  std::string where_;
  bool failed_ = false;
};

// The row's id for its messages, when it has a usable one.
std::optional<int> PeekId(const json& row, const char* name) {
  // Reports nothing itself: RowReader::Int meets the same field later and names the fault. It runs
  // before the reader exists because the reader's constructor may already need the id for a
  // message.
  auto it = row.find(name);
  if (it == row.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() ? it->get<std::uint64_t>() > INT32_MAX
                               : !FitsInt32(it->get<std::int64_t>())) {
    return std::nullopt;
  }
  return it->get<int>();
}

// Nothing means the fault is already reported and the document must be skipped.
std::optional<json> ParseDocument(std::string_view text, Report& report) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    report.Error("", std::string("not valid JSON (") + e.what() + ")");
    return std::nullopt;
  }
  if (!doc.is_object()) {
    report.Error("", "must be a JSON object");
    return std::nullopt;
  }
  auto format = doc.find("format");
  // The test for a missing field has to come first, since the other two look at the value found.
  if (format == doc.end() || !format->is_number_integer() || *format != kFormat) {
    report.Error("", Field("format") + "must be " + std::to_string(kFormat));
    return std::nullopt;
  }
  return doc;
}

// Unlike RowReader::Array, treats an absent list as an error. The result points into `doc`, which
// must stay alive while the rows are read.
const json* List(const json& doc, const char* name, Report& report) {
  auto it = doc.find(name);
  if (it == doc.end() || !it->is_array()) {
    report.Error("", Field(name) + "must be a list of rows");
    return nullptr;
  }
  return &*it;
}

// A row that is an object is stored even when it has faults, so ids that refer to it do not bring
// further "no catalogue row" messages. The error it left still refuses the tables in the end.
void ReadItems(const json& list, Report& report, ItemTables& out) {
  for (size_t i = 0; i < list.size(); ++i) {
    const json& value = list[i];
    if (!value.is_object()) {
      report.Error(Row("items", i), "must be an object");
      continue;
    }
    std::optional<int> id = PeekId(value, "itemID");
    RowReader r(value, report, Row("items", i, id),
                {"itemID", "itemName", "kind", "str", "vit", "iconPath", "motionID", "maxExp",
                 "weaponPath", "weaponPathLeft", "speed", "equipNo", "evol"});
    ItemMasterData row;
    row.itemID = r.Int("itemID");
    row.itemName = r.String("itemName");
    std::string kind = r.String("kind");
    row.str = r.Int("str");
    row.vit = r.Int("vit");
    row.iconPath = r.String("iconPath");
    row.motionID = r.Int("motionID");
    row.maxExp = r.Int("maxExp");
    // From here on the fields may be absent.
    row.weaponPath = r.String("weaponPath", "");
    row.weaponPathLeft = r.String("weaponPathLeft", "");
    row.speed = r.Float("speed", 0.0f);
    row.equipNo = r.Int("equipNo", 0);
    if (const json* evol = r.Array("evol")) {
      for (size_t e = 0; e < evol->size(); ++e) {
        const json& target = (*evol)[e];
        std::string field = "evol[" + std::to_string(e) + "]";
        if (!target.is_object()) {
          r.Fail(field, "must be an object with \"exp\" and \"itemID\"");
          continue;
        }
        // A fault in here is reported but marks only `t`, not `r`, so the checks of the outer row
        // below still run.
        RowReader t(target, report, r.where() + field + ".", {"exp", "itemID"});
        row.evol.push_back({t.Int("exp"), t.Int("itemID")});
      }
      if (evol->size() > 2) {
        report.Warning(r.where(), Field("evol") + "entries after the second are never offered");
      }
    }

    // This check and the two on motionID run only while the row has no failure, because a field
    // that could not be read holds "" or 0 and would bring a second, misleading message. So a row
    // shows at most one of the three.
    if (!kKinds.contains(kind) && !r.failed()) r.Fail("kind", "unknown kind \"" + kind + "\"");
    if (row.motionID < kLowestMotion && !r.failed()) {
      r.Fail("motionID", std::to_string(row.motionID) + " is below 1000; lower attack states " +
                             "never end by themselves");
    } else if (!IsAttackMotion(row.motionID) && !r.failed()) {
      r.Fail("motionID", std::to_string(row.motionID) +
                             " has no attack motion (1000 + hit-area type 0, 2 to 8 or 100)");
    }
    // Needs no look at failed(): a field that could not be read holds 0, which passes. Only the
    // first pair is spelled out; it sets the type for the braces after it.
    for (auto [name, v] : {std::pair{"str", row.str},
                           {"vit", row.vit},
                           {"maxExp", row.maxExp},
                           {"equipNo", row.equipNo}}) {
      if (v < 0) r.Fail(name, "must be 0 or more");
    }
    // The attack and defence arithmetic is 32-bit: keep a fully limit-broken, levelled item in it.
    for (auto [name, base] : {std::pair{"str", row.str}, {"vit", row.vit}}) {
      // Experience counts a level per 100. With str 50 and maxExp 2000 the products are 9 * 50 *
      // 2000 = 900000 and 20 * 50 = 1000, which fit; str 30000 with maxExp 10000 gives 2700000000,
      // past 2147483647, and is refused.
      std::int64_t level = row.maxExp / 100;
      if (!FitsInt32(std::int64_t{kMaxLimitBreak} * base * row.maxExp) ||
          !FitsInt32(level * base)) {
        r.Fail(name, "too large for its maxExp: attack and defence would overflow");
      }
    }
    // Both lists grow together, so kinds[i] belongs to items[i].
    out.items.push_back(std::move(row));
    out.kinds.push_back(kind);
  }
}

void CheckCatalogue(const ItemTables& t, Report& report) {
  std::map<int, size_t> first;
  for (size_t i = 0; i < t.items.size(); ++i) {
    // emplace leaves an existing entry alone, so the map keeps the first row of each id: for ids
    // 0, 1, 1 the row at index 2 is reported as a duplicate of row 1.
    auto [it, fresh] = first.emplace(t.items[i].itemID, i);
    if (!fresh) {
      report.Warning(Row("items", i, t.items[i].itemID), Field("itemID") + "duplicate of row " +
                                                             std::to_string(it->second) +
                                                             "; the first row wins");
    }
  }
  auto has = [&](int id) { return first.contains(id); };
  if (!has(kEmptyItem)) report.Error("items, ", Field("itemID") + "no row 0 (the empty item)");
  if (!has(kStartingItem)) {
    report.Error("items, ", Field("itemID") + "no row 1 (every new character's weapon)");
  }
  if (!has(kDebugItem)) {
    report.Error("items, ", Field("itemID") + "no row 800 (the debug builds' Pandora item)");
  } else if (!t.items.empty() && t.items.back().itemID != kDebugItem) {
    report.Warning("items, ", Field("itemID") +
                                  "row 800 is not the last row, so the item menu's Pandora box "
                                  "can hand it out");
  }
  for (size_t i = 0; i < t.items.size(); ++i) {
    const auto& row = t.items[i];
    // Stops after two entries, as ReadItems has already warned that later ones are never offered.
    for (size_t e = 0; e < row.evol.size() && e < 2; ++e) {
      if (!has(row.evol[e].itemID)) {
        report.Error(Row("items", i, row.itemID), Field("evol[" + std::to_string(e) + "].itemID") +
                                                      "no catalogue row " +
                                                      std::to_string(row.evol[e].itemID));
      }
    }
  }
}

void ReadEventDrops(const json& list, Report& report, ItemTables& out) {
  std::set<int> bosses;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_object()) {
      report.Error(Row("eventDrops", i), "must be an object");
      continue;
    }
    RowReader r(list[i], report, Row("eventDrops", i), {"enemyID", "dropItem", "dropPer"});
    EventDrop d{r.Int("enemyID"), r.Int("dropItem"), r.Int("dropPer")};
    // Has to come before the boss is noted: an unreadable enemyID is 0 here and would make a real
    // row for 0 look like a second one.
    if (r.failed()) continue;
    if (d.dropPer < 0 || d.dropPer > 100) r.Fail("dropPer", "must be 0 to 100");
    // A second row could never take effect, since FindEventDrop returns the first match.
    if (!bosses.insert(d.enemyID).second) r.Fail("enemyID", "a second row for this boss");
    out.eventDrops.push_back(d);
  }
}

// Needs the catalogue already read; with no items in it, every drop is reported.
void CheckEventDrops(const ItemTables& t, Report& report) {
  for (size_t i = 0; i < t.eventDrops.size(); ++i) {
    const auto& d = t.eventDrops[i];
    bool found = std::any_of(t.items.begin(), t.items.end(),
                             [&](const ItemMasterData& row) { return row.itemID == d.dropItem; });
    if (!found) {
      report.Error(Row("eventDrops", i, d.enemyID, "enemyID"),
                   Field("dropItem") + "no catalogue row " + std::to_string(d.dropItem));
    }
  }
}

// `catalogue` is null when items.json was refused whole; ids are then not checked.
void ReadPandora(const json& doc, const char* name, Report& report, const ItemTables* catalogue,
                 std::vector<PandoraData>& out) {
  const json* list = List(doc, name, report);
  if (!list) return;
  // 64 bits wide, so that a total past the 32-bit limit can be seen below rather than wrap.
  std::int64_t sum = 0;
  for (size_t i = 0; i < list->size(); ++i) {
    if (!(*list)[i].is_object()) {
      report.Error(Row(name, i), "must be an object");
      continue;
    }
    std::optional<int> id = PeekId((*list)[i], "ItemID");
    RowReader r((*list)[i], report, Row(name, i, id, "ItemID"), {"ItemID", "drop"});
    PandoraData row{r.Int("ItemID"), r.Int("drop")};
    // An unreadable row is left out of the sum and of the id check.
    if (r.failed()) continue;
    if (row.drop < 0) r.Fail("drop", "negative weight " + std::to_string(row.drop));
    if (catalogue &&
        std::none_of(catalogue->items.begin(), catalogue->items.end(),
                     [&](const ItemMasterData& m) { return m.itemID == row.ItemID; })) {
      r.Fail("ItemID", "no catalogue row " + std::to_string(row.ItemID));
    }
    // A negative weight is already an error; counting it as 0 keeps it from hiding the others: 5,
    // -3 and 5 add up to 10.
    sum += std::max(row.drop, 0);
    out.push_back(row);
  }
  if (sum > INT32_MAX)
    report.Error(std::string(name) + ", ", Field("drop") + "weights add up past 32 bits");
  // An empty list ends here as well: it draws a warning, not a refusal.
  if (sum == 0) {
    report.Warning(std::string(name) + ", ",
                   Field("drop") + "weights add up to 0; the table always gives item 1");
  }
}

}  // namespace

// Null when the boss has no row. The pointer leads into eventDrops, so it is lost when that list
// changes or the tables go away.
const EventDrop* ItemTables::FindEventDrop(int enemyID) const {
  for (const auto& d : eventDrops) {
    if (d.enemyID == enemyID) return &d;
  }
  return nullptr;
}

std::string ItemTablesReport::Summary() const {
  if (!ok()) {
    return "content: " + std::to_string(errors.size()) + " error(s), " +
           std::to_string(warnings.size()) + " warning(s); the item tables are refused";
  }
  return "content: " + std::to_string(tables.items.size()) + " items, " +
         std::to_string(tables.pandoraMaster.size()) + " + " +
         std::to_string(tables.zonbiPandora.size()) + " Pandora rows, " +
         std::to_string(tables.eventDrops.size()) + " event drops; all checks passed" +
         (warnings.empty() ? "" : " with " + std::to_string(warnings.size()) + " warning(s)");
}

// The Pandora text is read even when the catalogue is refused, so one run shows the faults of
// both.
ItemTablesReport ParseItemTables(std::string_view itemsJson, std::string_view pandoraJson,
                                 std::string_view itemsName, std::string_view pandoraName) {
  ItemTablesReport out;
  Report items(std::string(itemsName), out);
  // Becomes true once the document parses with the right format, even if its rows have faults.
  // Without it, an unreadable catalogue would make every Pandora row look like a reference to a
  // missing item.
  bool catalogueRead = false;
  if (auto doc = ParseDocument(itemsJson, items)) {
    catalogueRead = true;
    if (const json* list = List(*doc, "items", items)) ReadItems(*list, items, out.tables);
    // This list may be absent; "items" may not.
    if (auto it = doc->find("eventDrops"); it != doc->end()) {
      if (it->is_array()) {
        ReadEventDrops(*it, items, out.tables);
      } else {
        items.Error("", Field("eventDrops") + "must be a list of rows");
      }
    }
    for (const auto& [key, value] : doc->items()) {
      if (key != "format" && key != "items" && key != "eventDrops") {
        items.Error("", Field(key) + "unknown field");
      }
    }
    // Runs after both lists are read, so a row may refer to one further down. It runs even if
    // "items" was no list, and then reports the required rows as missing too.
    CheckCatalogue(out.tables, items);
    CheckEventDrops(out.tables, items);
  }
  Report pandora(std::string(pandoraName), out);
  if (auto doc = ParseDocument(pandoraJson, pandora)) {
    const ItemTables* catalogue = catalogueRead ? &out.tables : nullptr;
    ReadPandora(*doc, "pandoraMaster", pandora, catalogue, out.tables.pandoraMaster);
    ReadPandora(*doc, "zonbiPandora", pandora, catalogue, out.tables.zonbiPandora);
    for (const auto& [key, value] : doc->items()) {
      if (key != "format" && key != "pandoraMaster" && key != "zonbiPandora") {
        pandora.Error("", Field(key) + "unknown field");
      }
    }
  }
  // Leaves no half-read tables for a caller that overlooks the errors; the messages stay.
  if (!out.ok()) out.tables = {};
  return out;
}

ItemTablesReport LoadBuiltInItemTables() {
  return ParseItemTables(EmbeddedItemsJson(), EmbeddedPandoraJson());
}

// Parses on the first call and keeps the result until the program ends, so the reference may be
// held. A refusal is kept as well: callers find empty tables and the errors in it.
const ItemTablesReport& BuiltInItemTables() {
  static const ItemTablesReport tables = LoadBuiltInItemTables();
  return tables;
}

ItemTablesReport LoadItemTablesFromFolder(const std::filesystem::path& dir) {
  auto read = [](const std::filesystem::path& p) -> std::optional<std::string> {
    // Binary mode hands the parser the file's bytes with no line-end translation.
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    // An empty file gives an empty string, which ParseDocument refuses as not valid JSON.
    return s.str();
  };
  const auto itemsPath = dir / "items.json";
  const auto pandoraPath = dir / "pandora.json";
  auto items = read(itemsPath);
  auto pandora = read(pandoraPath);
  // Both files have been tried by now, so if both are unreadable, both are named. Nothing is
  // parsed unless the two are there.
  if (!items || !pandora) {
    ItemTablesReport out;
    if (!items) out.errors.push_back(itemsPath.string() + ": cannot be read");
    if (!pandora) out.errors.push_back(pandoraPath.string() + ": cannot be read");
    return out;
  }
  return ParseItemTables(*items, *pandora, itemsPath.string(), pandoraPath.string());
}

// A null `dir` checks the built-in tables. Warnings go to `err` even on success, while the summary
// follows the outcome. Returns 0 when the tables are accepted, with or without warnings, and 1
// when they are refused.
int CheckContent(const std::filesystem::path* dir, std::ostream& out, std::ostream& err) {
  ItemTablesReport report = dir ? LoadItemTablesFromFolder(*dir) : LoadBuiltInItemTables();
  for (const auto& w : report.warnings)
    err << "warning: " << w << "\n";
  for (const auto& e : report.errors)
    err << "error: " << e << "\n";
  (report.ok() ? out : err) << report.Summary() << "\n";
  return report.ok() ? 0 : 1;
}

}  // namespace pa::content

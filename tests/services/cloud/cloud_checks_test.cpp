// The checks and forms both backends share: names, text, the save plan, wire forms.

#include <gtest/gtest.h>

#include "services/cloud/cloud_admin.h"
#include "services/cloud/cloud_checks.h"
#include "services/cloud/cloud_json.h"
#include "services/cloud/save_plan.h"

namespace pa::cloud {
namespace {

// A name opens with a letter or an underscore and goes on with letters, digits and underscores;
// every other character in the table fails it. The length limit is inclusive: kMaxNameLength
// letters pass and one more does not.
TEST(CloudNames, OnlyIdentifiersPass) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"player", true},
      {"item_id", true},
      {"_private", true},
      {"option0", true},
      {"A", true},
      {"", false},
      {"0item", false},
      {"user name", false},
      {"hp;DROP", false},
      {"level'", false},
      {"日本", false},
      {"a.b", false},
      {std::string(CloudLimits::kMaxNameLength, 'a'), true},
      {std::string(CloudLimits::kMaxNameLength + 1, 'a'), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidName(c.name), c.valid) << c.name;
  // A true result means refusal here. These names have the form of an identifier, yet they are
  // kept for the backend, so the form check alone would let them through.
  EXPECT_TRUE(CheckKey("objectId"));
  EXPECT_TRUE(CheckKey("ACL"));
  EXPECT_TRUE(CheckClassName("_User"));
  EXPECT_FALSE(CheckKey("userName"));
}

TEST(CloudText, Utf8IsCheckedStrictly) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The refused rows each break a different rule: a byte that can't start a sequence, a sequence
  // cut short, an overlong form, a surrogate, and a four-byte form whose value lies past U+10FFFF,
  // the end of Unicode.
  const Case cases[] = {
      {"plain", true},
      {"日本語の名前", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xff", false},
      {"\xC3", false},
      {"\xC0\xAF", false},      // overlong
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xE6\x97", false},
      {"ok\xF4\x90\x80\x80", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

// Of the four objects three need sending: the new item, the item with a changed key, and the
// player. The unchanged item gets no entry and appears only as a pointer inside the player's.
TEST(SavePlan, ChildrenComeFirstAndOnlyChangedObjectsAreSent) {
  auto player = CloudObject::Create("player");
  player->Set("level", 1);
  auto fresh = CloudObject::Create("item");
  fresh->Set("item_id", 3);
  auto saved = CloudObject::WithoutData("item", "abc123");
  auto changed = CloudObject::WithoutData("item", "def456");
  changed->Set("exp", 9);
  player->Set("item0", fresh);
  player->Set("item1", saved);
  player->Set("item2", changed);

  SavePlan plan;
  ASSERT_FALSE(BuildSavePlan(player, plan));
  ASSERT_EQ(plan.entries.size(), 3u);
  EXPECT_EQ(plan.objects.back(), player);
  EXPECT_EQ(plan.entries.back().set["item1"]["objectId"], "abc123");
  // A new child has no id yet, so its parent's pointer holds the index of the child's entry
  // instead. That works because children stand before their parents in the plan.
  EXPECT_EQ(plan.entries.back().set["item0"]["__entry"], 0);
  EXPECT_EQ(plan.objects[0], fresh);
  EXPECT_EQ(plan.entries[1].objectId, "def456");
  EXPECT_EQ(plan.entries[1].set, (Json{{"exp", 9}}));

  // The first result's id lands in the pointer of the object saved after it.
  std::vector<SaveResult> results{{"new111", 1, 1, {}}};
  ResolvePending(plan.entries.back().set, results);
  EXPECT_EQ(plan.entries.back().set["item0"]["objectId"], "new111");
}

// Two objects that point at each other have no order in which each child comes before its parent,
// so the plan is refused and left without entries.
TEST(SavePlan, RefusesWhatCannotBeSent) {
  auto a = CloudObject::Create("item");
  auto b = CloudObject::Create("item");
  a->Set("next", b);
  b->Set("next", a);
  SavePlan plan;
  EXPECT_EQ(BuildSavePlan(a, plan).code, CloudError::Code::InvalidInput);
  EXPECT_TRUE(plan.entries.empty());
  b->Set("next", CloudObjectPtr{});  // the cycle would keep both alive

  auto root = CloudObject::Create("player");
  auto chain = root;
  // The loop adds kMaxObjectsPerSave + 1 new items below the root. All of them are unsaved and
  // would need an entry, so the plan goes past the limit.
  for (std::size_t i = 0; i <= CloudLimits::kMaxObjectsPerSave; ++i) {
    auto next = CloudObject::Create("item");
    chain->Set("next", next);
    chain = next;
  }
  EXPECT_EQ(BuildSavePlan(root, plan).code, CloudError::Code::InvalidInput);
}

TEST(SavePlan, ChangesMadeDuringASaveStayForTheNext) {
  auto boss = CloudObject::WithoutData("eventboss", "b1");
  boss->Increment("hp", -30);
  SavePlan plan;
  ASSERT_FALSE(BuildSavePlan(boss, plan));
  boss->Increment("hp", -5);  // a hit while the save is on its way
  // The backend answers 70 for the -30 that was sent. The later -5 is laid over that answer,
  // giving 65, and stays pending alone; had the -30 stayed too, the next save would take it off
  // twice.
  ApplySaveResults(plan, {{"b1", 0, 1, {{"hp", 70}}}});
  EXPECT_EQ(boss->GetLong("hp"), 65);
  ASSERT_TRUE(boss->isDirty());
  EXPECT_EQ(boss->pendingIncrements().at("hp"), -5);
}

TEST(CloudJson, WireFormsRoundTrip) {
  CloudAcl acl = CloudAcl::PublicReadOwnerWrite("u1");
  // Only granted rights are written: the owner's entry has no "read" key, since reading is granted
  // to everyone under "*".
  EXPECT_EQ(EncodeAcl(acl), (Json{{"*", {{"read", true}}}, {"u1", {{"write", true}}}}));
  EXPECT_EQ(DecodeAcl(EncodeAcl(acl)), acl);
  EXPECT_FALSE(DecodeAcl(Json::array()));

  auto pointer = DecodeValue({{"__type", "Pointer"}, {"className", "item"}, {"objectId", "x1"}});
  ASSERT_TRUE(pointer);
  EXPECT_EQ(std::get<CloudObjectPtr>(*pointer)->objectId(), "x1");
  EXPECT_FALSE(DecodeValue({{"__type", "Pointer"}, {"className", "bad name"}, {"objectId", "x"}}));
  EXPECT_FALSE(DecodeValue(Json::array({1, 2})));
  // 5000000000 does not fit in 32 bits, so this fails if whole numbers pass through an int on the
  // way.
  EXPECT_EQ(std::get<std::int64_t>(*DecodeValue(Json(5000000000LL))), 5000000000LL);

  // Zero is a valid time, the epoch itself, and must not be confused with a failed parse. The
  // second value ends in 123 milliseconds, which the text form has to keep.
  for (std::int64_t ms : {0LL, 1766448000123LL}) {
    EXPECT_EQ(ParseIsoTime(IsoTime(ms)), ms);
  }
  EXPECT_FALSE(ParseIsoTime("yesterday"));
}

TEST(CloudJson, FillObjectKeepsTheBackendsOwnKeysApart) {
  auto object = CloudObject::Create("player");
  // The id, the creation time and the ACL go to members of their own and not among the fields. The
  // value under "when" can't be used, so that key is left out while the rest is still filled in.
  ASSERT_TRUE(FillObject(*object, {{"objectId", "p1"},
                                   {"createdAt", "2026-12-22T10:00:00.000Z"},
                                   {"ACL", {{"*", {{"read", true}}}}},
                                   {"level", 4},
                                   {"when", {{"__type", "Date"}, {"iso", "x"}}}}));
  EXPECT_EQ(object->objectId(), "p1");
  EXPECT_TRUE(object->createdAt());
  EXPECT_TRUE(object->acl() && object->acl()->publicRead);
  EXPECT_EQ(object->GetInt("level"), 4);
  EXPECT_FALSE(object->Has("objectId"));
  EXPECT_FALSE(object->Has("when"));
  EXPECT_FALSE(FillObject(*object, Json::array()));
}

TEST(RankLine, WidthsAreMinimums) {
  struct Case {
    int rank;
    std::int64_t level;
    std::string name, line;
  };
  // The rank is padded to two places and the level to three. Level 1000 needs four and pushes the
  // name along instead of being cut. The name goes through the same escaping as TerminalText.
  const Case cases[] = {
      {1, 25, "Taro", " 1.  Lv  25  Taro"},
      {10, 5, "Hanako", "10.  Lv   5  Hanako"},
      {3, 1000, "Max", " 3.  Lv 1000  Max"},
      {4, 9, "\x1b[2J", " 4.  Lv   9  \\u{001B}[2J"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RankLine(c.rank, c.level, c.name), c.line);
}

// Names stored before the name rule, or by an operator, reach the terminal as plain text.
TEST(TerminalText, ControlsInvisiblesAndBrokenBytesAreSpelledOut) {
  struct Case {
    std::string stored, shown;
  };
  const Case cases[] = {
      {"勇者 Taro", "勇者 Taro"},
      {"\x1b]0;owned\x07", "\\u{001B}]0;owned\\u{0007}"},
      {"ab\u202Edc", "ab\\u{202E}dc"},
      {"a\u200Db\u2066", "a\\u{200D}b\\u{2066}"},
      {"line\nbreak\r", "line\\u{000A}break\\u{000D}"},
      {"\xff\xc3", "\\xFF\\xC3"},
      {"back\\slash", "back\\\\slash"},
      {"\u00ad\u0085", "\\u{00AD}\\u{0085}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TerminalText(c.stored), c.shown) << c.shown;
}

}  // namespace
}  // namespace pa::cloud

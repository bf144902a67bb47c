// Stored rows reach the game's objects in one pass over their text; whatever that pass reads
// must come out exactly as the general JSON parser reads it, and what it does not know must
// still arrive through the general parser.

#include <gtest/gtest.h>

#include "services/cloud/stored_row.h"

namespace pa::cloud {
namespace {

// The general road, for comparison: the REST form through the JSON tree.
CloudObjectPtr ThroughJson(const StoredRow& row) {
  auto object = CloudObject::Create("player");
  FillObject(*object, row.ToJson());
  return object;
}

// The road under test: this FillObject overload takes the row itself and reads its text directly,
// turning to the general parser for what the one pass declines.
CloudObjectPtr ThroughText(const StoredRow& row) {
  auto object = CloudObject::Create("player");
  FillObject(*object, row);
  return object;
}

// Each road builds its own object for a stored pointer, so those are matched by class and id. When
// just one side holds an object, the values differ.
bool SameValue(const CloudValue& a, const CloudValue& b) {
  auto* pa = std::get_if<CloudObjectPtr>(&a);
  auto* pb = std::get_if<CloudObjectPtr>(&b);
  if (pa || pb) {
    return pa && pb && (*pa)->className() == (*pb)->className() &&
           (*pa)->objectId() == (*pb)->objectId();
  }
  return a == b;
}

void ExpectSame(const CloudObject& expected, const CloudObject& actual) {
  // With equal counts, finding each expected key in the other object also rules out extra ones.
  ASSERT_EQ(expected.fields().size(), actual.fields().size());
  for (const auto& [key, value] : expected.fields()) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(actual.Has(key));
    EXPECT_TRUE(SameValue(value, actual.Get(key)));
    // The index tells which kind is held, so 2.0 read as a whole number fails here and the message
    // names both kinds.
    EXPECT_EQ(value.index(), actual.Get(key).index());
  }
  EXPECT_EQ(expected.objectId(), actual.objectId());
  EXPECT_EQ(expected.createdAt(), actual.createdAt());
  EXPECT_EQ(expected.updatedAt(), actual.updatedAt());
  // Both have to be null or both set before either is dereferenced.
  ASSERT_EQ(expected.acl() != nullptr, actual.acl() != nullptr);
  if (expected.acl()) {
    EXPECT_EQ(*expected.acl(), *actual.acl());
  }
}

// Checks each case twice: both roads must build the same object, and the one pass must take or
// decline the text as listed. Since the fallback also gives the right object, the first check
// alone would not notice a pass that declined everything.
TEST(StoredRow, ReadsEveryStoredFormAsTheJsonParserDoes) {
  struct Case {
    const char* what;
    std::string fields;
    std::string acl;
    bool onePass;  // read by the one pass, not handed to the general parser
  };
  const Case cases[] = {
      {"the game's player",
       R"({"exp":120,"item0":{"__type":"Pointer","className":"item","objectId":"i0"},)"
       R"("level":37,"playerName":"Ren","userName":"ren"})",
       R"({"*":{"read":true},"u1":{"write":true}})", true},
      {"every kind",
       R"({"s":"x","i":-9223372036854775807,"d":-1.5e-7,"t":true,"f":false,"n":null})", "", true},
      {"a whole float stays a float", R"({"hp":2.0,"rate":100})", "", true},
      {"escapes and characters beyond the first plane",
       R"({"name":"a\"b\\c\/d\b\f\n\r\t\u00e9\u65e5\ud83d\ude00","raw":"日本 ok"})", "", true},
      {"spaces anywhere", " { \"a\" : 1 , \"b\" : [ ] } ", "", false},
      {"an empty object", "{}", "", true},
      {"keys the game may not hold are left out",
       R"({"objectId":"forged","createdAt":"x","bad key":1,"ok":1})", "", true},
      {"an array goes the general road", R"({"list":[1,2],"level":3})", "", false},
      {"an unsigned beyond 64 bits", R"({"big":18446744073709551615})", "", false},
      {"a date object", R"({"when":{"__type":"Date","iso":"2024-01-01T00:00:00.000Z"}})", "",
       false},
      {"read and write for one user, roles ignored", R"({"a":1})",
       R"({"u1":{"read":true,"write":true},"role:admin":{"read":true},"*":{}})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoredRow row{"obj1", c.fields, c.acl, 1700000000123, 1700000004567};
    ExpectSame(*ThroughJson(row), *ThroughText(row));
    // A fresh object, read without the fallback, so the return value tells what the one pass
    // managed alone.
    auto probe = CloudObject::Create("player");
    EXPECT_EQ(ReadStoredFields(c.fields, *probe), c.onePass);
  }
}

TEST(StoredRow, TimesKeepTheirMilliseconds) {
  auto object = ThroughText({"obj1", "{}", "", 1700000000123, 1700000004567});
  using std::chrono::milliseconds;
  // The last three digits are the milliseconds; a detour through whole seconds would turn 123 into
  // 000.
  EXPECT_EQ(object->createdAt()->time_since_epoch(), milliseconds(1700000000123));
  EXPECT_EQ(object->updatedAt()->time_since_epoch(), milliseconds(1700000004567));
}

TEST(StoredRow, DamagedTextIsRefusedAndLeavesNoField) {
  // Besides cut and misspelt texts, the list has half of a surrogate pair, a raw line break inside
  // a string, text after the end, and an array where an object belongs.
  for (const char* text : {"", "{", R"({"a":)", R"({"a":1,})", R"({"a":"\x"})", R"({"a":"\ud83d"})",
                           R"({"a":tru})", R"({"a":1} trailing)", "[1]",
                           R"({"a":"line)"
                           "\n"
                           R"("})"}) {
    SCOPED_TRACE(text);
    auto probe = CloudObject::Create("player");
    EXPECT_FALSE(ReadStoredFields(text, *probe));
    // The general parser refuses them too: the object keeps no field at all.
    auto object = ThroughText({"obj1", text, "", 0, 0});
    // Several texts hold a good start, such as "a":1 before a stray comma, and that part must not
    // stay behind either.
    EXPECT_TRUE(object->fields().empty());
  }
}

TEST(StoredRow, AclFormsThatAreNotListsOfRightsAreRefused) {
  CloudAcl acl;
  EXPECT_TRUE(ReadStoredAcl(R"({"*":{"read":true}})", acl));
  EXPECT_TRUE(acl.publicRead);
  // In turn: a right given without its object, text in place of a boolean, an array at the top,
  // and a list whose last brace is missing.
  for (const char* text : {R"({"*":true})", R"({"*":{"read":"yes"}})", R"([])", R"({"*":{})"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadStoredAcl(text, acl));
  }
}

}  // namespace
}  // namespace pa::cloud

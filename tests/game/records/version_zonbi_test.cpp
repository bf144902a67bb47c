/*
 * Drives two cloud-backed records, VersionData and ZonbiData, against the fixture's fake cloud.
 * The tests put objects into the cloud or order an operation to fail, start a request and wait for
 * its answer. They then compare the record's fields with what the cloud holds. Request takes its
 * callback directly, while Create and Save are routines that have to be handed to StartRoutine. A
 * failed operation has to answer false and leave the record's earlier field values alone.
 */
#include "game/records/version_data.h"
#include "game/records/zonbi_data.h"
#include "platform/access/cloud_object_access.h"
#include "records/records_fixture.h"

namespace {

using Op = FakeCloud::Op;

class VersionZonbiTest : public RecordsTest {};

// The id is built from the android text, so records with different android values get different
// ids. The number is widened to 64 bits before it is stored as a field.
pa::CloudObjectPtr VersionRecord(const std::string& android, const std::string& ios, int exp) {
  auto object = pa::CloudObject::WithoutData("version", "v" + android);
  pa::CloudObjectAccess::SetField(*object, "android", android);
  pa::CloudObjectAccess::SetField(*object, "ios", ios);
  pa::CloudObjectAccess::SetField(*object, "exp", std::int64_t{exp});
  return object;
}

TEST_F(VersionZonbiTest, VersionRequestReadsTheFirstRecordAndSplitsIos) {
  // The second record differs in each field, so reading the wrong one would show up as "9" and 1.
  cloud.classes["version"] = {VersionRecord("0.0.1", "1.0,,1.2", 150), VersionRecord("9", "", 1)};
  auto record = std::make_shared<VersionData>();
  std::optional<bool> answer;
  int calls = 0;
  record->Request(Catch(answer, calls));
  ASSERT_EQ(Await(answer), true);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(record->android, "0.0.1");
  // The empty piece between the two commas has to survive, which makes three entries and not two.
  EXPECT_EQ(record->ios, (std::vector<std::string>{"1.0", "", "1.2"}));
  EXPECT_EQ(record->exp, 150);
  EXPECT_TRUE(record->cloudObject);
}

TEST_F(VersionZonbiTest, IosSplitKeepsEveryPiece) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  // A text with n separators gives n + 1 pieces. The empty text therefore gives one empty piece,
  // and "a,b," gives three, the last of them empty.
  for (const Case& c :
       {Case{"1.0", {"1.0"}}, Case{"", {""}}, Case{",", {"", ""}}, Case{"a,b,", {"a", "b", ""}}}) {
    EXPECT_EQ(VersionData::Split(c.text, ','), c.pieces) << c.text;
  }
}

TEST_F(VersionZonbiTest, VersionRequestFailsOnAnEmptyClassOrAnError) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "query fails" : "no record");
    // Both passes share one fake cloud, so it is emptied first. The failing pass then stores a
    // valid record, which means its false answer can only come from the failed query and not from
    // an empty class.
    cloud.classes.clear();
    if (failing) {
      cloud.classes["version"] = {VersionRecord("0.0.1", "", 100)};
      cloud.FailClass(Op::Find, "version");
    }
    auto record = std::make_shared<VersionData>();
    std::optional<bool> answer;
    int calls = 0;
    record->Request(Catch(answer, calls));
    EXPECT_EQ(Await(answer), false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(record->android, "");
    EXPECT_FALSE(record->cloudObject);
  }
}

TEST_F(VersionZonbiTest, AddPointCapsAtPointMaxAndHasNoFloor) {
  struct Case {
    int start, add, result;
  };
  // With a start of POINT_MAX - 10, adding 50 would pass the cap by 40 and is cut to POINT_MAX.
  // The fourth row adds the largest int to a full score, so the cap has to be worked out without
  // overflowing an int. Nothing is cut at the lower end: 10 - 30 stays -20.
  const Case cases[] = {
      {ZonbiData::POINT_MAX - 10, 50, ZonbiData::POINT_MAX},
      {50, -30, 20},
      {10, -30, -20},
      {ZonbiData::POINT_MAX, 2147483647, ZonbiData::POINT_MAX},
      {0, ZonbiData::POINT_MAX, ZonbiData::POINT_MAX},
  };
  for (const Case& c : cases) {
    ZonbiData record;
    record.point = c.start;
    record.AddPoint(c.add);
    EXPECT_EQ(record.point, c.result) << c.start << " + " << c.add;
  }
}

TEST_F(VersionZonbiTest, ZonbiCreateRequestAndSaveRoundTrip) {
  auto created = std::make_shared<ZonbiData>();
  std::optional<bool> answer;
  int calls = 0;
  app->StartRoutine(created->Create(Catch(answer, calls)));
  ASSERT_EQ(Await(answer), true);
  ASSERT_EQ(cloud.Objects("zonbi").size(), 1u);
  const pa::CloudObjectPtr& stored = cloud.Objects("zonbi")[0];
  EXPECT_EQ(stored->GetString("userName"), "2026121842");
  // The fallback of -1 differs from the expected 0, so a field that was never written fails here.
  EXPECT_EQ(stored->GetInt("stage", -1), 0);
  EXPECT_EQ(stored->GetInt("point", -1), 0);
  ASSERT_TRUE(stored->acl());
  EXPECT_EQ(*stored->acl(), pa::CloudAcl::PublicReadOwnerWrite("u-2026121842"));

  created->stage = 4;
  created->point = 1234;
  std::optional<bool> saved;
  int saveCalls = 0;
  app->StartRoutine(created->Save(Catch(saved, saveCalls)));
  ASSERT_EQ(Await(saved), true);

  // A fresh record starts without the saved numbers, so 4 and 1234 can only have come through the
  // cloud. The user name is checked again below because Save must not disturb it.
  auto read = std::make_shared<ZonbiData>();
  std::optional<bool> got;
  int gotCalls = 0;
  read->Request(Catch(got, gotCalls));
  ASSERT_EQ(Await(got), true);
  EXPECT_EQ(read->stage, 4);
  EXPECT_EQ(read->point, 1234);
  EXPECT_EQ(stored->GetString("userName"), "2026121842");
}

TEST_F(VersionZonbiTest, ZonbiFailuresReportFalse) {
  auto record = std::make_shared<ZonbiData>();
  std::optional<bool> saved;
  int calls = 0;
  // Without a cloudObject, Save answers before StartRoutine returns, so the result is read without
  // waiting.
  app->StartRoutine(record->Save(Catch(saved, calls)));
  EXPECT_EQ(saved, false) << "no backend object: nothing is sent";
  EXPECT_EQ(cloud.calls[Op::Save], 0);

  std::optional<bool> got;
  // The 7 is a marker: a request that finds no record must not reset the points.
  record->point = 7;
  record->Request(Catch(got, calls));
  EXPECT_EQ(Await(got), false) << "no record yet";
  EXPECT_EQ(record->point, 7);

  cloud.FailAlways(Op::Save);
  std::optional<bool> created;
  app->StartRoutine(record->Create(Catch(created, calls)));
  EXPECT_EQ(Await(created), false);
  EXPECT_FALSE(record->cloudObject);
}

TEST_F(VersionZonbiTest, ZonbiFetchTellsAMissingRecordFromAFailedRead) {
  auto record = std::make_shared<ZonbiData>();
  std::optional<ZonbiData::FetchResult> result;
  // Clears the previous answer first, so that a stale result can't pass for a new one. Stepping
  // stops after 50 frames, and a callback that never comes leaves the result empty, which equals
  // none of the expected values.
  auto fetch = [&] {
    result.reset();
    record->Fetch([&](ZonbiData::FetchResult r) { result = r; });
    for (int i = 0; i < 50 && !result; ++i)
      runtime.Step();
    return result;
  };
  EXPECT_EQ(fetch(), ZonbiData::FetchResult::Missing);

  // The record now exists, so the failing query below must report Failed. Answering Missing would
  // claim that there is nothing stored.
  auto stored = pa::CloudObject::Create("zonbi");
  stored->Set("userName", "2026121842");
  stored->Set("stage", 4);
  stored->Set("point", 90);
  cloud.Save(stored, nullptr);
  runtime.Step();
  cloud.FailAlways(Op::Find);
  EXPECT_EQ(fetch(), ZonbiData::FetchResult::Failed);
  EXPECT_FALSE(record->cloudObject);

  // Lifting the failure is enough for the same record object to load, so a failed fetch leaves
  // nothing behind that blocks a later one.
  cloud.failWhen.clear();
  EXPECT_EQ(fetch(), ZonbiData::FetchResult::Found);
  EXPECT_EQ(record->stage, 4);
  EXPECT_EQ(record->point, 90);
}

}  // namespace

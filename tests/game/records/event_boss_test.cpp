// The shared event boss on the real embedded backend: reading the operators' record, and one
// client's damage taken off it exactly once, through lost answers and refusals.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>

#include "game/records/event_boss.h"
#include "game/records/event_boss_hp.h"
#include "platform/access/cloud_object_access.h"
#include "services/cloud/cloud_admin.h"
#include "services/cloud/sqlite_backend.h"
#include "services/crypto/openssl_crypto.h"

namespace {

namespace fs = std::filesystem;
using Code = pa::CloudError::Code;

// The embedded backend, with answers to saves lost or refused on request.
class FlakyCloud : public pa::CloudBackend {
 public:
  // Keeps only a reference, so the wrapped client must outlive the wrapper.
  explicit FlakyCloud(pa::CloudBackend& inner) : inner_(inner) {}

  // The next save is applied, but its sender hears of a time-out.
  bool loseNextAnswer = false;
  // The next save is refused before anything is written.
  bool refuseNext = false;
  // The next save fails with this code after its write id was taken, as Parse Server does:
  // the same id again is answered as done and not applied.
  std::optional<Code> failNextSpendingItsId;
  // Counts attempts, including those that are refused or whose answer is lost.
  int saves = 0;

  void SetResponseValidation(bool on) override { inner_.SetResponseValidation(on); }
  void SignUp(const std::string& n, const std::string& p, DoneCallback d) override {
    inner_.SignUp(n, p, std::move(d));
  }
  void LogIn(const std::string& n, const std::string& p, DoneCallback d) override {
    inner_.LogIn(n, p, std::move(d));
  }
  void LogOut(DoneCallback d) override { inner_.LogOut(std::move(d)); }
  const pa::CloudUser* currentUser() const override { return inner_.currentUser(); }
  void Find(const pa::CloudQuery& q, FindCallback d) override { inner_.Find(q, std::move(d)); }
  void Fetch(pa::CloudObjectPtr o, DoneCallback d) override { inner_.Fetch(std::move(o), d); }
  // The faults are tried in a fixed order: refusal, spent id, failure, lost answer. Each switch is
  // cleared as it is used, so it affects a single save, and a save stopped early leaves the later
  // switches set for the next one.
  void Save(pa::CloudObjectPtr object, DoneCallback done) override {
    ++saves;
    if (std::exchange(refuseNext, false)) {
      // The query's result is ignored. It only makes the refusal come back through the inner
      // backend's own callback, as a real answer would, and not from inside Save.
      inner_.Find(pa::CloudQuery("version"), [done](const pa::CloudError&, auto) {
        done(pa::CloudError::Make(Code::AccessDenied, "refused"));
      });
      return;
    }
    // A repeated id is reported as a success although nothing is written. A client that reused the
    // id would believe its damage had landed, and only the stored hit points would show otherwise.
    if (spentIds_.count(object->writeId())) {
      inner_.Find(pa::CloudQuery("version"),
                  [done](const pa::CloudError&, auto) { done(pa::CloudError::Ok()); });
      return;
    }
    if (auto code = std::exchange(failNextSpendingItsId, std::nullopt)) {
      // The id is recorded without passing the save on, so the stored record stays as it was.
      spentIds_.insert(object->writeId());
      inner_.Find(pa::CloudQuery("version"), [done, code](const pa::CloudError&, auto) {
        done(pa::CloudError::Make(*code, "failed"));
      });
      return;
    }
    const bool lose = std::exchange(loseNextAnswer, false);
    // What the sender keeps after a lost answer: a copy with the same pending write.
    auto sent = lose ? std::make_shared<pa::CloudObject>(*object) : object;
    // The write really happens, but even a success is reported as a network error, which leaves
    // the sender unable to tell whether it was applied.
    inner_.Save(sent, [lose, done](const pa::CloudError& e) {
      done(lose ? pa::CloudError::Make(Code::Network, "the answer did not arrive in time") : e);
    });
  }
  int AddRegistrationHandler(RegistrationHandler) override { return 0; }
  int AddNotificationHandler(NotificationHandler) override { return 0; }
  void RemoveHandler(int) override {}
  void Pump() override { inner_.Pump(); }

 private:
  pa::CloudBackend& inner_;
  std::set<std::string> spentIds_;
};

// Two signed-in clients open the same database file, so one sees what the other has written. The
// admin creates bosses and reads stored rows independently of both clients.
class EventBossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // A random suffix keeps runs from sharing a database.
    dir = fs::temp_directory_path() / ("pa-event-boss-" + std::to_string(rd()));
    std::string error;
    admin = pa::cloud::CloudAdmin::Embedded(dir.string(), error);
    ASSERT_TRUE(admin) << error;
    pa::InstallServices({.crypto = &crypto});
    for (auto* client : {&a, &b}) {
      *client = pa::SqliteCloudBackend::Open((dir / "cloud.sqlite3").string(), error);
      ASSERT_TRUE(*client) << error;
      pa::CloudError signUp;
      bool done = false;
      (*client)->SignUp("p" + std::to_string(rd()), "pw", [&](const pa::CloudError& e) {
        signUp = e;
        done = true;
      });
      Pump(**client, done);
      ASSERT_FALSE(signUp) << signUp.message;
    }
  }
  // The services go first because they may still point at a client. The clients and the admin are
  // then closed before their directory is deleted, and the error code keeps a failed deletion from
  // throwing.
  void TearDown() override {
    pa::InstallServices({});
    a.reset();
    b.reset();
    admin.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The flag is taken by reference because a callback run by Pump sets it. The wait is bounded:
  // after 5000 rounds with a sleep of at least 1 ms each, the test fails instead of hanging.
  static void Pump(pa::CloudBackend& backend, const bool& done) {
    for (int i = 0; i < 5000 && !done; ++i) {
      backend.Pump();
      if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done);
  }

  std::string Boss(std::int64_t hp) {
    std::string id;
    EXPECT_FALSE(admin->CreateBoss(hp, 5, 3, id));
    return id;
  }
  pa::CloudObjectPtr Record(pa::CloudBackend& client, const std::string& id) {
    // Starts from the id alone and lets Fetch fill in the fields. Each call gives a separate
    // object, so two clients can hold different ideas of the same boss.
    auto record = pa::CloudObject::WithoutData(EventBossRecord::CLASS_NAME, id);
    bool done = false;
    client.Fetch(record, [&](const pa::CloudError& e) {
      EXPECT_FALSE(e) << e.message;
      done = true;
    });
    Pump(client, done);
    return record;
  }
  // One update through `client`, waited for.
  EventBossHp::Answer Update(pa::CloudBackend& client, EventBossHp& hp, int& totalDamage) {
    // The update uses the installed cloud, so this has to be the same client that is pumped below.
    // The crypto service is named again because the set is installed as a whole.
    pa::InstallServices({.crypto = &crypto, .cloud = &client});
    std::optional<EventBossHp::Answer> answer;
    EXPECT_TRUE(hp.Update(totalDamage, [&](const EventBossHp::Answer& got) { answer = got; }));
    bool done = false;
    for (int i = 0; i < 5000 && !answer; ++i) {
      client.Pump();
      if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = answer.has_value();
    EXPECT_TRUE(done);
    // After a time-out this yields a default answer, so the caller's checks can go on without
    // reading an empty optional.
    return answer.value_or(EventBossHp::Answer{});
  }
  // Asks the admin and not a client, so it gives what is really stored and not what a client
  // believes.
  std::int64_t StoredHp(const std::string& id) {
    std::vector<pa::cloud::Json> rows;
    EXPECT_FALSE(admin->Find(pa::CloudQuery("eventboss"), rows));
    for (const auto& row : rows)
      if (row["objectId"] == id) return row["hp"].get<std::int64_t>();
    ADD_FAILURE() << "no boss " << id;
    return -1;
  }

  fs::path dir;
  pa::OpenSslCrypto crypto;
  std::unique_ptr<pa::cloud::CloudAdmin> admin;
  std::unique_ptr<pa::SqliteCloudBackend> a, b;
};

TEST(EventBossRecordTest, ReadsOnlyWholeNumbersTheGameCanUse) {
  struct Case {
    const char* what;
    pa::CloudValue hp, vit, enemyid;
    bool ok;
    pa::CloudValue maxhp = {};  // none: a record from before the maximum was written
    int readMax = 0;
  };
  const std::int64_t big = std::int64_t{INT_MAX} + 1;
  const std::int64_t i100 = 100, i5 = 5, i12 = 12;
  const Case cases[] = {
      {"integers", i100, i5, i12, true},
      {"whole floats", 100.0, 5.0, 12.0, true},
      {"a fraction", i100, i5, 12.5, false},
      {"text", std::string("100"), i5, i12, false},
      {"missing", i100, pa::CloudValue{}, i12, false},
      {"hp past 32 bits", big, i5, i12, false},
      {"enemyid past four digits", i100, i5, std::int64_t{10000}, false},
      {"negative enemyid", i100, i5, std::int64_t{-1}, false},
      {"with a maximum", i100, i5, i12, true, std::int64_t{300}, 300},
      {"a whole float maximum", i100, i5, i12, true, 300.0, 300},
      {"the largest maximum", i100, i5, i12, true, std::int64_t{INT_MAX}, INT_MAX},
      {"a maximum of 0", i100, i5, i12, false, std::int64_t{0}},
      {"a maximum past 32 bits", i100, i5, i12, false, big},
      {"a fraction of a maximum", i100, i5, i12, false, 300.5},
      {"a maximum in text", i100, i5, i12, false, std::string("300")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pa::CloudObject record("eventboss");
    for (auto [key, value] :
         {std::pair{"hp", c.hp}, {"vit", c.vit}, {"enemyid", c.enemyid}, {"maxhp", c.maxhp}})
      if (!std::holds_alternative<std::monostate>(value))
        pa::CloudObjectAccess::SetField(record, key, value);
    std::string why;
    const auto status = EventBossRecord::Read(record, why);
    EXPECT_EQ(status.has_value(), c.ok) << why;
    if (status) {
      EXPECT_EQ(status->hp, 100);
      EXPECT_EQ(status->vit, 5);
      EXPECT_EQ(status->enemyid, 12);
      EXPECT_EQ(status->maxhp, c.readMax);
    } else {
      EXPECT_NE(why, "");
    }
  }
  EXPECT_EQ(EventBossRecord::TemplatePath(12), "Enemy/Enemy_0012");
  EXPECT_EQ(EventBossRecord::TemplatePath(3), "Enemy/Enemy_0003");
}

// What the Event tab and the fight's gauge show: hit points out of the maximum, or as before
// (the hit points alone, full at the set-up's hit points) for a boss without one.
TEST(EventBossRecordTest, HitPointsReadOutOfTheMaximumWhenTheRecordHasOne) {
  struct Case {
    int hp, maxhp, setUp;
    const char* text;
    float fill;
  };
  const Case cases[] = {
      {250, 1000, 300, "HP 250 / 1000", 0.25f},
      {1000, 1000, 1000, "HP 1000 / 1000", 1.0f},
      {0, 1000, 1000, "HP 0 / 1000", 0.0f},
      {1200, 1000, 1200, "HP 1200 / 1000", 1.0f},  // never past full
      {150, 0, 300, "HP 150", 0.5f},               // no maximum: as before
      {300, 0, 300, "HP 300", 1.0f},
      {5, 0, 0, "HP 5", 1.0f},  // set up with nothing left: full at 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EventBossRecord::HpText(c.hp, c.maxhp), c.text);
    EXPECT_FLOAT_EQ(EventBossRecord::GaugeFill(c.hp, c.maxhp, c.setUp), c.fill);
  }
}

TEST_F(EventBossTest, EachClientsDamageComesOffTheSharedHitPointsOnce) {
  const std::string id = Boss(100);
  // Both clients read 100 before either writes.
  auto hpA = EventBossHp::Make(Record(*a, id));
  auto hpB = EventBossHp::Make(Record(*b, id));
  EXPECT_EQ(hpA->Hp(), 100);

  int damageA = 30;
  auto answer = Update(*a, *hpA, damageA);
  EXPECT_TRUE(answer.acknowledged);
  EXPECT_EQ(answer.written, 30);
  EXPECT_EQ(answer.hp, 70);
  // Update takes the damage over from the caller's counter, so the same hits are not sent twice.
  EXPECT_EQ(damageA, 0);

  // B still holds 100 from its own read: the backend's decrement starts from 70 regardless.
  int damageB = 50;
  // 70 - 50 = 20, where a client writing its own result would have stored 100 - 50 = 50.
  EXPECT_EQ(Update(*b, *hpB, damageB).hp, 20);
  // With nothing to write, an update reads what the others left.
  EXPECT_EQ(Update(*a, *hpA, damageA).hp, 20);
  EXPECT_EQ(Update(*a, *hpA, damageA).written, 0);

  // More than is left: the boss stops at 0, and every client learns it.
  damageA = 25;
  // 20 - 25 would be -5, but the answer is held at 0.
  EXPECT_EQ(Update(*a, *hpA, damageA).hp, 0);
  // The counter of B was emptied by its earlier write, so this update only reads.
  EXPECT_EQ(Update(*b, *hpB, damageB).hp, 0);
  EXPECT_EQ(StoredHp(id), 0);
}

TEST_F(EventBossTest, HitsDuringAWriteWaitForTheNextOne) {
  const std::string id = Boss(100);
  auto hp = EventBossHp::Make(Record(*a, id));
  // The helper would wait for the answer, so the update is started by hand here to act while it is
  // pending.
  pa::InstallServices({.crypto = &crypto, .cloud = a.get()});
  int damage = 10;
  std::optional<EventBossHp::Answer> answer;
  // The counter drops to 0 as soon as the write starts, so the hit that follows leaves 7 in it and
  // not 17.
  ASSERT_TRUE(hp->Update(damage, [&](const EventBossHp::Answer& got) { answer = got; }));
  damage += 7;  // a hit while the write is on its way
  EXPECT_TRUE(hp->Busy());
  // An update during a write returns false and leaves the 7 with the caller for a later call.
  EXPECT_FALSE(hp->Update(damage, nullptr));
  EXPECT_EQ(damage, 7);
  bool done = false;
  for (int i = 0; i < 5000 && !answer; ++i) {
    a->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done = answer.has_value();
  ASSERT_TRUE(done);
  EXPECT_EQ(answer->hp, 90);
  // 90 - 7 = 83: the waiting hit goes out with the next write.
  EXPECT_EQ(Update(*a, *hp, damage).hp, 83);
  EXPECT_EQ(StoredHp(id), 83);
}

TEST_F(EventBossTest, AWriteWhoseAnswerWasLostGoesAgainAndCountsOnce) {
  const std::string id = Boss(100);
  FlakyCloud flaky(*a);
  // The record is read through the real client; only the updates pass through the wrapper.
  auto hp = EventBossHp::Make(Record(*a, id));
  int damage = 30;
  flaky.loseNextAnswer = true;
  auto lost = Update(flaky, *hp, damage);
  EXPECT_FALSE(lost.acknowledged);
  // The client cannot know whether the write arrived, so it keeps the 30 as owed.
  EXPECT_EQ(hp->Owed(), 30);
  EXPECT_EQ(StoredHp(id), 70);  // it was applied all the same

  // New hits wait while the owed write goes again as it was.
  damage = 12;
  auto again = Update(flaky, *hp, damage);
  EXPECT_TRUE(again.acknowledged);
  // The write goes again under its old id and the backend recognises it: the result is 70, where a
  // second decrement would give 40.
  EXPECT_EQ(again.written, 30);
  EXPECT_EQ(again.hp, 70);
  EXPECT_EQ(damage, 12);
  // Only now are the 12 new hits sent: 70 - 12 = 58.
  EXPECT_EQ(Update(flaky, *hp, damage).hp, 58);
  EXPECT_EQ(StoredHp(id), 58);
}

TEST_F(EventBossTest, ARefusedWriteIsKeptAndSentAgain) {
  const std::string id = Boss(100);
  FlakyCloud flaky(*a);
  auto hp = EventBossHp::Make(Record(*a, id));
  int damage = 30;
  flaky.refuseNext = true;
  EXPECT_FALSE(Update(flaky, *hp, damage).acknowledged);
  EXPECT_EQ(hp->Owed(), 30);
  EXPECT_EQ(StoredHp(id), 100);
  // The first call already emptied the counter, so the 30 written here comes from the owed write.
  auto again = Update(flaky, *hp, damage);
  EXPECT_TRUE(again.acknowledged);
  EXPECT_EQ(again.hp, 70);
  EXPECT_EQ(flaky.saves, 2);
}

TEST_F(EventBossTest, AWriteTheBackendSaidHadFailedGoesAgainUnderANewId) {
  // Any answer that says the write failed; a backend that keeps the failed write's id would
  // take a second try under it for a duplicate and drop the damage.
  for (Code code : {Code::Server, Code::AccessDenied, Code::InvalidInput, Code::NotSignedIn}) {
    SCOPED_TRACE(static_cast<int>(code));
    const std::string id = Boss(100);
    FlakyCloud flaky(*a);
    auto hp = EventBossHp::Make(Record(*a, id));
    int damage = 30;
    // The first id is now spent. Unlike after a lost answer, the retry needs a new id, or it would
    // be acknowledged without being applied.
    flaky.failNextSpendingItsId = code;
    EXPECT_FALSE(Update(flaky, *hp, damage).acknowledged);
    EXPECT_EQ(StoredHp(id), 100);
    auto again = Update(flaky, *hp, damage);
    EXPECT_TRUE(again.acknowledged);
    EXPECT_EQ(again.hp, 70);
    // This tells the two outcomes apart for certain: a swallowed retry would be acknowledged too,
    // but leave 100 in the store.
    EXPECT_EQ(StoredHp(id), 70);
  }
}

}  // namespace

// One suite for every cloud backend: what the game relies on, asked of each the same way.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "contract_fixture.h"

namespace pa::cloud::testing {
namespace {

using Code = CloudError::Code;

// Each test runs once per parameter string, which picks the BackendKind that makes the clients and
// gives access to the operators' side. Tests get clients by reference; the fixture owns them until
// TearDown, so one test can hold several at once, as different players or devices.
class CloudContract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Any string other than the two embedded ones selects Parse, so a new parameter needs a branch
    // here as well.
    kind_ = GetParam() == "Embedded"         ? MakeEmbeddedKind()
            : GetParam() == "EmbeddedInPump" ? MakeEmbeddedInPumpKind()
                                             : MakeParseKind();
    // After a skip GoogleTest leaves out the test body but still calls TearDown, so a kind's
    // TearDown also runs when its SetUp never did.
    if (auto why = kind_->Unavailable(); !why.empty()) GTEST_SKIP() << why;
    kind_->SetUp();
  }
  void TearDown() override {
    if (kind_) {
      // The clients go first, while the backend they were made from is still up.
      clients_.clear();
      kind_->TearDown();
    }
  }
  // The reference stays good when later calls grow the vector, because the vector moves only the
  // unique_ptr and not the backend it points to.
  CloudBackend& NewClient() {
    clients_.push_back(kind_->NewClient());
    return *clients_.back();
  }
  // A client signed in as a fresh user.
  CloudBackend& SignedIn(std::string* name = nullptr) {
    CloudBackend& client = NewClient();
    std::string user = UniqueName("u");
    // Tests that log in to such an account again rebuild the password from the name, so the "pw-"
    // prefix must stay the same here and there.
    CloudError e = SignUp(client, user, "pw-" + user);
    EXPECT_FALSE(e) << e.message;
    if (name) *name = user;
    return client;
  }
  // A player record as the character creation makes it: seven items, then the player.
  CloudObjectPtr NewPlayer(CloudBackend& client, const std::string& playerName, int level) {
    // The client must be signed in, as the user is dereferenced right below. The check can't be an
    // ASSERT, which returns void and so does not compile in a function that returns a value.
    const CloudUser* user = client.currentUser();
    EXPECT_TRUE(user);
    auto acl = CloudAcl::PublicReadOwnerWrite(user->objectId);
    auto player = CloudObject::Create("player");
    player->SetAcl(acl);
    player->Set("userName", user->userName);
    player->Set("playerName", playerName);
    player->Set("level", level);
    player->Set("exp", 0);
    for (int i = 0; i < 7; ++i) {
      auto item = CloudObject::Create("item");
      item->SetAcl(acl);
      // Only the first slot starts with item_id 1, the others with 0. The tests that read items
      // back count on these values.
      item->Set("item_id", i == 0 ? 1 : 0);
      for (const char* key : {"exp", "option0", "option1", "option2"})
        item->Set(key, 0);
      // The items are attached unsaved; saving the player alone has to create all eight objects.
      player->Set("item" + std::to_string(i), item);
    }
    return player;
  }
  // Declared before clients_, so that it is destroyed after them, members being destroyed in
  // reverse order.
  std::unique_ptr<BackendKind> kind_;
  std::vector<std::unique_ptr<CloudBackend>> clients_;
};

TEST_P(CloudContract, SignUpLogInLogOutAndTheCurrentUser) {
  CloudBackend& client = NewClient();
  EXPECT_EQ(client.currentUser(), nullptr);
  std::string name = UniqueName("u");
  ASSERT_FALSE(SignUp(client, name, "secret1"));
  ASSERT_TRUE(client.currentUser());
  std::string id = client.currentUser()->objectId;
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(client.currentUser()->userName, name);

  ASSERT_FALSE(Call(client, [&](auto done) { client.LogOut(done); }));
  EXPECT_EQ(client.currentUser(), nullptr);

  // A second client has nothing left over from the first, so the id it reports must come from the
  // account and not from a kept session.
  CloudBackend& other = NewClient();
  ASSERT_FALSE(LogIn(other, name, "secret1"));
  ASSERT_TRUE(other.currentUser());
  EXPECT_EQ(other.currentUser()->objectId, id);
  EXPECT_EQ(other.currentUser()->userName, name);
}

TEST_P(CloudContract, ALogInRightAfterALogOutSucceeds) {
  // The title's reset: log out and log in again without waiting for the first answer.
  CloudBackend& client = NewClient();
  std::string name = UniqueName("u");
  ASSERT_FALSE(SignUp(client, name, "pw1"));
  std::string id = client.currentUser()->objectId;
  int answers = 0;
  CloudError logOut, logIn;
  // Neither call is followed by a Pump before the next one, so the log-in is issued while the
  // log-out is still unanswered.
  client.LogOut([&](const CloudError& e) {
    logOut = e;
    ++answers;
  });
  client.LogIn(name, "pw1", [&](const CloudError& e) {
    logIn = e;
    ++answers;
  });
  // The answers are only counted, so they may arrive in either order. What matters is the state
  // afterwards: the log-out's answer must not clear the user that the log-in has set.
  ASSERT_TRUE(PumpUntil(client, [&] { return answers == 2; }));
  EXPECT_FALSE(logOut) << logOut.message;
  EXPECT_FALSE(logIn) << logIn.message;
  ASSERT_TRUE(client.currentUser());
  EXPECT_EQ(client.currentUser()->objectId, id);
  // The new session works for writes.
  auto zonbi = CloudObject::Create("zonbi");
  zonbi->SetAcl(CloudAcl::PublicReadOwnerWrite(id));
  zonbi->Set("userName", name);
  zonbi->Set("stage", 0);
  zonbi->Set("point", 0);
  EXPECT_FALSE(Save(client, zonbi));
}

TEST_P(CloudContract, AccountFailuresAreReportedAndSignNobodyIn) {
  std::string name = UniqueName("u");
  ASSERT_FALSE(SignUp(NewClient(), name, "right"));
  struct Case {
    const char* what;
    bool signUp;
    std::string user, password;
    Code code;
  };
  // An unknown user and a wrong password give the same code, so the code does not tell whether an
  // account exists. An empty password and an oversized name are bad input, not a failed log-in.
  const Case cases[] = {
      {"taken name", true, name, "other", Code::UsernameTaken},
      {"wrong password", false, name, "wrong", Code::InvalidLogin},
      {"unknown user", false, UniqueName("nobody"), "right", Code::InvalidLogin},
      {"empty password", false, name, "", Code::InvalidInput},
      {"oversized name", true, std::string(CloudLimits::kMaxUserNameLength + 1, 'n'), "pw",
       Code::InvalidInput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a client of its own, so a null currentUser afterwards says something about
    // this case and not about an earlier one.
    CloudBackend& client = NewClient();
    CloudError e =
        c.signUp ? SignUp(client, c.user, c.password) : LogIn(client, c.user, c.password);
    EXPECT_EQ(e.code, c.code) << e.message;
    EXPECT_FALSE(e.message.empty());
    EXPECT_EQ(client.currentUser(), nullptr);
  }
}

// User names are public in the ranking: five wrong passwords in a row lock the account, the
// right one included, so guessing online gets five tries a quarter of an hour. A good log-in
// before that starts the count again; other accounts are not touched.
TEST_P(CloudContract, FiveFailedLogInsLockTheAccountEvenAgainstTheRightPassword) {
  std::string name, other;
  NewClient();
  CloudBackend& owner = SignedIn(&name);
  SignedIn(&other);
  CloudBackend& guesser = NewClient();
  const std::string password = "pw-" + name;
  // One failure short of the lock. If the good log-in that follows did not clear the count, the
  // first guess of the next loop would be the fifth failure and the second guess would already be
  // answered TooManyAttempts.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(LogIn(guesser, name, "guess" + std::to_string(i)).code, Code::InvalidLogin);
  ASSERT_FALSE(LogIn(owner, name, password)) << "four failures lock nothing";
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(LogIn(guesser, name, "guess" + std::to_string(i)).code, Code::InvalidLogin) << i;
  // The fifth wrong password is itself still answered InvalidLogin; the lock shows from the next
  // try on, whether the password is right or wrong.
  const CloudError locked = LogIn(guesser, name, password);
  EXPECT_EQ(locked.code, Code::TooManyAttempts) << locked.message;
  EXPECT_EQ(LogIn(guesser, name, "guess9").code, Code::TooManyAttempts);
  EXPECT_EQ(guesser.currentUser(), nullptr);
  // The same client gets in here, so the lock belongs to the account and not to the client that
  // did the guessing.
  EXPECT_FALSE(LogIn(guesser, other, "pw-" + other)) << "another account still signs in";
}

// Parse Server's own rate limits per address, on sign-ups and log-ins; they run with low counts
// (PA_PARSE_SIGNUP_LIMIT, PA_PARSE_LOGIN_LIMIT) in a server of their own. The embedded backend
// serves one device and has none.
TEST_P(CloudContract, ParseServerRateLimitsSignUpsAndLogInsPerAddress) {
  const char* signUps = std::getenv("PA_PARSE_SIGNUP_LIMIT");
  const char* logIns = std::getenv("PA_PARSE_LOGIN_LIMIT");
  // The null checks come before atoi, which must not be given a null pointer. Counts above 20 are
  // skipped too, because the loops below use up the whole allowance one request at a time.
  if (GetParam() != "Parse" || !signUps || !logIns || std::atoi(signUps) > 20 ||
      std::atoi(logIns) > 20) {
    GTEST_SKIP() << "needs a Parse Server with low limits";
  }
  CloudBackend& client = NewClient();
  std::string name;
  // Exactly the allowed number of sign-ups succeeds and the next is refused. The last name is
  // kept, so the log-ins below have an account to use.
  for (int i = 0; i < std::atoi(signUps); ++i) {
    name = UniqueName("rate");
    ASSERT_FALSE(SignUp(client, name, "pw-" + name)) << i;
  }
  const CloudError refused = SignUp(client, UniqueName("rate"), "pw");
  EXPECT_EQ(refused.code, Code::TooManyAttempts) << refused.message;
  // These log-ins all have the right password, so the refusal after them comes from the rate limit
  // and not from the lock on failed passwords.
  for (int i = 0; i < std::atoi(logIns); ++i)
    ASSERT_FALSE(LogIn(client, name, "pw-" + name)) << i;
  const CloudError tooMany = LogIn(client, name, "pw-" + name);
  EXPECT_EQ(tooMany.code, Code::TooManyAttempts) << tooMany.message;
}

TEST_P(CloudContract, APlayerWithItsItemsIsCreatedFoundFetchedAndSavedWhole) {
  std::string user;
  CloudBackend& owner = SignedIn(&user);
  auto player = NewPlayer(owner, "Taro", 1);
  ASSERT_FALSE(Save(owner, player));
  ASSERT_FALSE(player->objectId().empty());
  EXPECT_TRUE(player->createdAt().has_value());
  // The save fills in the very item objects the player holds, so they stop being new without being
  // fetched.
  for (int i = 0; i < 7; ++i) {
    ASSERT_FALSE(player->GetObject("item" + std::to_string(i))->isNew()) << i;
  }
  EXPECT_FALSE(player->isDirty());

  // The game changes items in place and saves only the player: the items must follow.
  player->Set("level", 2);
  player->Set("exp", 150);
  // The player holds pointers to its items, and their ids do not change here. The save therefore
  // has to look into each child for changes and not only at the player's own keys.
  player->GetObject("item3")->Set("item_id", 42);
  player->GetObject("item3")->Set("option0", 2);
  ASSERT_FALSE(Save(owner, player));
  EXPECT_FALSE(player->GetObject("item3")->isDirty());

  // Another device reads it as the title and the menu do: by user name, then each item.
  CloudBackend& reader = SignedIn();
  std::vector<CloudObjectPtr> found;
  ASSERT_FALSE(Find(reader, CloudQuery("player").WhereEqualTo("userName", user), found));
  ASSERT_EQ(found.size(), 1u);
  const auto& read = found[0];
  EXPECT_EQ(read->objectId(), player->objectId());
  EXPECT_EQ(read->GetString("playerName"), "Taro");
  EXPECT_EQ(read->GetInt("level"), 2);
  EXPECT_EQ(read->GetInt("exp"), 150);
  for (int i = 0; i < 7; ++i) {
    auto item = read->GetObject("item" + std::to_string(i));
    ASSERT_TRUE(item) << i;
    EXPECT_EQ(item->objectId(), player->GetObject("item" + std::to_string(i))->objectId());
    // A query brings the items as pointers with an id only; their fields are there only after a
    // Fetch of each.
    ASSERT_FALSE(Fetch(reader, item)) << i;
    // Slot 0 was created with item 1, slot 3 was changed to 42 in the second save, and the rest
    // kept 0.
    int wantId = i == 0 ? 1 : (i == 3 ? 42 : 0);
    EXPECT_EQ(item->GetInt("item_id"), wantId) << i;
    EXPECT_EQ(item->GetInt("option0"), i == 3 ? 2 : 0) << i;
    ASSERT_TRUE(item->acl());
    EXPECT_TRUE(item->acl()->publicRead);
    EXPECT_TRUE(item->acl()->CanWrite(owner.currentUser()->objectId));
  }
}

TEST_P(CloudContract, FieldKindsReadBackAsWritten) {
  CloudBackend& client = SignedIn();
  std::string id;
  // The hit points are larger than 32 bits can hold, so the backend must store and return them as
  // a 64-bit whole number.
  ASSERT_FALSE(kind_->Admin().Create("eventboss",
                                     {{"hp", 5000000000LL}, {"vit", 7}, {"enemyid", 12}},
                                     CloudAcl{true, true, {}, {}}, id));
  auto read = CloudObject::WithoutData("eventboss", id);
  ASSERT_FALSE(Fetch(client, read));
  EXPECT_EQ(read->GetLong("hp"), 5000000000LL);
  EXPECT_EQ(read->GetInt("vit"), 7);
  EXPECT_EQ(read->GetInt("enemyid"), 12);
  EXPECT_TRUE(read->updatedAt().has_value());

  auto player = NewPlayer(client, "日本語の名前", 3);
  ASSERT_FALSE(Save(client, player));
  auto again = CloudObject::WithoutData("player", player->objectId());
  ASSERT_FALSE(Fetch(client, again));
  EXPECT_EQ(again->GetString("playerName"), "日本語の名前");
  // The pointer carries its class name back, without which the item could not be fetched.
  EXPECT_EQ(again->GetObject("item0")->className(), "item");
}

TEST_P(CloudContract, QueriesFilterOrderAndLimit) {
  CloudBackend& client = SignedIn();
  // Levels far above anything else on a shared server, so the top of the ranking is ours.
  const int base =
      1000000 + static_cast<int>(std::hash<std::string>{}(UniqueName("l")) % 1000) * 100;
  // Bases lie 100 apart and the records reach only from base to base + 11, so runs that draw
  // different bases never share a level. The tag keeps the counted queries below to this run's
  // records.
  std::string tag = UniqueName("rank");
  // Twelve records under one name and past the game's levels: only the operators write such.
  for (int i = 0; i < 12; ++i) {
    std::string id;
    // 7 and 12 have no common factor, so (i * 7) % 12 gives each of 0 to 11 once, out of order: 0,
    // 7, 2, 9 and so on. Records written in level order could pass the sorting check by luck.
    ASSERT_FALSE(kind_->Admin().Create("player",
                                       {{"userName", tag},
                                        {"playerName", tag + "-" + std::to_string(i)},
                                        {"level", base + (i * 7) % 12},
                                        {"exp", 0}},
                                       CloudAcl{true, false, {}, {}}, id))
        << i;
  }
  std::vector<CloudObjectPtr> found;
  // Like the ranking, this query has no filter. The ten highest are base + 11 down to base + 2,
  // and the two lowest fall outside the limit.
  ASSERT_FALSE(Find(client, CloudQuery("player").OrderByDescending("level").Limit(10), found));
  ASSERT_EQ(found.size(), 10u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(found[i]->GetInt("level"), base + 11 - i) << i;

  struct Case {
    const char* what;
    CloudQuery query;
    std::size_t count;
  };
  // Above base + 8 lie 9, 10 and 11, hence three. A limit of 0 means no results, not an unlimited
  // query.
  const Case cases[] = {
      {"equal to a string", CloudQuery("player").WhereEqualTo("userName", tag), 12},
      {"equal to a number",
       CloudQuery("player").WhereEqualTo("userName", tag).WhereEqualTo("level", base + 4), 1},
      {"greater than",
       CloudQuery("player").WhereEqualTo("userName", tag).WhereGreaterThan("level", base + 8), 3},
      {"greater than the highest", CloudQuery("player").WhereGreaterThan("level", base + 11), 0},
      {"limit", CloudQuery("player").WhereEqualTo("userName", tag).Limit(5), 5},
      {"limit 0", CloudQuery("player").WhereEqualTo("userName", tag).Limit(0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same vector serves every case, so Find has to replace what it held; otherwise the counts
    // would add up.
    ASSERT_FALSE(Find(client, c.query, found));
    EXPECT_EQ(found.size(), c.count);
    for (const auto& o : found) {
      for (const auto& cond : c.query.conditions()) {
        if (cond.op == CloudQuery::Op::GreaterThan) {
          // The variant holds a 64-bit integer because the greater-than cases in this table all
          // compare with whole numbers. One with a fraction would make std::get throw.
          EXPECT_GT(o->GetLong(cond.key), std::get<std::int64_t>(cond.value));
        }
      }
    }
  }
}

TEST_P(CloudContract, AccessControlRefusesWhatACallerMayNotDo) {
  CloudBackend& owner = SignedIn();
  auto player = NewPlayer(owner, "Owner", 5);
  ASSERT_FALSE(Save(owner, player));

  // Another player reads the record (the ranking does) but cannot change it or its items.
  CloudBackend& other = SignedIn();
  auto theirs = CloudObject::WithoutData("player", player->objectId());
  ASSERT_FALSE(Fetch(other, theirs));
  theirs->Set("level", 999);
  // Only the presence of an error is asked for, not its code.
  EXPECT_TRUE(Save(other, theirs));
  // The item is changed without being fetched first; its id is enough for a write, so the refusal
  // has to come from the backend.
  auto item = theirs->GetObject("item0");
  item->Set("item_id", 777);
  EXPECT_TRUE(Save(other, item));

  // Read anew through the owner, since the other client's copies still hold the values that were
  // refused.
  auto check = CloudObject::WithoutData("player", player->objectId());
  ASSERT_FALSE(Fetch(owner, check));
  EXPECT_EQ(check->GetInt("level"), 5);
  ASSERT_FALSE(Fetch(owner, check->GetObject("item0")));
  EXPECT_EQ(check->GetObject("item0")->GetInt("item_id"), 1);

  // The operators' records: players read "version" but never write or create one.
  std::vector<CloudObjectPtr> found;
  ASSERT_FALSE(Find(other, CloudQuery("version"), found));
  // The backend under test must already hold a version record when the test starts; without one
  // there would be nothing to try the forbidden write on.
  ASSERT_FALSE(found.empty());
  found[0]->Set("exp", 100000);
  EXPECT_TRUE(Save(other, found[0]));
  auto forged = CloudObject::Create("version");
  forged->Set("android", "9.9.9");
  EXPECT_TRUE(Save(other, forged));
  // A refused create must leave the object without an id, or the next save would treat it as a
  // change to a record that isn't there.
  EXPECT_TRUE(forged->isNew());
  Json version;
  ASSERT_FALSE(kind_->Admin().GetVersion(version));
  EXPECT_NE(version.value("exp", 0), 100000);

  struct Case {
    const char* what;
    std::function<CloudError(CloudBackend&)> run;
  };
  // A client's write must not make a class or a key as a side effect; both have to exist
  // beforehand. A query on an unknown class is an error too, not an empty result.
  const Case refused[] = {
      {"a class nobody made",
       [](CloudBackend& c) {
         auto o = CloudObject::Create("nosuchclass");
         o->Set("a", 1);
         return Save(c, o);
       }},
      {"a key the class does not have",
       [](CloudBackend& c) {
         auto o = CloudObject::Create("zonbi");
         o->Set("cheat", 1);
         return Save(c, o);
       }},
      {"a query on a class nobody made",
       [](CloudBackend& c) {
         std::vector<CloudObjectPtr> f;
         return Find(c, CloudQuery("nosuchclass"), f);
       }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    CloudError e = c.run(other);
    EXPECT_TRUE(e);
    EXPECT_FALSE(e.message.empty());
  }
}

TEST_P(CloudContract, EventBossesAreForSignedInPlayersOnly) {
  std::string id;
  ASSERT_FALSE(kind_->Admin().CreateBoss(100, 3, 12, id));
  CloudBackend& anonymous = NewClient();
  std::vector<CloudObjectPtr> found;
  // Without a session the answer is an error and not an empty list, so the game can tell "not
  // signed in" from "no event running".
  EXPECT_EQ(Find(anonymous, CloudQuery("eventboss").WhereGreaterThan("hp", 0), found).code,
            Code::AccessDenied);

  CloudBackend& player = SignedIn();
  // The high limit leaves room for bosses made by other tests, which could otherwise crowd this
  // one out of the result.
  ASSERT_FALSE(Find(player, CloudQuery("eventboss").WhereGreaterThan("hp", 0).Limit(1000), found));
  bool seen = false;
  for (const auto& o : found) {
    EXPECT_GT(o->GetLong("hp"), 0);
    seen = seen || o->objectId() == id;
  }
  EXPECT_TRUE(seen);
  // A defeated boss no longer answers the event query.
  ASSERT_FALSE(kind_->Admin().RefillBoss(id, 0));
  ASSERT_FALSE(Find(player, CloudQuery("eventboss").WhereGreaterThan("hp", 0).Limit(1000), found));
  for (const auto& o : found)
    EXPECT_NE(o->objectId(), id);
}

TEST_P(CloudContract, PlayersOnlyLowerABosssHitPoints) {
  std::string id;
  ASSERT_FALSE(kind_->Admin().CreateBoss(300, 3, 12, id));
  CloudBackend& player = SignedIn();
  struct Case {
    const char* what;
    std::function<void(CloudObject&)> change;
    bool allowed;
  };
  // All the cases work on one boss. The refused ones come first and leave it at 300, then it is
  // set to 250 and lowered by 50 to 200. Half a hit point is below 300 and still refused, since
  // hit points are whole numbers.
  const Case cases[] = {
      {"raise hp", [](CloudObject& b) { b.Set("hp", 1000000); }, false},
      {"change vit", [](CloudObject& b) { b.Set("vit", 0); }, false},
      {"change enemyid", [](CloudObject& b) { b.Set("enemyid", 1); }, false},
      {"raise maxhp", [](CloudObject& b) { b.Set("maxhp", 1000000); }, false},
      {"lower maxhp", [](CloudObject& b) { b.Set("maxhp", 1); }, false},
      {"increment hp", [](CloudObject& b) { b.Increment("hp", 50); }, false},
      {"take its access away",
       [](CloudObject& b) {
         b.SetAcl(CloudAcl{true, false, {}, {}});
       },
       false},
      {"a fraction of hp", [](CloudObject& b) { b.Set("hp", 0.5); }, false},
      {"lower hp", [](CloudObject& b) { b.Set("hp", 250); }, true},
      {"decrement hp", [](CloudObject& b) { b.Increment("hp", -50); }, true},
  };
  std::int64_t expected = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto boss = CloudObject::WithoutData("eventboss", id);
    ASSERT_FALSE(Fetch(player, boss));
    c.change(*boss);
    CloudError e = Save(player, boss);
    EXPECT_EQ(!e, c.allowed) << e.message;
    // The first letter tells the allowed "lower hp" from "decrement hp". "lower maxhp" also starts
    // with l but is not allowed and never gets here. Another allowed case would need its own
    // expected value.
    if (c.allowed) expected = c.what[0] == 'l' ? 250 : expected - 50;
    // Reads the stored record instead of the local copy and checks all four fields, so a refused
    // write can't have got through in part.
    auto check = CloudObject::WithoutData("eventboss", id);
    ASSERT_FALSE(Fetch(player, check));
    EXPECT_EQ(check->GetLong("hp"), expected);
    EXPECT_EQ(check->GetLong("vit"), 3);
    EXPECT_EQ(check->GetLong("enemyid"), 12);
    EXPECT_EQ(check->GetLong("maxhp"), 300);
  }
}

// The maximum the Event screens measure a boss by is what the operators last filled it to.
TEST_P(CloudContract, TheOperatorsWriteABosssMaximumOnCreateAndRefill) {
  std::string id;
  ASSERT_FALSE(kind_->Admin().CreateBoss(300, 3, 12, id));
  CloudBackend& player = SignedIn();
  struct Step {
    const char* what;
    std::int64_t refill;  // -1: as created
    std::int64_t hp, maxhp;
  };
  // The steps build on each other. A refill sets both numbers, even when it is lower than before,
  // while ending the event with 0 clears only hp and leaves the maximum of 500 from the step
  // before.
  const Step steps[] = {
      {"created", -1, 300, 300},
      {"refilled higher", 900, 900, 900},
      {"refilled lower", 500, 500, 500},
      {"ended", 0, 0, 500},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.refill >= 0) {
      ASSERT_FALSE(kind_->Admin().RefillBoss(id, s.refill));
    }
    auto check = CloudObject::WithoutData("eventboss", id);
    ASSERT_FALSE(Fetch(player, check));
    EXPECT_EQ(check->GetLong("hp"), s.hp);
    EXPECT_EQ(check->GetLong("maxhp"), s.maxhp);
  }
  // A boss created with nothing left still has a maximum the game can divide by.
  ASSERT_FALSE(kind_->Admin().CreateBoss(0, 3, 12, id));
  auto empty = CloudObject::WithoutData("eventboss", id);
  ASSERT_FALSE(Fetch(player, empty));
  EXPECT_EQ(empty->GetLong("maxhp"), 1);
}

TEST_P(CloudContract, ABossNeverGoesBelowZeroHitPoints) {
  std::string id;
  ASSERT_FALSE(kind_->Admin().CreateBoss(300, 3, 12, id));
  CloudBackend& player = SignedIn();
  struct Case {
    const char* what;
    std::function<void(CloudObject&)> change;
  };
  // The first case takes the boss from 300 to 0 and the other two start from there. Too large a
  // hit is no error: the save succeeds and the stored value stops at 0.
  const Case cases[] = {
      {"set far below 0", [](CloudObject& b) { b.Set("hp", -1000000000000LL); }},
      {"decrement past 0", [](CloudObject& b) { b.Increment("hp", -1000000); }},
      {"decrement at 0", [](CloudObject& b) { b.Increment("hp", -1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto boss = CloudObject::WithoutData("eventboss", id);
    ASSERT_FALSE(Fetch(player, boss));
    c.change(*boss);
    CloudError e = Save(player, boss);
    EXPECT_FALSE(e) << e.message;
    auto check = CloudObject::WithoutData("eventboss", id);
    ASSERT_FALSE(Fetch(player, check));
    EXPECT_EQ(check->GetLong("hp"), 0);
  }
}

TEST_P(CloudContract, APlayerRecordCarriesItsOwnersNameAndThereIsOnePerAccount) {
  std::string victim;
  CloudBackend& owner = SignedIn(&victim);
  std::string cheatName;
  CloudBackend& cheat = SignedIn(&cheatName);

  // A record made in another player's name is refused.
  auto fake = NewPlayer(cheat, "Fake", 1);
  // The record keeps the caller's own ACL and only the name is another's, so it is the name that
  // gets it refused.
  fake->Set("userName", victim);
  EXPECT_EQ(Save(cheat, fake).code, Code::AccessDenied);
  auto nameless = NewPlayer(cheat, "Nameless", 1);
  nameless->Set("userName", "");
  EXPECT_EQ(Save(cheat, nameless).code, Code::AccessDenied);

  // Their own record, once; not a second; and not renamed after another player.
  auto mine = NewPlayer(cheat, "Mine", 1);
  ASSERT_FALSE(Save(cheat, mine));
  // The record has the right name and ACL and valid values; the only thing against it is that the
  // account already has one.
  auto second = NewPlayer(cheat, "Second", 1);
  EXPECT_EQ(Save(cheat, second).code, Code::AccessDenied);
  mine->Set("userName", victim);
  EXPECT_EQ(Save(cheat, mine).code, Code::AccessDenied);

  // The real owner still makes theirs, and the lookup by name finds only it.
  ASSERT_FALSE(Save(owner, NewPlayer(owner, "Real", 1)));
  std::vector<CloudObjectPtr> found;
  ASSERT_FALSE(Find(owner, CloudQuery("player").WhereEqualTo("userName", victim), found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetString("playerName"), "Real");
}

TEST_P(CloudContract, APlayerRecordOutsideTheGamesRangesIsRefused) {
  CloudBackend& other = SignedIn();
  auto theirs = NewPlayer(other, "Other", 1);
  ASSERT_FALSE(Save(other, theirs));
  // This item exists and can be read by all, so the case that uses its id fails on ownership and
  // not on a missing item.
  const std::string theirItem = theirs->GetObject("item3")->objectId();

  CloudBackend& client = SignedIn();
  auto player = NewPlayer(client, "Ranged", 1);
  ASSERT_FALSE(Save(client, player));
  struct Case {
    const char* what;
    std::function<void(CloudObject&)> change;
    bool allowed;
  };
  // The increment case shows that the resulting level is checked, not just values set directly: 1
  // + 5000 is past 1000. Exchanging two slots is fine, as both items belong to this player.
  const Case cases[] = {
      {"level 0", [](CloudObject& p) { p.Set("level", 0); }, false},
      {"level 1001", [](CloudObject& p) { p.Set("level", 1001); }, false},
      {"level raised past 1000", [](CloudObject& p) { p.Increment("level", 5000); }, false},
      {"a fraction of a level", [](CloudObject& p) { p.Set("level", 2.5); }, false},
      {"negative experience", [](CloudObject& p) { p.Set("exp", -1); }, false},
      {"another player's item in a slot",
       [&](CloudObject& p) { p.Set("item3", CloudObject::WithoutData("item", theirItem)); }, false},
      {"an item that does not exist",
       [](CloudObject& p) { p.Set("item3", CloudObject::WithoutData("item", "nosuchitem")); },
       false},
      {"level 1000 and experience",
       [](CloudObject& p) {
         p.Set("level", 1000);
         p.Set("exp", 2000000000);
       },
       true},
      {"slots exchanged",
       [](CloudObject& p) {
         auto first = p.GetObject("item0");
         p.Set("item0", p.GetObject("item1"));
         p.Set("item1", first);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh copy, so a change that was refused is not sent again with the
    // next one.
    auto record = CloudObject::WithoutData("player", player->objectId());
    ASSERT_FALSE(Fetch(client, record));
    // Taken before the change, as the level a refused write must leave in place.
    const std::int64_t level = record->GetLong("level");
    c.change(*record);
    CloudError e = Save(client, record);
    EXPECT_EQ(!e, c.allowed) << e.message;
    auto check = CloudObject::WithoutData("player", player->objectId());
    ASSERT_FALSE(Fetch(client, check));
    if (!c.allowed) {
      EXPECT_EQ(check->GetLong("level"), level);
      EXPECT_NE(check->GetObject("item3")->objectId(), theirItem);
    }
  }
  // A new record is held to the same ranges.
  CloudBackend& fresh = SignedIn();
  EXPECT_TRUE(Save(fresh, NewPlayer(fresh, "Too high", 5000)));
}

TEST_P(CloudContract, AZonbiRecordCarriesItsOwnersNameAndThereIsOnePerAccount) {
  std::string victim;
  CloudBackend& owner = SignedIn(&victim);
  CloudBackend& cheat = SignedIn();
  // Builds a record that is in order apart from what the caller passes in: the ACL names the
  // client's own user, while userName may be someone else's.
  auto zonbi = [](CloudBackend& client, const std::string& userName, int stage) {
    auto record = CloudObject::Create("zonbi");
    record->SetAcl(CloudAcl::PublicReadOwnerWrite(client.currentUser()->objectId));
    record->Set("userName", userName);
    record->Set("stage", stage);
    record->Set("point", 0);
    return record;
  };
  // Made in the victim's name, so that the victim's client would find it first: refused.
  EXPECT_EQ(Save(cheat, zonbi(cheat, victim, 99)).code, Code::AccessDenied);
  auto mine = zonbi(cheat, cheat.currentUser()->userName, 1);
  ASSERT_FALSE(Save(cheat, mine));
  EXPECT_EQ(Save(cheat, zonbi(cheat, cheat.currentUser()->userName, 2)).code, Code::AccessDenied);
  // Renaming one's own existing record is refused as well, otherwise the check at creation could
  // be passed by first saving under the right name.
  mine->Set("userName", victim);
  EXPECT_EQ(Save(cheat, mine).code, Code::AccessDenied);

  // The owner's first record still goes through, and the stage of 3 tells it from the 99 of the
  // refused one.
  ASSERT_FALSE(Save(owner, zonbi(owner, victim, 3)));
  std::vector<CloudObjectPtr> found;
  ASSERT_FALSE(Find(owner, CloudQuery("zonbi").WhereEqualTo("userName", victim), found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetLong("stage"), 3);
}

// Every number a player's client writes is a whole number the game can make, and every name
// one the ranking can show; the stored record keeps its values when a write is refused.
TEST_P(CloudContract, RecordsHoldOnlyWholeNumbersInRangeAndNamesByTheGamesRule) {
  CloudBackend& client = SignedIn();
  auto player = NewPlayer(client, "Ranged", 1);
  ASSERT_FALSE(Save(client, player));
  auto zonbi = CloudObject::Create("zonbi");
  zonbi->SetAcl(CloudAcl::PublicReadOwnerWrite(client.currentUser()->objectId));
  zonbi->Set("userName", client.currentUser()->userName);
  zonbi->Set("stage", 0);
  zonbi->Set("point", 0);
  ASSERT_FALSE(Save(client, zonbi));
  const std::string ids[] = {player->objectId(), player->GetObject("item3")->objectId(),
                             zonbi->objectId()};
  // Target indexes both ids and classes, so the three lists must keep the same order.
  enum Target { kPlayer, kItem, kZonbi };
  const char* classes[] = {"player", "item", "zonbi"};
  struct Case {
    const char* what;
    Target target;
    std::function<void(CloudObject&)> change;
    bool allowed;
  };
  // The case that uses this string captures it by reference, so it has to outlive the table.
  const std::string longName(1 << 20, 'A');
  // Limits are tried from both sides where possible: 100000000 points pass and 100000001 do not.
  // Eleven characters are refused, yet the last name passes with its two blanks on either side, so
  // only the ten characters between them count.
  const Case cases[] = {
      {"item id past the catalogue", kItem, [](CloudObject& o) { o.Set("item_id", 99999); }, false},
      {"negative item id", kItem, [](CloudObject& o) { o.Set("item_id", -1); }, false},
      {"item experience 2^62", kItem, [](CloudObject& o) { o.Set("exp", std::int64_t{1} << 62); },
       false},
      {"negative limit breaks", kItem, [](CloudObject& o) { o.Set("option0", -7); }, false},
      {"a reserved count set", kItem, [](CloudObject& o) { o.Set("option1", 5); }, false},
      {"a fraction of item experience", kItem, [](CloudObject& o) { o.Set("exp", 1.5); }, false},
      {"an item the game makes", kItem,
       [](CloudObject& o) {
         o.Set("item_id", 800);
         o.Set("exp", 9999);
         o.Set("option0", 5);
       },
       true},
      {"Zonbi stage -5", kZonbi, [](CloudObject& o) { o.Set("stage", -5); }, false},
      {"Zonbi stage past any room", kZonbi, [](CloudObject& o) { o.Set("stage", 1000000); }, false},
      {"Zonbi points past the cap", kZonbi, [](CloudObject& o) { o.Set("point", 100000001); },
       false},
      {"negative Zonbi points", kZonbi, [](CloudObject& o) { o.Set("point", -1); }, false},
      {"Zonbi points raised past the cap", kZonbi,
       [](CloudObject& o) { o.Increment("point", 200000000); }, false},
      {"a Zonbi game's progress", kZonbi,
       [](CloudObject& o) {
         o.Set("stage", 12);
         o.Set("point", 100000000);
       },
       true},
      {"a megabyte of name", kPlayer, [&](CloudObject& o) { o.Set("playerName", longName); },
       false},
      {"eleven characters", kPlayer, [](CloudObject& o) { o.Set("playerName", "ABCDEFGHIJK"); },
       false},
      {"blanks only", kPlayer, [](CloudObject& o) { o.Set("playerName", " \u3000 "); }, false},
      {"a terminal escape", kPlayer,
       [](CloudObject& o) { o.Set("playerName", "\x1b[2J\x1b[31mX"); }, false},
      {"a right-to-left override", kPlayer,
       [](CloudObject& o) { o.Set("playerName", "ab\u202Ecd"); }, false},
      {"a zero-width joiner", kPlayer, [](CloudObject& o) { o.Set("playerName", "a\u200Db"); },
       false},
      {"a name that is not text", kPlayer, [](CloudObject& o) { o.Set("playerName", 5); }, false},
      {"ten characters within blanks", kPlayer,
       [](CloudObject& o) { o.Set("playerName", "  ゆうしゃのなまえです  "); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto record = CloudObject::WithoutData(classes[c.target], ids[c.target]);
    ASSERT_FALSE(Fetch(client, record));
    // This is a copy of the object and not of the pointer, so it keeps the stored values while the
    // change is made to record.
    const auto before = *record;
    c.change(*record);
    CloudError e = Save(client, record);
    EXPECT_EQ(!e, c.allowed) << e.message;
    if (c.allowed) continue;
    EXPECT_EQ(e.code, Code::InvalidInput) << e.message;
    auto check = CloudObject::WithoutData(classes[c.target], ids[c.target]);
    ASSERT_FALSE(Fetch(client, check));
    // One key list serves all three classes. A key the class does not have reads the same from
    // both copies and so passes.
    for (const char* key : {"item_id", "exp", "option0", "option1", "stage", "point", "level"})
      EXPECT_EQ(check->GetFloat(key), before.GetFloat(key)) << key;
    EXPECT_EQ(check->GetString("playerName"), before.GetString("playerName"));
  }
}

TEST_P(CloudContract, IncrementsFromTwoClientsInterleaveWithoutLoss) {
  std::string id;
  ASSERT_FALSE(kind_->Admin().CreateBoss(1000, 0, 1, id));
  CloudBackend& a = SignedIn();
  CloudBackend& b = SignedIn();
  auto bossA = CloudObject::WithoutData("eventboss", id);
  auto bossB = CloudObject::WithoutData("eventboss", id);
  ASSERT_FALSE(Fetch(a, bossA));
  ASSERT_FALSE(Fetch(b, bossB));

  // Both clients hold the same stale value and take hits off it, with saves in flight on
  // both at once: an increment the backend performs loses none of them.
  int pending = 0, failures = 0;
  for (int round = 0; round < 10; ++round) {
    // Client a takes 3 and client b takes 5 in each round. Neither fetches again, so writing back
    // a computed value instead of an increment would overwrite the other's hits.
    for (auto [client, boss, amount] : {std::tuple{&a, bossA, -3}, std::tuple{&b, bossB, -5}}) {
      boss->Increment("hp", amount);
      ++pending;
      client->Save(boss, [&](const CloudError& e) {
        failures += e ? 1 : 0;
        --pending;
      });
    }
    // PumpUntil pumps only b, so the condition pumps a; without that a's callback would not run
    // and the wait would time out.
    auto both = [&] {
      a.Pump();
      return pending == 0;
    };
    ASSERT_TRUE(PumpUntil(b, both));
  }
  EXPECT_EQ(failures, 0);
  auto check = CloudObject::WithoutData("eventboss", id);
  ASSERT_FALSE(Fetch(a, check));
  // Ten rounds of 3 and of 5 take 80 off the 1000, which leaves 920.
  EXPECT_EQ(check->GetLong("hp"), 1000 - 10 * 3 - 10 * 5);
  // Each client's copy holds a value the backend actually had, never its own guess.
  EXPECT_LE(bossA->GetLong("hp"), 1000 - 10 * 3);
  // Together with the line above this bounds a's copy: after its last save its own 30 are off, so
  // at most 970, and b can have taken at most 50 more, so at least 920.
  EXPECT_GE(bossA->GetLong("hp"), 1000 - 80);
}

TEST_P(CloudContract, PlayersWearABossDownToZeroAndNoFurther) {
  std::string id;
  ASSERT_FALSE(kind_->Admin().CreateBoss(40, 0, 1, id));
  CloudBackend& player = SignedIn();
  // 40 less 30 leaves 10; the hit of 25 goes past the end and stops at 0; the hit of 5 on a fallen
  // boss changes nothing but is still accepted.
  for (int hit : {30, 25, 5}) {
    SCOPED_TRACE(hit);
    auto boss = CloudObject::WithoutData("eventboss", id);
    // The boss is not fetched first. An increment needs only the id, and the backend does the
    // subtraction on the value it holds.
    boss->Increment("hp", -hit);
    ASSERT_FALSE(Save(player, boss));
    auto check = CloudObject::WithoutData("eventboss", id);
    ASSERT_FALSE(Fetch(player, check));
    EXPECT_EQ(check->GetLong("hp"), hit == 30 ? 10 : 0);
  }
  // A fallen boss is gone from the query of live ones.
  std::vector<CloudObjectPtr> found;
  ASSERT_FALSE(Find(player, CloudQuery("eventboss").WhereGreaterThan("hp", 0).Limit(1000), found));
  for (const auto& o : found)
    EXPECT_NE(o->objectId(), id);
}

TEST_P(CloudContract, AWriteSentAgainUnderItsWriteIdCountsOnce) {
  std::string id;
  ASSERT_FALSE(kind_->Admin().CreateBoss(1000, 0, 1, id));
  CloudBackend& player = SignedIn();
  const std::string writeId = UniqueName("w");
  // The first attempt was applied but, as after a time-out, its sender never learnt it: the
  // second attempt is a fresh copy of the same write under the same id.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    auto boss = CloudObject::WithoutData("eventboss", id);
    boss->Increment("hp", -30);
    boss->SetWriteId(writeId);
    ASSERT_FALSE(Save(player, boss));
    // The repeated write is reported as a success like the first one. Both attempts clear the
    // write id and the pending increment, so the object's next save does not send the same hit
    // again.
    EXPECT_EQ(boss->writeId(), "");
    EXPECT_TRUE(boss->pendingIncrements().empty());
  }
  // Another write id is another write.
  auto next = CloudObject::WithoutData("eventboss", id);
  next->Increment("hp", -5);
  next->SetWriteId(UniqueName("w"));
  ASSERT_FALSE(Save(player, next));
  // This object was never fetched, so its 965 comes from the save's answer: 1000 - 30 - 5, with
  // the repeated -30 counted once.
  EXPECT_EQ(next->GetLong("hp"), 965);
  auto check = CloudObject::WithoutData("eventboss", id);
  ASSERT_FALSE(Fetch(player, check));
  EXPECT_EQ(check->GetLong("hp"), 965);

  auto forged = CloudObject::WithoutData("eventboss", id);
  forged->Increment("hp", -5);
  // A line break in the id would begin a new header line wherever the id is sent in an HTTP
  // header, so an id with such characters is refused as bad input.
  forged->SetWriteId("w1\r\nX-Parse-Master-Key: guess");
  EXPECT_EQ(Save(player, forged).code, CloudError::Code::InvalidInput);
}

TEST_P(CloudContract, AWriteIdOfAFailedWriteIsSpentOnParseSoATryAgainTakesANewOne) {
  std::string id;
  ASSERT_FALSE(kind_->Admin().CreateBoss(1000, 0, 1, id));
  CloudBackend& player = SignedIn();
  const std::string writeId = UniqueName("w");
  auto refused = CloudObject::WithoutData("eventboss", id);
  refused->Increment("hp", 30);  // raising a boss: the server's rule refuses it
  refused->SetWriteId(writeId);
  EXPECT_TRUE(Save(player, refused));
  // Parse Server stored the id before its rule refused the write: the id is answered as a
  // duplicate from now on and nothing under it is applied. The embedded store keeps an id in
  // the write's own transaction, so a refused write leaves none.
  auto sameId = CloudObject::WithoutData("eventboss", id);
  sameId->Increment("hp", -30);
  sameId->SetWriteId(writeId);
  // Both kinds of backend report success, but only the embedded one has applied the hit. The
  // caller can't see the difference from the error alone, which is why a write that failed must be
  // tried again under a new id.
  ASSERT_FALSE(Save(player, sameId));
  auto check = CloudObject::WithoutData("eventboss", id);
  ASSERT_FALSE(Fetch(player, check));
  // Both embedded variants take the 30 off here and stand at 970; on Parse the boss still has
  // 1000.
  const std::int64_t afterSameId = GetParam() == "Parse" ? 1000 : 970;
  EXPECT_EQ(check->GetLong("hp"), afterSameId);
  // Under a new id the write counts on every backend.
  auto newId = CloudObject::WithoutData("eventboss", id);
  newId->Increment("hp", -30);
  newId->SetWriteId(UniqueName("w"));
  ASSERT_FALSE(Save(player, newId));
  // The same object is fetched again, which replaces the value it held from the earlier read.
  ASSERT_FALSE(Fetch(player, check));
  EXPECT_EQ(check->GetLong("hp"), afterSameId - 30);
}

TEST_P(CloudContract, BadInputFailsThroughTheCallbackAndWritesNothing) {
  std::string user;
  CloudBackend& client = SignedIn(&user);
  struct Case {
    const char* what;
    std::function<void(CloudObject&)> spoil;
  };
  const Case cases[] = {
      {"key with a space", [](CloudObject& o) { o.Set("bad key", 1); }},
      {"key starting with a digit", [](CloudObject& o) { o.Set("1st", 1); }},
      {"the backend's own key", [](CloudObject& o) { o.Set("objectId", "x"); }},
      {"oversized string",
       [](CloudObject& o) {
         o.Set("playerName", std::string(CloudLimits::kMaxStringBytes + 1, 'x'));
       }},
      {"not UTF-8", [](CloudObject& o) { o.Set("playerName", std::string("\xff\xfe")); }},
      {"not a number", [](CloudObject& o) { o.Set("exp", std::nan("")); }},
      {"wrong kind for the key", [](CloudObject& o) { o.Set("level", "high"); }},
      {"bad class of a child",
       [](CloudObject& o) { o.Set("item0", CloudObject::Create("bad-class")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils one thing in a new, otherwise valid player, so the error can only come from
    // that change. In the last case the fault sits in a child, and the player must not be created
    // either.
    auto player = NewPlayer(client, "p", 1);
    c.spoil(*player);
    CloudError e = Save(client, player);
    EXPECT_TRUE(e);
    EXPECT_FALSE(e.message.empty());
    // No id was handed out, so the same object could be corrected and saved as a new one.
    EXPECT_TRUE(player->isNew());
  }
  // The user made no valid player, so one bad record that was stored after all would show up here.
  std::vector<CloudObjectPtr> found;
  ASSERT_FALSE(Find(client, CloudQuery("player").WhereEqualTo("userName", user), found));
  EXPECT_TRUE(found.empty());

  // A class name, a filter key, a sort key and a limit are each wrong once. A negative limit is an
  // error, while the filter test above shows that 0 is allowed.
  const CloudQuery badQueries[] = {
      CloudQuery("bad class"),
      CloudQuery("player").WhereEqualTo("user name", "x"),
      CloudQuery("player").OrderByDescending("1level"),
      CloudQuery("player").Limit(-1),
  };
  for (const auto& q : badQueries) {
    EXPECT_EQ(Find(client, q, found).code, Code::InvalidInput) << q.className();
  }
}

TEST_P(CloudContract, AStoppedServerFailsThroughTheCallback) {
  // A kind without a server returns null and skips the test.
  auto dead = kind_->DeadClient();
  if (!dead) GTEST_SKIP() << "this backend has no server to stop";
  struct Case {
    const char* what;
    std::function<CloudError(CloudBackend&)> run;
  };
  // One call of each sort. A failed connection has to reach the callback as a Network error; a
  // callback that never ran would leave the game waiting.
  const Case cases[] = {
      {"log-in", [](CloudBackend& c) { return LogIn(c, "someone", "pw"); }},
      {"query",
       [](CloudBackend& c) {
         std::vector<CloudObjectPtr> f;
         return Find(c, CloudQuery("version"), f);
       }},
      {"save",
       [](CloudBackend& c) {
         auto o = CloudObject::Create("zonbi");
         o->Set("stage", 1);
         return Save(c, o);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CloudError e = c.run(*dead);
    EXPECT_EQ(e.code, Code::Network) << e.message;
  }
}

TEST_P(CloudContract, PushRegistrationFinishesOnceForEachListener) {
  CloudBackend& client = NewClient();
  int calls = 0;
  // Starts with a text, so that nullopt at the end proves the handler ran and reported success.
  std::optional<std::string> error = "unset";
  int id = client.AddRegistrationHandler([&](const std::optional<std::string>& e) {
    ++calls;
    error = e;
  });
  ASSERT_TRUE(PumpUntil(client, [&] { return calls > 0; }));
  EXPECT_EQ(error, std::nullopt);
  // The handler refers to local variables, and the client lives on until TearDown, so it is
  // removed before the test body ends.
  client.RemoveHandler(id);
  // The extra pumps give a second call time to show up; the count has to stay at 1.
  for (int i = 0; i < 20; ++i)
    client.Pump();
  EXPECT_EQ(calls, 1);
}

// The empty first argument leaves the suite name without a prefix, and each test is named after
// its parameter. SetUp and some tests compare these strings, so a renamed one must be changed
// there too.
INSTANTIATE_TEST_SUITE_P(, CloudContract, ::testing::Values("Embedded", "EmbeddedInPump", "Parse"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace pa::cloud::testing

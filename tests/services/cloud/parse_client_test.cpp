// The Parse client against a scripted HTTP server on loopback: answers a real server would
// never give, servers that hang or hang up, and what the client may and may not retry.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "contract_fixture.h"
#include "platform/access/cloud_object_access.h"
#include "services/cloud/parse_backend.h"

namespace pa::cloud::testing {
namespace {

using Code = CloudError::Code;

// Answers each request with what `reply` returns for its request line; an empty answer
// hangs up without a word, "HANG" keeps the connection open and silent.
class ScriptedServer {
 public:
  // The port is chosen by the kernel and read back, so Url is valid as soon as the constructor
  // returns. The thread starts last, in the body and not in the initialiser list, because Serve
  // uses members declared after thread_. Since listen has already run, a client that connects
  // before the first accept waits in the queue.
  explicit ScriptedServer(std::function<std::string(const std::string&)> reply)
      : reply_(std::move(reply)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread is joined before any descriptor is closed, as Serve may still be using them. After
  // the join held_ can be read without a lock.
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    for (int c : held_)
      close(c);
    close(fd_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/parse"; }
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Handles one connection at a time and one request per connection. The 20 ms poll limit lets an
  // idle loop notice stop_ soon, so the destructor does not wait for another client.
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string data;
      char buf[4096];
      // Headers, then the body its length announces.
      while (data.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, n);
      }
      auto end = data.find("\r\n\r\n");
      auto lengthAt = data.find("Content-Length: ");
      // The length counts only if it stands before the blank line; the same text inside a body is
      // ignored. The 16 skips "Content-Length: " and the 4 is the blank line's own bytes: with end
      // at 100 and a length of 20, reading goes on until 124 bytes are there.
      if (end != std::string::npos && lengthAt != std::string::npos && lengthAt < end) {
        std::size_t length = std::stoul(data.substr(lengthAt + 16));
        while (data.size() < end + 4 + length) {
          ssize_t n = read(c, buf, sizeof buf);
          if (n <= 0) break;
          data.append(buf, n);
        }
      }
      std::string line = data.substr(0, data.find("\r\n"));
      {
        // The request is recorded before the reply is worked out, so once a client has its answer
        // or sees the hang-up, Requests already includes it. The tests rely on this when they
        // count right after a call returns.
        std::lock_guard lock(mutex_);
        requests_.push_back(data);
      }
      std::string answer = reply_(line);
      if (answer == "HANG") {
        held_.push_back(c);
        continue;
      }
      if (!answer.empty()) {
        // The status is 200 for every scripted answer, so a client can only judge it by its body.
        // The close header matches the close below: each further request needs a new connection.
        std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            "Connection: close\r\nContent-Length: " +
            std::to_string(answer.size()) + "\r\n\r\n" + answer;
        (void)!write(c, response.data(), response.size());
      }
      close(c);
    }
  }

  // Runs on the server's thread, so whatever it captures by reference must outlive the server.
  std::function<std::string(const std::string&)> reply_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  // Written by the server's thread and copied out by Requests, both under mutex_.
  std::vector<std::string> requests_;
  std::vector<int> held_;
};

// The default limit of 15 s stays under the 30 s that the synchronous helpers wait, so a slow
// answer ends as the client's error and not as the helper's time-out.
std::unique_ptr<ParseCloudBackend> Client(const std::string& url, long timeoutMs = 15000) {
  ParseCloudBackend::Settings settings{url, "app", "client-key", "", 2000, timeoutMs};
  std::string error;
  auto client = ParseCloudBackend::Create(settings, error);
  EXPECT_TRUE(client) << error;
  return client;
}

TEST(ParseClient, MalformedAnswersFailClearly) {
  struct Case {
    const char* what;
    std::string answer;
  };
  const Case cases[] = {
      {"not JSON", "<html>oops</html>"},
      {"JSON but not an object", "[1,2,3]"},
      {"no results", R"({"count": 3})"},
      {"results not a list", R"({"results": {"a": 1}})"},
      {"an object without an id", R"({"results": [{"level": 3}]})"},
      {"an id that is no id", R"({"results": [{"objectId": "../../x"}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own server. The client is declared after it and therefore destroyed
    // first, while the server is still running.
    ScriptedServer server([&](const std::string&) { return c.answer; });
    auto client = Client(server.Url());
    std::vector<CloudObjectPtr> found;
    CloudError e = Find(*client, CloudQuery("player"), found);
    EXPECT_EQ(e.code, Code::BadResponse) << e.message;
    // Find hands over whatever the callback delivered, so this shows that a refused answer brings
    // no objects along.
    EXPECT_TRUE(found.empty());
  }
}

TEST(ParseClient, ValidationRefusesAnswersThatDoNotFitTheQuery) {
  ScriptedServer server([](const std::string&) {
    return R"({"results": [{"objectId": "a1", "userName": "mallory", "level": 3}]})";
  });
  auto client = Client(server.Url());
  auto query = CloudQuery("player").WhereEqualTo("userName", "alice");
  std::vector<CloudObjectPtr> found;
  // Without validation the stray object is accepted: the query asks for alice and gets mallory.
  EXPECT_FALSE(Find(*client, query, found));
  EXPECT_EQ(found.size(), 1u);
  client->SetResponseValidation(true);
  EXPECT_EQ(Find(*client, query, found).code, Code::BadResponse);
  // One object is already more than a limit of 0. The last query shows that validation lets a
  // fitting answer through, since level 3 is greater than 2.
  EXPECT_EQ(Find(*client, CloudQuery("player").Limit(0), found).code, Code::BadResponse);
  EXPECT_FALSE(Find(*client, CloudQuery("player").WhereGreaterThan("level", 2), found));
}

TEST(ParseClient, ASilentServerTimesOutThroughTheCallback) {
  // The connection stays open, so the client sees neither data nor a hang-up and has to end the
  // request by its own 300 ms limit.
  ScriptedServer server([](const std::string&) { return std::string("HANG"); });
  auto client = Client(server.Url(), 300);
  std::vector<CloudObjectPtr> found;
  CloudError e = Find(*client, CloudQuery("version"), found);
  EXPECT_EQ(e.code, Code::Network);
  // The helper's own time-out carries the same code but the message "test time-out", so the text
  // shows that the error came from the client.
  EXPECT_NE(e.message.find("in time"), std::string::npos) << e.message;
}

TEST(ParseClient, ReadsAreAskedAgainOnceButWritesNever) {
  ScriptedServer server([](const std::string&) { return std::string(); });
  auto client = Client(server.Url());
  std::vector<CloudObjectPtr> found;
  EXPECT_EQ(Find(*client, CloudQuery("version"), found).code, Code::Network);
  // The first attempt and one repeat, both hung up on.
  EXPECT_EQ(server.Requests().size(), 2u);

  auto boss = CloudObject::WithoutData("eventboss", "b1");
  // After a hang-up the client cannot know whether the server applied the change. Sending this
  // increment twice could take off 60 instead of 30, hence just one more request below, bringing
  // the total from 2 to 3.
  boss->Increment("hp", -30);
  EXPECT_EQ(Save(*client, boss).code, Code::Network);
  EXPECT_EQ(server.Requests().size(), 3u);
  // The hit is still pending: the game's next save carries it, so it is never lost either.
  EXPECT_EQ(boss->pendingIncrements().at("hp"), -30);
}

TEST(ParseClient, RequestsSpeakParsesForms) {
  // The reply is picked by the start of the request line. The final answer serves everything else,
  // including the save of the player below.
  ScriptedServer server([](const std::string& line) -> std::string {
    if (line.starts_with("POST /parse/login")) {
      return R"({"objectId": "u1", "username": "alice", "sessionToken": "r:tok"})";
    }
    if (line.starts_with("PUT /parse/classes/item/"))
      return R"({"updatedAt": "2026-12-22T10:00:00.000Z"})";
    if (line.starts_with("PUT /parse/classes/eventboss/")) {
      return R"({"updatedAt": "2026-12-22T10:00:00.000Z", "hp": 55})";
    }
    return R"({"updatedAt": "2026-12-22T10:00:00.000Z"})";
  });
  auto client = Client(server.Url());
  ASSERT_FALSE(LogIn(*client, "alice", "s3cret!"));
  auto boss = CloudObject::WithoutData("eventboss", "b1");
  boss->Increment("hp", -45);
  ASSERT_FALSE(Save(*client, boss));
  // The object was created without data, so 55 can only come from the server's answer: the client
  // adopts the total it is sent instead of working it out from -45.
  EXPECT_EQ(boss->GetLong("hp"), 55);

  // This is a copy, so it has to be taken again after later calls. The size is asserted because
  // the checks below index into it.
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The password travels in the body only, never in a URL a log could keep.
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")).find("s3cret"), std::string::npos);
  EXPECT_NE(requests[0].find("X-Parse-Application-Id: app"), std::string::npos);
  EXPECT_NE(requests[0].find("X-Parse-Client-Key: client-key"), std::string::npos);
  // The token comes from the scripted login answer, so the login has to precede the save.
  EXPECT_NE(requests[1].find("X-Parse-Session-Token: r:tok"), std::string::npos);
  EXPECT_NE(requests[1].find(R"("hp":{"__op":"Increment","amount":-45})"), std::string::npos)
      << requests[1];

  // A player whose items changed costs two round trips: the items together, then itself.
  auto player = CloudObject::WithoutData("player", "p1");
  for (int i = 0; i < 7; ++i) {
    auto item = CloudObject::WithoutData("item", "i" + std::to_string(i));
    // The unsaved value gives each item something to send of its own when the player is saved.
    item->Set("exp", i);
    player->Set("item" + std::to_string(i), item);
  }
  player->Set("level", 3);
  // Marks the seven links as stored, leaving level as the player's own change next to the changed
  // items.
  pa::CloudObjectAccess::MarkSaved(
      *player, {"item0", "item1", "item2", "item3", "item4", "item5", "item6"}, {}, false);
  // The count runs on over the client's life and already includes the login and the boss, so only
  // the difference matters: 7 items and 1 player make 8.
  long before = client->RequestCount();
  ASSERT_FALSE(Save(*client, player));
  EXPECT_EQ(client->RequestCount() - before, 8);
  requests = server.Requests();
  // Items sent together may arrive in any order, so only the last place is checked: the player
  // must follow all of its items.
  EXPECT_TRUE(requests.back().starts_with("PUT /parse/classes/player/p1")) << requests.back();
}

TEST(ParseClient, SettingsThatCannotWorkAreRefused) {
  struct Case {
    std::string url, app;
  };
  const Case cases[] = {{"", "app"},
                        {"ftp://x/parse", "app"},
                        {"http://127.0.0.1/parse", ""},
                        {"file:///etc/passwd", "app"}};
  for (const auto& c : cases) {
    std::string error;
    // Each case breaks one setting: an empty address, a scheme other than HTTP, or an empty
    // application id. Create must return null and explain itself in error, without any server
    // being there.
    EXPECT_FALSE(ParseCloudBackend::Create({c.url, c.app, "", "", 1, 1}, error)) << c.url;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  // The application id is sent as a header value, so a line break in it would start a header line
  // of its own, here "X: y".
  EXPECT_FALSE(
      ParseCloudBackend::Create({"http://127.0.0.1/p", "app\r\nX: y", "", "", 1, 1}, error));
}

}  // namespace
}  // namespace pa::cloud::testing

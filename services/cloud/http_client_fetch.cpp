#include "services/cloud/http_client.h"

// The page's HTTP client: the browser's own fetch through Emscripten. The browser answers
// between frames; its callbacks only keep the answer, and Poll() hands it over, so a request's
// completion comes in a later frame exactly as from the native client.

#include <emscripten/fetch.h>

#include <cstring>

namespace pa::cloud {
namespace {

// Answers of the backend are small; anything larger is not one of its answers.
constexpr std::size_t kMaxBody = 16u * 1024 * 1024;

}  // namespace

struct HttpClient::Transfer {
  Request request;
  Response response;
  Done done;
  std::vector<std::string> headerParts;  // name, value, name, value...
  std::vector<const char*> headerPointers;
  emscripten_fetch_t* fetch = nullptr;
  bool finished = false;

  ~Transfer() {
    if (fetch) emscripten_fetch_close(fetch);
  }

  static void OnDone(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    t->finished = true;
    t->response.status = fetch->status;
    if (fetch->status == 0) {
      t->response.error = "no answer from " + t->request.url;
    } else if (fetch->numBytes > kMaxBody) {
      t->response.status = 0;
      t->response.error = "answer too large";
    } else if (fetch->data) {
      t->response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    }
  }
};

HttpClient::HttpClient(Options options) : options_(options) {}

HttpClient::~HttpClient() {
  transfers_.clear();
}

void HttpClient::Send(Request request, Done done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  for (const auto& line : t->request.headers) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    auto value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ')
      value.erase(0, 1);
    t->headerParts.push_back(line.substr(0, colon));
    t->headerParts.push_back(value);
  }
  for (const auto& part : t->headerParts)
    t->headerPointers.push_back(part.c_str());
  t->headerPointers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, t->request.method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(options_.totalTimeoutMs);
  attr.requestHeaders = t->headerPointers.data();
  if (!t->request.body.empty()) {
    attr.requestData = t->request.body.data();
    attr.requestDataSize = t->request.body.size();
  }
  attr.userData = t.get();
  attr.onsuccess = Transfer::OnDone;
  attr.onerror = Transfer::OnDone;
  t->fetch = emscripten_fetch(&attr, t->request.url.c_str());
  void* key = t.get();
  transfers_.emplace(key, std::move(t));
}

void HttpClient::Poll() {
  // Callbacks may send new requests; those are answered in a later Poll.
  std::vector<std::unique_ptr<Transfer>> finished;
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    if (it->second->finished) {
      finished.push_back(std::move(it->second));
      it = transfers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& t : finished)
    t->done(std::move(t->response));
}

// A page has no waiting: its frame loop polls.
void HttpClient::Wait(int) {}

}  // namespace pa::cloud

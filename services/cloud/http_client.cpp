/*
 * Runs HTTP requests side by side on one libcurl multi handle, without threads of its own. Send
 * prepares a transfer and files it under its easy handle; Poll lets curl move data, takes finished
 * transfers out of the map and then calls their callbacks. A transfer must stay at one address
 * from Send until it finishes, because curl keeps raw pointers into it.
 */
#include "services/cloud/http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace pa::cloud {
namespace {

void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Answers of the backend are small; anything larger is not one of its answers.
constexpr std::size_t kMaxBody = 16u * 1024 * 1024;

}  // namespace

struct HttpClient::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  Request request;
  Response response;
  Done done;
  bool tooLarge = false;

  // The easy handle must already have left the multi handle; Poll and the client's destructor see
  // to that before a transfer is destroyed.
  ~Transfer() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
  }
  static size_t OnData(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    // Tested before appending, so the stored body never passes the limit. The flag lets Poll
    // report the size as the cause instead of curl's general write error.
    if (t->response.body.size() + n > kMaxBody) {
      t->tooLarge = true;
      return 0;  // aborts the transfer
    }
    t->response.body.append(data, n);
    return n;
  }
};

HttpClient::HttpClient(Options options) : options_(options) {
  EnsureCurl();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  // Requests still in flight are dropped here without their callbacks being called.
  for (auto& [easy, transfer] : transfers_)
    curl_multi_remove_handle(multi_, easy);
  transfers_.clear();
  curl_multi_cleanup(multi_);
}

void HttpClient::Send(Request request, Done done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  CURL* easy = curl_easy_init();
  t->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, t->request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is handed back as the answer, so the request's headers and body are not sent on to
  // another address.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  for (const auto& h : t->request.headers)
    t->headers = curl_slist_append(t->headers, h.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
  if (t->request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t->request.method.c_str());
    // Curl does not copy this body; it reads it from the transfer's own request while sending.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->request.body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t->request.body.size()));
  }
  curl_multi_add_handle(multi_, easy);
  transfers_[easy] = std::move(t);
}

void HttpClient::Poll() {
  int running = 0;
  curl_multi_perform(multi_, &running);
  int left = 0;
  // Callbacks wait until the message loop is over, since a Send from inside one changes transfers_
  // and the multi handle.
  std::vector<std::unique_ptr<Transfer>> finished;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = transfers_.find(msg->easy_handle);
    if (it == transfers_.end()) continue;
    auto t = std::move(it->second);
    transfers_.erase(it);
    curl_multi_remove_handle(multi_, t->easy);
    CURLcode code = msg->data.result;
    if (code == CURLE_OK) {
      // Any HTTP answer counts as a completed transfer, so a 404 arrives here with its status and
      // an empty error; status 0 is kept for transport failures.
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->response.status);
    } else {
      t->response.status = 0;
      t->response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
      t->response.error = t->tooLarge ? "answer too large" : curl_easy_strerror(code);
    }
    finished.push_back(std::move(t));
  }
  // Callbacks may send new requests; they join the multi handle for the next Poll.
  for (auto& t : finished) {
    if (t->done) t->done(std::move(t->response));
  }
}

void HttpClient::Wait(int ms) {
  int fds = 0;
  // Returns early on activity but moves no transfer forward, so the caller still has to call Poll.
  curl_multi_poll(multi_, nullptr, 0, ms, &fds);
}

}  // namespace pa::cloud

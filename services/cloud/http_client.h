#pragma once

// A small HTTP client over libcurl's multi interface (in a page, over the browser's fetch):
// requests run without blocking and progress each time Poll() is called (once per frame), on
// the calling thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pa::cloud {

class HttpClient {
 public:
  struct Request {
    std::string method;  // GET, POST, PUT, DELETE
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
  };
  struct Response {
    long status = 0;  // 0 when no answer came
    std::string body;
    std::string error;  // transport failure, empty when an answer came
    bool timedOut = false;
  };
  using Done = std::function<void(Response)>;

  struct Options {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
  };

  explicit HttpClient(Options options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Queues the request; `done` is called from a later Poll(), exactly once.
  void Send(Request request, Done done);
  void Poll();
  bool Idle() const { return transfers_.empty(); }
  // Waits up to `ms` for network activity, for callers without a frame loop (arena-ctl).
  void Wait(int ms);

 private:
  struct Transfer;
#ifndef __EMSCRIPTEN__
  void* multi_;
#endif
  Options options_;
  std::map<void*, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace pa::cloud

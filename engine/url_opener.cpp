/*
 * Checks that an address is http or https and then starts xdg-open with it, blocking the caller
 * until that process ends.
 */
#include "engine/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include <spdlog/spdlog.h>

extern char** environ;

namespace pa {

bool IsOpenableUrl(std::string_view url) {
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web || url.size() > 4096) return false;
  // Read as unsigned, the bytes of non-ASCII UTF-8 stay at 0x80 and above instead of turning
  // negative and failing the test.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

void OpenUrlInBrowser(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    spdlog::warn("engine: not opening \"{}\": only http and https addresses are opened",
                 url.substr(0, 200));
    return;
  }
  // The view need not end in a null character, which c_str must supply for the argument list.
  const std::string address(url);
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    spdlog::warn("engine: no system opener (xdg-open) for {}", address);
    return;
  }
  // The opener returns at once; reap it so no zombie is left.
  int status = 0;
  waitpid(pid, &status, 0);
  spdlog::info("engine: opened {}", address);
}

}  // namespace pa

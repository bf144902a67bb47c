#include "engine/url_opener.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include <string>

#include <spdlog/spdlog.h>

#ifdef __EMSCRIPTEN__
// In a page the address opens in a new tab, with no hold on this one; it is passed as a
// string, never as script text.
EM_JS(void, pa_open_in_new_tab, (const char* url),
      { window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer'); });
#endif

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

bool OpenUrlInBrowser(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    spdlog::warn("engine: not opening \"{}\": only http and https addresses are opened",
                 url.substr(0, 200));
    return false;
  }
  const std::string address(url);
#ifdef __EMSCRIPTEN__
  pa_open_in_new_tab(address.c_str());
  spdlog::info("engine: opened {}", address);
  return true;
#else
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    spdlog::warn("engine: no system opener (xdg-open) for {}", address);
    return false;
  }
  // The opener returns at once; reap it so no zombie is left. It fails when it finds no
  // browser.
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    spdlog::warn("engine: the system opener found no browser for {}", address);
    return false;
  }
  spdlog::info("engine: opened {}", address);
  return true;
#endif
}

}  // namespace pa

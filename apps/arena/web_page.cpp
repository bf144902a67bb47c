#include "web_page.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/automation_driver.h"
#include "engine/runtime.h"
#include "platform/engine.h"

namespace pa::arena {
namespace {

Runtime* gRuntime = nullptr;

void AnimationFrame() {
  if (gRuntime->Tick()) return;
  emscripten_cancel_main_loop();
  gRuntime->Clear();
}

// What the page's tools may read of the running game, by the automation driver's words: they
// read and never change it, so they are safe between any two frames.
constexpr std::string_view kInspections[] = {"scene", "text", "value", "active"};

}  // namespace

[[noreturn]] void RunInPage(Runtime& runtime) {
  gRuntime = &runtime;
  // Zero frames a second: the browser's animation frame, which follows the screen's rate.
  emscripten_set_main_loop(AnimationFrame, 0, true);
  __builtin_unreachable();
}

}  // namespace pa::arena

// The page's inspection hook for tests and tools, e.g. Module.ccall('pa_page_inspect', 'string',
// ['string'], ['centre Canvas/Title/Screen']). The driver's reading commands answer as in a
// script ("ok ..." or "fail ..."); "centre PATH" answers "ok X Y WIDTH HEIGHT": the element's
// centre in screen pixels, origin at the lower left, and the screen's size; "frame" the number
// of frames run so far.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pa_page_inspect(const char* line) {
  using namespace pa;
  static std::string answer;
  // Words as in a script: a "quoted word" keeps its blanks ("@plate=Lv.1 Bob").
  std::vector<std::string> words;
  std::string error;
  if (!SplitDriverLine(line ? line : "", words, error)) return (answer = "fail " + error).c_str();
  if (words.empty() || !arena::gRuntime) return (answer = "fail nothing to inspect").c_str();
  std::ostringstream out;
  if (words[0] == "frame" && words.size() == 1) {
    out << "ok frame " << Time::frameCount();
    return (answer = out.str()).c_str();
  }
  if (words[0] == "centre" && words.size() == 2) {
    DriverCall call(*arena::gRuntime, out, "centre PATH", words);
    GameObject* object = call.Element(words[1]);
    Vector2 centre;
    if (!object || !call.Centre(object, centre)) return (answer = "fail " + call.failure()).c_str();
    out << "ok " << centre.x << ' ' << centre.y << ' ' << Screen::width() << ' '
        << Screen::height();
    return (answer = out.str()).c_str();
  }
  const auto& reads = arena::kInspections;
  if (std::find(std::begin(reads), std::end(reads), words[0]) == std::end(reads))
    return (answer = "fail " + words[0] + " is not an inspection").c_str();
  for (const DriverCommand& command : DriverCommands()) {
    if (command.name != words[0]) continue;
    DriverCall call(*arena::gRuntime, out, command.usage, words);
    answer = command.run(call) ? out.str() : "fail " + call.failure();
    while (!answer.empty() && answer.back() == '\n')
      answer.pop_back();
    return answer.c_str();
  }
  return (answer = "fail no command " + words[0]).c_str();
}

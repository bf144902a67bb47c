#include "engine/sdl/web_text_input.h"

#include <emscripten.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/runtime.h"
#include "engine/sdl/event_mapper.h"
#include "platform/engine.h"

namespace {

enum class Kind { Text = 0, Composition = 1, Backspace = 2, Submit = 3 };

struct Reported {
  Kind kind;
  std::string text;
};

std::vector<Reported>& Queue() {
  static std::vector<Reported> queue;
  return queue;
}

std::string& Buffer() {
  static std::string buffer;
  return buffer;
}

// The presenter's mapping of window units to screen pixels, for the hit test of a touch.
const pa::sdl::EventMapper* g_events = nullptr;
// Frames since a touch focused the element before the game placed it (-1: none waiting). A
// touch the game then did not take as the entry's (it changed its mind within the frame) must
// not leave a keyboard up with no entry behind it.
int g_framesSinceTap = -1;
constexpr int kFramesToPlace = 2;

}  // namespace

// Called by the page's script: it writes a report's text into the buffer, then reports it.
extern "C" EMSCRIPTEN_KEEPALIVE char* pa_text_input_buffer(int bytes) {
  Buffer().assign(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
  return Buffer().data();
}

// Called by the page's script when a touch ends at (x, y), CSS pixels of the canvas: whether it
// lands on a text entry, by the same hit test the game's pointers use.
extern "C" EMSCRIPTEN_KEEPALIVE int pa_text_input_tapped(float x, float y) {
  if (!g_events || !pa::Runtime::Current()) return 0;
  pa::GameObject* hit = pa::EventSystem::RaycastTop(g_events->FromWindow(x, y));
  if (!hit || !hit->GetComponentInParent<pa::InputField>()) return 0;
  g_framesSinceTap = 0;
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void pa_text_input_report(int kind) {
  std::string text = Buffer().c_str();
  Queue().push_back({static_cast<Kind>(kind), std::move(text)});
}

// Every change the user makes is taken by the script and reported, and the element keeps one
// placeholder character: so a Backspace always has something to delete (phone keyboards send
// no key codes) and a composition always ends in a report. Key events stop at the element, so
// SDL's own listeners on the page never see them a second time. A font size of 16 pixels stops
// phones from zooming in on the focused element.
//
// Some phones (iOS) raise their keyboard only for a focus made inside the touch's own handler,
// not in the frame after it: a touch that ends on an entry focuses the element at once, and the
// frame that follows places it over the entry.
// clang-format off
EM_JS(void, pa_set_up_text_input, (), {
  var canvas = Module["canvas"];
  var keep = "\u00a0";
  var input = document.createElement("input");
  function report(kind, text) {
    var bytes = lengthBytesUTF8(text) + 1;
    stringToUTF8(text, _pa_text_input_buffer(bytes), bytes);
    _pa_text_input_report(kind);
  }
  function reset() {
    input.value = keep;
    input.setSelectionRange(1, 1);
  }
  input.type = "text";
  input.setAttribute("autocomplete", "off");
  input.setAttribute("autocorrect", "off");
  input.setAttribute("autocapitalize", "off");
  input.setAttribute("spellcheck", "false");
  input.setAttribute("enterkeyhint", "done");
  input.setAttribute("aria-label", "name");
  var s = input.style;
  s.position = "absolute";
  s.display = "none";
  s.opacity = "0";
  s.border = "0";
  s.padding = "0";
  s.margin = "0";
  s.outline = "none";
  s.background = "transparent";
  s.color = "transparent";
  s.fontSize = "16px";
  s.zIndex = "1";
  // The page forbids selecting anything; an element that may not select takes no typing on iOS.
  s.webkitUserSelect = "text";
  s.userSelect = "text";
  var composing = false;
  input.addEventListener("compositionstart", function() { composing = true; });
  input.addEventListener("compositionupdate", function(e) { report(1, e.data || ""); });
  input.addEventListener("compositionend", function(e) {
    composing = false;
    report(1, "");
    if (e.data) report(0, e.data);
    reset();
  });
  input.addEventListener("beforeinput", function(e) {
    // What a composition inserts arrives whole at its end (some browsers also send it as an
    // input of its own after that end).
    if (composing || e.isComposing || e.inputType.indexOf("Composition") >= 0) return;
    if (e.inputType == "deleteContentBackward") {
      report(2, "");
    } else if (e.inputType == "insertLineBreak" || e.inputType == "insertParagraph") {
      report(3, "");
    } else if (typeof e.data == "string" && e.data.length) {
      report(0, e.data);
    }
    e.preventDefault();
  });
  input.addEventListener("input", function() { if (!composing) reset(); });
  input.addEventListener("keydown", function(e) {
    e.stopPropagation();
    if (!composing && !e.isComposing && e.key == "Enter") {
      report(3, "");
      e.preventDefault();
    }
  });
  input.addEventListener("keyup", function(e) { e.stopPropagation(); });
  input.addEventListener("keypress", function(e) { e.stopPropagation(); });
  document.body.appendChild(input);

  function place(x, y, w, h) {
    var r = canvas.getBoundingClientRect();
    var scaleX = canvas.clientWidth ? r.width / canvas.clientWidth : 1;
    var scaleY = canvas.clientHeight ? r.height / canvas.clientHeight : 1;
    s.left = (r.left + window.scrollX + x * scaleX) + "px";
    s.top = (r.top + window.scrollY + y * scaleY) + "px";
    s.width = Math.max(1, w * scaleX) + "px";
    s.height = Math.max(1, h * scaleY) + "px";
    s.display = "block";
    if (document.activeElement !== input) {
      reset();
      input.focus({preventScroll: true});
    }
  }
  canvas.addEventListener("touchend", function(e) {
    var t = e.changedTouches[0];
    if (!t || document.activeElement === input) return;
    var r = canvas.getBoundingClientRect();
    var x = (t.clientX - r.left) * (r.width ? canvas.clientWidth / r.width : 1);
    var y = (t.clientY - r.top) * (r.height ? canvas.clientHeight / r.height : 1);
    if (!_pa_text_input_tapped(x, y)) return;
    place(x, y, 1, 1);
  }, {passive: true});
  Module["paTextInput"] = {
    show: place,
    hide: function() {
      input.blur();
      s.display = "none";
    }
  };
});

EM_JS(void, pa_show_text_input, (float x, float y, float w, float h), {
  Module["paTextInput"].show(x, y, w, h);
});

EM_JS(void, pa_hide_text_input, (), {
  Module["paTextInput"].hide();
});
// clang-format on

namespace pa::sdl::web {

void SetUpTextInput(const EventMapper& events) {
  g_events = &events;
  pa_set_up_text_input();
}

void ShowTextInput(Rect entry) {
  g_framesSinceTap = -1;
  pa_show_text_input(entry.x, entry.y, entry.width, entry.height);
}

void HideTextInput() {
  pa_hide_text_input();
}

void TakeTextInput(InputSink& input, EventMapper& events) {
  if (g_framesSinceTap >= 0 && ++g_framesSinceTap > kFramesToPlace) {
    g_framesSinceTap = -1;
    HideTextInput();
  }
  std::vector<Reported> reports;
  reports.swap(Queue());
  for (Reported& r : reports) {
    switch (r.kind) {
      case Kind::Text:
        input.TextInput(r.text);
        break;
      case Kind::Composition:
        events.SetComposition(std::move(r.text));
        break;
      case Kind::Backspace:
        input.TextBackspace();
        break;
      case Kind::Submit:
        input.TextSubmit();
        break;
    }
  }
}

}  // namespace pa::sdl::web

#include "engine/sdl/web_text_input.h"

#include <emscripten.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/sdl/event_mapper.h"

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

}  // namespace

// Called by the page's script: it writes a report's text into the buffer, then reports it.
extern "C" EMSCRIPTEN_KEEPALIVE char* pa_text_input_buffer(int bytes) {
  Buffer().assign(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
  return Buffer().data();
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
// clang-format off
EM_JS(void, pa_show_text_input, (float x, float y, float w, float h), {
  var canvas = Module["canvas"];
  var input = Module["paTextInput"];
  var keep = "\u00a0";
  function report(kind, text) {
    var bytes = lengthBytesUTF8(text) + 1;
    stringToUTF8(text, _pa_text_input_buffer(bytes), bytes);
    _pa_text_input_report(kind);
  }
  function reset() {
    input.value = keep;
    input.setSelectionRange(1, 1);
  }
  if (!input) {
    input = document.createElement("input");
    input.type = "text";
    input.setAttribute("autocomplete", "off");
    input.setAttribute("autocorrect", "off");
    input.setAttribute("autocapitalize", "off");
    input.setAttribute("spellcheck", "false");
    input.setAttribute("enterkeyhint", "done");
    input.setAttribute("aria-label", "name");
    var s = input.style;
    s.position = "absolute";
    s.opacity = "0";
    s.border = "0";
    s.padding = "0";
    s.margin = "0";
    s.outline = "none";
    s.background = "transparent";
    s.color = "transparent";
    s.fontSize = "16px";
    s.zIndex = "1";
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
      // What a composition inserts arrives whole at its end (some browsers also send it as
      // an input of its own after that end).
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
    Module["paTextInput"] = input;
  }
  var r = canvas.getBoundingClientRect();
  var scaleX = canvas.clientWidth ? r.width / canvas.clientWidth : 1;
  var scaleY = canvas.clientHeight ? r.height / canvas.clientHeight : 1;
  input.style.left = (r.left + window.scrollX + x * scaleX) + "px";
  input.style.top = (r.top + window.scrollY + y * scaleY) + "px";
  input.style.width = Math.max(1, w * scaleX) + "px";
  input.style.height = Math.max(1, h * scaleY) + "px";
  input.style.display = "block";
  if (document.activeElement !== input) {
    reset();
    input.focus({preventScroll: true});
  }
});

EM_JS(void, pa_hide_text_input, (), {
  var input = Module["paTextInput"];
  if (!input) return;
  input.blur();
  input.style.display = "none";
});
// clang-format on

namespace pa::sdl::web {

void ShowTextInput(Rect entry) {
  pa_show_text_input(entry.x, entry.y, entry.width, entry.height);
}

void HideTextInput() {
  pa_hide_text_input();
}

void TakeTextInput(InputSink& input, EventMapper& events) {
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

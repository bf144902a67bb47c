/*
 * Feeds hand-made SDL events to an EventMapper and compares the calls it makes on an InputSink
 * with the expected ones. Small builder functions make the events, and a recording sink turns each
 * call into a line of text. Most checks are rows of a table, each run on a mapper of its own,
 * because the mapper carries state from one event to the next: finger ids, the pause state and the
 * text being composed. The order of events within a row therefore matters. Text composition has a
 * separate test, as it also reads the mapper itself.
 */
#include "engine/sdl/event_mapper.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pa::sdl {
namespace {

// Writes every call as one line, so expectations read like the event log.
class RecordingSink : public InputSink {
 public:
  std::vector<std::string> calls;

  void PointerDown(int id, Vector2 p) override { Add("down", id, p); }
  void PointerMove(int id, Vector2 p) override { Add("move", id, p); }
  void PointerUp(int id, Vector2 p) override { Add("up", id, p); }
  void Focus(bool f) override { calls.push_back(f ? "focus on" : "focus off"); }
  void Pause(bool p) override { calls.push_back(p ? "pause on" : "pause off"); }
  void Quit() override { calls.push_back("quit"); }
  void TextInput(const std::string& t) override { calls.push_back("text " + t); }
  void TextBackspace() override { calls.push_back("backspace"); }
  void TextSubmit() override { calls.push_back("submit"); }
  void ScreenSize(int w, int h) override {
    calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
  }

 private:
  void Add(const char* what, int id, Vector2 p) {
    // A stream prints a whole float as "200", where std::to_string would give "200.000000"; the
    // expected lines rely on the short form.
    std::ostringstream s;
    s << what << " " << id << " " << p.x << "," << p.y;
    calls.push_back(s.str());
  }
};

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  // SDL_Event is a union and the motion and button members are laid out differently, so only the
  // member that belongs to the type may be filled.
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
  }
  return e;
}

// Positions run from 0 to 1 across the window, with y pointing down as SDL reports it.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Key(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  return e;
}

struct MappingCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<std::string> expected;
};

class EventMapping : public ::testing::TestWithParam<MappingCase> {};

// A 450 x 800 window drawn at twice the pixels (high DPI): 900 x 1600.
TEST_P(EventMapping, BecomesTheEnginesInput) {
  EventMapper mapper;
  // Window size first, then the size in pixels, which gives a scale of 2. The mouse press at (100,
  // 200) becomes x = 100 * 2 = 200 and y = 1600 - 200 * 2 = 1200.
  mapper.SetSizes(450, 800, 900, 1600);
  RecordingSink sink;
  for (const SDL_Event& e : GetParam().events)
    mapper.Map(e, sink);
  // Compares the whole list, so an extra call fails as well. That is how the rows show dropped
  // events and that minimising followed by hiding pauses only once.
  EXPECT_EQ(sink.calls, GetParam().expected);
}

// Fingers get the lowest free id from 1 up, as 0 is the mouse. In fingers_keep_their_ids, 500
// becomes 1 and 9 becomes 2; after 500 lifts, 31 takes over 1 while 9 keeps 2. Their fractions
// scale by the pixel size: 0.25 gives 225 across and 1600 - 400 = 1200 up. Each row's name becomes
// part of a test name, for which GoogleTest accepts only letters, digits and underscores, without
// duplicates.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventMapping,
    ::testing::Values(
        MappingCase{"focus",
                    {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
                    {"focus off", "focus on"}},
        MappingCase{"minimise_and_restore",
                    {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_HIDDEN),
                     Window(SDL_WINDOWEVENT_RESTORED), Window(SDL_WINDOWEVENT_SHOWN)},
                    {"pause on", "pause off"}},
        MappingCase{"background",
                    {SDL_Event{SDL_APP_WILLENTERBACKGROUND}, SDL_Event{SDL_APP_DIDENTERBACKGROUND},
                     SDL_Event{SDL_APP_DIDENTERFOREGROUND}},
                    {"pause on", "pause off"}},
        MappingCase{"shown_at_start_is_no_resume", {Window(SDL_WINDOWEVENT_SHOWN)}, {}},
        MappingCase{"close", {Window(SDL_WINDOWEVENT_CLOSE)}, {"quit"}},
        MappingCase{"quit", {SDL_Event{SDL_QUIT}}, {"quit"}},
        // Window units are doubled into pixels and y turns upwards.
        MappingCase{"mouse_is_pointer_0",
                    {Mouse(SDL_MOUSEBUTTONDOWN, 100, 200), Mouse(SDL_MOUSEMOTION, 110, 200),
                     Mouse(SDL_MOUSEBUTTONUP, 120, 700)},
                    {"down 0 200,1200", "move 0 220,1200", "up 0 240,200"}},
        MappingCase{"touch_made_mouse_is_dropped",
                    {Mouse(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_TOUCH_MOUSEID),
                     Mouse(SDL_MOUSEMOTION, 100, 210, SDL_TOUCH_MOUSEID),
                     Mouse(SDL_MOUSEBUTTONUP, 100, 210, SDL_TOUCH_MOUSEID)},
                    {}},
        // Fingers are fractions of the whole window.
        MappingCase{
            "finger_fractions",
            {Finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f), Finger(SDL_FINGERMOTION, 77, 0.5f, 0.75f),
             Finger(SDL_FINGERUP, 77, 0.5f, 0.75f)},
            {"down 1 225,1200", "move 1 450,400", "up 1 450,400"}},
        MappingCase{
            "fingers_keep_their_ids",
            {Finger(SDL_FINGERDOWN, 500, 0, 0), Finger(SDL_FINGERDOWN, 9, 1, 1),
             Finger(SDL_FINGERUP, 500, 0, 0), Finger(SDL_FINGERMOTION, 9, 1, 0.5f),
             Finger(SDL_FINGERDOWN, 31, 0.5f, 0.5f)},
            {"down 1 0,1600", "down 2 900,0", "up 1 0,1600", "move 2 900,800", "down 1 450,800"}},
        MappingCase{"stray_finger_motion_ignored", {Finger(SDL_FINGERMOTION, 4, 0.5f, 0.5f)}, {}},
        MappingCase{"keys",
                    {Key(SDLK_BACKSPACE), Key(SDLK_RETURN), Key(SDLK_KP_ENTER), Key(SDLK_a)},
                    {"backspace", "submit", "submit"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventMapping, CompositionIsShownUntilTheTextArrives) {
  // No sizes are set, since none of these events carries a position.
  EventMapper mapper;
  RecordingSink sink;
  SDL_Event edit{};
  edit.type = SDL_TEXTEDITING;
  // The text member is a fixed array inside the event, so the copy is bounded by its size. Four
  // characters of three bytes and the terminator take 13 bytes.
  std::snprintf(edit.edit.text, sizeof edit.edit.text, "%s", "ゆうしゃ");
  mapper.Map(edit, sink);
  EXPECT_EQ(mapper.composition(), "ゆうしゃ");
  // Return while composing confirms the composition; it is not a submit.
  mapper.Map(Key(SDLK_RETURN), sink);
  // Backspace is likewise held back during a composition. Outside one, as in the keys row, both
  // keys reach the sink.
  mapper.Map(Key(SDLK_BACKSPACE), sink);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "勇者");
  mapper.Map(text, sink);
  EXPECT_EQ(mapper.composition(), "");
  // The single entry shows that neither the unfinished composition nor the two keys were passed
  // on, only the final text.
  EXPECT_EQ(sink.calls, std::vector<std::string>{"text 勇者"});
}

}  // namespace
}  // namespace pa::sdl

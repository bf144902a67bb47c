/*
 * Feeds hand-built SDL events to an EventMapper and compares the calls it makes on a recording
 * sink, in order, with lines of text. The mapper remembers things between events, namely which
 * finger holds which pointer, whether the game is paused and what text is being composed, so every
 * test starts with a new one. Its sizes have to be set before a position is mapped, because window
 * units are scaled to pixels and y is turned upwards. The last suite goes the other way, from a
 * rectangle in the game's pixels to window units.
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
  // Stream formatting drops needless decimals, so 200 prints as "200" and 292.5 as "292.5", where
  // std::to_string would write six decimals and make the expected lines hard to read.
  void Add(const char* what, int id, Vector2 p) {
    std::ostringstream s;
    s << what << " " << id << " " << p.x << "," << p.y;
    calls.push_back(s.str());
  }
};

// SDL_Event is a union and `type` says which member is in use, so each of these builders has to
// fill the member that belongs to its type.
SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// `which` names the mouse; SDL_TOUCH_MOUSEID there marks a mouse event that SDL made up from a
// touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  // Motion and button events are different members of the union, with their fields in different
  // places, so each is filled on its own.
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

// x and y are fractions of the window from 0 to 1, with y growing downwards. The id is SDL's own
// and can be any number; the pointer number the game sees is given out by the mapper.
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
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and has
  // to be unique within its suite.
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<std::string> expected;
  // Last and with defaults, so that a case leaves them out unless it needs another screen.
  Vector2Int window{450, 800}, pixels{900, 1600};
};

// Instantiated twice below, once with general cases and once with those of a tall phone.
class EventMapping : public ::testing::TestWithParam<MappingCase> {};

// Unless a case says otherwise, a 450 x 800 window drawn at twice the pixels (high DPI):
// 900 x 1600.
TEST_P(EventMapping, BecomesTheEnginesInput) {
  EventMapper mapper;
  const MappingCase& c = GetParam();
  mapper.SetSizes(c.window.x, c.window.y, c.pixels.x, c.pixels.y);
  RecordingSink sink;
  for (const SDL_Event& e : GetParam().events)
    mapper.Map(e, sink);
  // The whole list is compared, so an event that should be dropped fails the test if it leaves
  // even one call.
  EXPECT_EQ(sink.calls, GetParam().expected);
}

// At twice the pixels the mouse at 100, 200 becomes x = 200 and y = 1600 - 400 = 1200. Minimising
// sends two window events but pauses once, and being shown resumes only a game that was paused.
// When finger 500 lifts, pointer 1 is free again and goes to finger 31, while finger 9 keeps
// pointer 2. The letter key gives no call, since typed text comes as SDL_TEXTINPUT events.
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

// No sizes are set here because none of these events carries a position.
TEST(EventMapping, CompositionIsShownUntilTheTextArrives) {
  EventMapper mapper;
  RecordingSink sink;
  SDL_Event edit{};
  edit.type = SDL_TEXTEDITING;
  // The event holds its text in a fixed array; snprintf keeps within it and always ends it with a
  // zero.
  std::snprintf(edit.edit.text, sizeof edit.edit.text, "%s", "ゆうしゃ");
  mapper.Map(edit, sink);
  EXPECT_EQ(mapper.composition(), "ゆうしゃ");
  // Return while composing confirms the composition; it is not a submit.
  mapper.Map(Key(SDLK_RETURN), sink);
  // Backspace belongs to the composition as well, so it must not delete text the game already has.
  mapper.Map(Key(SDLK_BACKSPACE), sink);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "勇者");
  // The finished text ends the composition and is the only thing the sink hears of the whole
  // exchange.
  mapper.Map(text, sink);
  EXPECT_EQ(mapper.composition(), "");
  EXPECT_EQ(sink.calls, std::vector<std::string>{"text 勇者"});
}

// A tall phone: 390 x 844 window units at a device-pixel ratio of 3, 1170 x 2532 pixels.
// Fingers and the mouse together, in any order: the mouse stays pointer 0, each finger keeps
// the lowest free pointer from 1, SDL's mouse copies of touches are dropped, and a finger
// released before it was seen (or twice) reports nothing.
constexpr Vector2Int kPhone{390, 844}, kPhonePixels{1170, 2532};

// Three pixels to a unit put the mouse at 130, 422 on x = 390 and y = 2532 - 1266 = 1266. In the
// reuse case fingers 42 and 41 have lifted while 40 still holds pointer 1, so finger 43 gets
// pointer 2; once all are up, finger 44 gets pointer 1. A mouse release without a press is
// dropped, but the motion after it still counts, because a mouse may move with no button down.
INSTANTIATE_TEST_SUITE_P(
    Phone, EventMapping,
    ::testing::Values(
        MappingCase{"mouse_and_two_fingers_interleaved",
                    {Mouse(SDL_MOUSEBUTTONDOWN, 130, 422), Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f),
                     Mouse(SDL_MOUSEBUTTONDOWN, 130, 422, SDL_TOUCH_MOUSEID),
                     Finger(SDL_FINGERDOWN, 8, 1, 0), Mouse(SDL_MOUSEMOTION, 0, 844),
                     Finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f),
                     Mouse(SDL_MOUSEMOTION, 97, 422, SDL_TOUCH_MOUSEID),
                     Finger(SDL_FINGERUP, 7, 0.25f, 0.5f), Mouse(SDL_MOUSEBUTTONUP, 0, 844),
                     Finger(SDL_FINGERUP, 8, 1, 0)},
                    {"down 0 390,1266", "down 1 585,1266", "down 2 1170,2532", "move 0 0,0",
                     "move 1 292.5,1266", "up 1 292.5,1266", "up 0 0,0", "up 2 1170,2532"},
                    kPhone,
                    kPhonePixels},
        MappingCase{"three_fingers_released_in_reverse_and_ids_reused",
                    {Finger(SDL_FINGERDOWN, 40, 0, 1), Finger(SDL_FINGERDOWN, 41, 0, 1),
                     Finger(SDL_FINGERDOWN, 42, 0, 1), Finger(SDL_FINGERUP, 42, 0, 1),
                     Finger(SDL_FINGERUP, 41, 0, 1), Finger(SDL_FINGERDOWN, 43, 0, 1),
                     Finger(SDL_FINGERUP, 40, 0, 1), Finger(SDL_FINGERUP, 43, 0, 1),
                     Finger(SDL_FINGERDOWN, 44, 0, 1)},
                    {"down 1 0,0", "down 2 0,0", "down 3 0,0", "up 3 0,0", "up 2 0,0", "down 2 0,0",
                     "up 1 0,0", "up 2 0,0", "down 1 0,0"},
                    kPhone,
                    kPhonePixels},
        MappingCase{"finger_up_unseen_or_twice",
                    {Finger(SDL_FINGERUP, 5, 0.5f, 0.5f), Finger(SDL_FINGERDOWN, 6, 0.5f, 0.5f),
                     Finger(SDL_FINGERUP, 6, 0.5f, 0.5f), Finger(SDL_FINGERUP, 6, 0.5f, 0.5f),
                     Finger(SDL_FINGERMOTION, 6, 0.5f, 0.5f)},
                    {"down 1 585,1266", "up 1 585,1266"},
                    kPhone,
                    kPhonePixels},
        MappingCase{"mouse_release_without_press",
                    {Mouse(SDL_MOUSEBUTTONUP, 10, 10), Mouse(SDL_MOUSEMOTION, 10, 10)},
                    {"move 0 30,2502"},
                    kPhone,
                    kPhonePixels}),
    [](const auto& info) { return std::string(info.param.name); });

// The window and pixel sizes together give the scale, and the pixel height is also what y is
// measured back from.
struct WindowRectCase {
  const char* name;
  Vector2Int window, pixels;
  Rect entry, expected;  // screen pixels (origin lower left) -> window units (top left)
};

class TextInputPlace : public ::testing::TestWithParam<WindowRectCase> {};

// Where the platform's text input goes for an entry: SDL and the page measure from the top
// left in window units, the game from the lower left in pixels.
TEST_P(TextInputPlace, IsTheEntrysRectangleInWindowUnits) {
  const WindowRectCase& c = GetParam();
  EventMapper mapper;
  mapper.SetSizes(c.window.x, c.window.y, c.pixels.x, c.pixels.y);
  // The entry's upper edge, y + height, becomes the y of the result, because the window counts
  // down from the top. For "dpr_2" that is (1600 - 950 - 100) / 2 = 275.
  const Rect r = mapper.ToWindow(c.entry);
  EXPECT_NEAR(r.x, c.expected.x, 1e-3);
  EXPECT_NEAR(r.y, c.expected.y, 1e-3);
  EXPECT_NEAR(r.width, c.expected.width, 1e-3);
  EXPECT_NEAR(r.height, c.expected.height, 1e-3);
}

// The first case has equal units, so it shows the turn of y alone: 1600 - 950 - 100 = 550. In the
// phone case the entry lies on the bottom edge, so its rectangle starts at (2532 - 300) / 3 = 744
// and ends at the window's full height, 744 + 100 = 844.
INSTANTIATE_TEST_SUITE_P(
    Screens, TextInputPlace,
    ::testing::Values(
        WindowRectCase{
            "same_units", {900, 1600}, {900, 1600}, {250, 950, 400, 100}, {250, 550, 400, 100}},
        WindowRectCase{"dpr_2", {450, 800}, {900, 1600}, {250, 950, 400, 100}, {125, 275, 200, 50}},
        WindowRectCase{
            "phone_dpr_3", {390, 844}, {1170, 2532}, {0, 0, 1170, 300}, {0, 744, 390, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pa::sdl

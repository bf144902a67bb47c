#pragma once
// The web client's run: the browser owns the frame clock, so the game's frames are run from
// its animation frame instead of a loop of main's.

namespace pa {
class Runtime;
}

namespace pa::arena {

// Hands the run to the browser: every animation frame runs the frames due by then. Never
// returns; what main made stays alive for as long as the page is open.
[[noreturn]] void RunInPage(Runtime& runtime);

}  // namespace pa::arena

#pragma once

// The demo scenes "demo" and "demo-next" and the template "Demo/Moulds/Spark".
//
// "demo": Canvas/Title, Canvas/Counter (tap: its Label counts "Taps: N"), Canvas/Name (a text
// entry; ending the edit greets in Canvas/Greeting), Canvas/Toggle (shows and hides
// Canvas/Panel), Canvas/Pad (drags move Ball and show the sum in Canvas/Pad/Delta),
// Canvas/Next (loads "demo-next"), and a bouncing Ball under the Main Camera.
// "demo-next": Canvas/Message, Canvas/Back (loads "demo") and Canvas/Quit (ends the run).

namespace pa::demo {

inline constexpr const char* kDemoScene = "demo";
inline constexpr const char* kDemoNextScene = "demo-next";

void RegisterDemoContent();

}  // namespace pa::demo

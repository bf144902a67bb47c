#pragma once

#include <string_view>

namespace pa {

// Hands a web address to the desktop's opener (xdg-open) as one argument, never through a
// shell; in a page, to a new tab. Only http and https addresses without control characters are
// opened; others are refused with a logged warning.
// True when the opener took it (it exits 0 once a browser has the address; without one it
// fails).
bool OpenUrlInBrowser(std::string_view url);

// Whether OpenUrlInBrowser would pass the address on.
bool IsOpenableUrl(std::string_view url);

}  // namespace pa

// Usage: prefs_crash_writer DATA_DIR
// Stores generation after generation of one large value and prints each generation's number
// once it is stored, until it is killed.
#include <cstdio>
#include <string>

#include "services/prefs/file_prefs.h"

std::string Generation(int n) {
  // Large enough that a write takes a while, so a kill lands inside one.
  return std::to_string(n) + ":" + std::string(256 * 1024, static_cast<char>('a' + n % 26)) + ":" +
         std::to_string(n);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  pa::FilePrefs prefs(argv[1]);
  for (int n = 1;; ++n) {
    if (!prefs.SetString("blob", Generation(n))) return 1;
    std::printf("%d\n", n);
    std::fflush(stdout);
  }
}

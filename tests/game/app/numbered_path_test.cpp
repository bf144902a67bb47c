#include "game/app/numbered_path.h"

#include <gtest/gtest.h>

// Numbered resources are named with at least four digits, whatever the number's length.
TEST(NumberedPath, PadsToFourDigitsAndKeepsLongerNumbers) {
  struct Case {
    int number;
    const char* path;
  };
  for (const Case& c : {Case{0, "effect/effect_0000"}, Case{7, "effect/effect_0007"},
                        Case{12, "effect/effect_0012"}, Case{345, "effect/effect_0345"},
                        Case{2048, "effect/effect_2048"}, Case{12345, "effect/effect_12345"}})
    EXPECT_EQ(NumberedPath("effect/effect_", c.number), c.path) << c.number;
}

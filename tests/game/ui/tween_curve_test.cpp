/*
 * Checks AnimationCurve against a table of hand-worked values and a few direct tests. Each table
 * row gives keys, a time and the expected value, and becomes a named test case. Between two keys
 * the curve is a cubic Hermite segment, with tangents weighted by the segment's length. Outside
 * the keys it holds the nearest end value, and without keys it gives 0.
 */
#include "game/ui/tween_curve.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Keys are written as time, value, incoming tangent, outgoing tangent. A segment uses the outgoing
// tangent of its left key and the incoming tangent of its right key.
struct CurveCase {
  const char* name;
  std::vector<Keyframe> keys;
  float time;
  float expected;
};

// Expected values worked out by hand from the Hermite basis:
//   h00 = 2s^3 - 3s^2 + 1, h10 = s^3 - 2s^2 + s, h01 = -2s^3 + 3s^2, h11 = s^3 - s^2.
const CurveCase kCases[] = {
    {"linear at a quarter", {{0, 0, 0, 1}, {1, 1, 1, 0}}, 0.25f, 0.25f},
    {"linear at 0.7", {{0, 0, 0, 1}, {1, 1, 1, 0}}, 0.7f, 0.7f},
    // Flat tangents: h01(0.25) = -2/64 + 3/16.
    {"ease in-out at a quarter", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.25f, 0.15625f},
    {"ease in-out at the middle", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.5f, 0.5f},
    // Steep tangents: 3 * 0.140625 + 0.15625 + 3 * (-0.046875).
    {"steep tangents at a quarter", {{0, 0, 0, 3}, {1, 1, 3, 0}}, 0.25f, 0.4375f},
    // A two-second segment doubles the tangents' weight: 0.125 * 2 * 2 + 0.5 * 1.
    {"tangent scaled by segment length", {{0, 0, 0, 2}, {2, 1, 0, 0}}, 1.0f, 1.0f},
    // Overshoot past the end value: h10 * 4 + h01 at s = 0.75 -> 0.046875 * 4 + 0.84375.
    {"overshoot", {{0, 0, 0, 4}, {1, 1, 0, 0}}, 0.75f, 1.03125f},
    // Middle segment of three keys: s = 0.5 between (1, 1) and (3, 0), flat tangents.
    {"second of three segments", {{0, 0, 0, 0}, {1, 1, 0, 0}, {3, 0, 0, 0}}, 2.0f, 0.5f},
    {"exactly on the middle key", {{0, 0, 0, 0}, {1, 1, 0, 0}, {3, 0, 0, 0}}, 1.0f, 1.0f},
    {"before the first key", {{0.5f, 0.2f, 0, 1}, {1, 0.9f, 1, 0}}, -3.0f, 0.2f},
    {"after the last key", {{0, 0.2f, 0, 1}, {1, 0.9f, 1, 0}}, 7.0f, 0.9f},
    {"single key", {{0.3f, 0.6f, 0, 0}}, 0.9f, 0.6f},
    {"no key", {}, 0.5f, 0.0f},
    {"step tangent holds the left value",
     {{0, 0.1f, 0, std::numeric_limits<float>::infinity()}, {1, 1, 0, 0}},
     0.9f,
     0.1f},
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const CurveCase& c, std::ostream* os) {
  *os << c.name;
}

class CurveTable : public ::testing::TestWithParam<CurveCase> {};

// For the first row, s = 0.25 gives h10 = 0.140625, h01 = 0.15625 and h11 = -0.046875. With both
// tangents 1 and an end value of 1 these add up to 0.25. The tolerance covers float rounding.
TEST_P(CurveTable, EvaluatesTheHermiteSegment) {
  const CurveCase& c = GetParam();
  EXPECT_NEAR(AnimationCurve(c.keys).Evaluate(c.time), c.expected, 1e-5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(HandComputed, CurveTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CurveCase>& info) {
                           std::string name = info.param.name;
                           // Test names may hold only letters, digits and underscores, so "linear
                           // at 0.7" becomes "linear_at_0_7". Two case names must not become equal
                           // this way, since names within a suite have to be unique. The cast is
                           // needed because isalnum is undefined for negative char values.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(AnimationCurve, LinearDefaultHasTheTwoStatedKeys) {
  const AnimationCurve linear = AnimationCurve::Linear();
  const auto& keys = linear.keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].time, 0);
  EXPECT_EQ(keys[0].value, 0);
  // The tangents facing the segment are both 1, which makes the curve a straight line. The two
  // outer ones are 0 and have no effect on it.
  EXPECT_EQ(keys[0].inTangent, 0);
  EXPECT_EQ(keys[0].outTangent, 1);
  EXPECT_EQ(keys[1].time, 1);
  EXPECT_EQ(keys[1].value, 1);
  EXPECT_EQ(keys[1].inTangent, 1);
  EXPECT_EQ(keys[1].outTangent, 0);
}

TEST(AnimationCurve, KeysGivenOutOfOrderAreSorted) {
  // The constructor gets its keys reversed, and AddKey then has to place the new one in the
  // middle. The last check depends on the order too: before the start the curve must give 0 from
  // the key at time 0, not 1 from the key listed first.
  AnimationCurve curve({{1, 1, 0, 0}, {0, 0, 0, 0}});
  curve.AddKey({0.5f, 2, 0, 0});
  ASSERT_EQ(curve.keys().size(), 3u);
  EXPECT_EQ(curve.keys()[1].time, 0.5f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 2.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(-1), 0.0f);
}

}  // namespace

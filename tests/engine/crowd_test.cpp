// The crowd's neighbour search against every pair checked by hand: bodies packed on cell
// borders, stacked on one point, spread far apart, of mixed sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/navigation/crowd.h"

namespace pa::testing {
namespace {

using Pairs = std::set<std::pair<std::uint32_t, std::uint32_t>>;
// The slack widens the reach for neighbours but not for pushing. Two bodies of radius 0.2 are a
// pair below a distance of 0.45, yet they push each other only below 0.4.
constexpr float kSlack = 0.05f;

// Every pair within reach, and each body's share of its overlaps, the slow way.
Pairs PairsByHand(const std::vector<nav::Crowd::Body>& bodies, std::vector<Vector2>& push) {
  Pairs pairs;
  push.assign(bodies.size(), Vector2{});
  // Starting j after i visits each pair once with the smaller index first, the same form in which
  // the test stores what the crowd finds.
  for (std::uint32_t i = 0; i < bodies.size(); ++i)
    for (std::uint32_t j = i + 1; j < bodies.size(); ++j) {
      const Vector2 d = bodies[i].position - bodies[j].position;
      const float touch = bodies[i].radius + bodies[j].radius;
      const float dist = std::sqrt(d.sqrMagnitude());
      if (dist >= touch + kSlack) continue;
      pairs.insert({i, j});
      // Bodies that merely come near are paired without a push. Those on the same point have no
      // direction to divide out, so they get none here and the test treats them separately.
      if (dist >= touch || dist <= 1e-4f) continue;
      // Each body takes half the overlap, in opposite directions. At a distance of 0.3 with radii
      // of 0.2 the overlap is 0.1, so each moves by 0.05.
      push[i] += d / dist * ((touch - dist) * 0.5f);
      push[j] -= d / dist * ((touch - dist) * 0.5f);
    }
  return pairs;
}

struct Case {
  const char* name;
  std::vector<nav::Crowd::Body> bodies;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  Case packed{"packed on a lattice as wide as a cell", {}};
  // The spacing of 0.45 equals two radii plus the slack, so neighbours along a row or column stand
  // right at the limit of reach. Eleven to a row gives ten full rows and one of ten.
  for (int i = 0; i < 120; ++i)
    packed.bodies.push_back({{-3 + (i % 11) * 0.45f, -2 + (i / 11) * 0.45f}, 0.2f});
  cases.push_back(packed);
  Case far{"two knots a thousand units apart and a loner", {}};
  // The two knots are filled in turn, so one holds the even indices and the other the odd ones.
  // Bodies with successive indices are therefore far apart.
  for (int i = 0; i < 20; ++i) {
    const float x = static_cast<float>(i % 5) * 0.3f, y = static_cast<float>(i / 5) * 0.3f;
    far.bodies.push_back({{x, y}, 0.2f});
    far.bodies.push_back({{1000 + x, -1000 + y}, 0.2f});
  }
  far.bodies.push_back({{500, 500}, 0.2f});
  cases.push_back(far);
  Case mixed{"a giant among small ones", {{{0, 0}, 2.0f}}};
  for (int i = 0; i < 40; ++i) {
    // The small bodies spiral outwards from 0.5 to 2.84. The giant reaches them below 2 + 0.15 +
    // 0.05 = 2.2, so the first 29 are its neighbours and the last 11 are not.
    const float a = static_cast<float>(i) * 0.7f, r = 0.5f + static_cast<float>(i) * 0.06f;
    mixed.bodies.push_back({{r * std::cos(a), r * std::sin(a)}, 0.15f});
  }
  cases.push_back(mixed);
  cases.push_back({"a stack on one point", {{{1, 1}, 0.2f}, {{1, 1}, 0.2f}, {{1, 1}, 0.2f}}});
  cases.push_back({"one body", {{{-4, 7}, 0.2f}}});
  cases.push_back({"none", {}});
  return cases;
}

TEST(CrowdTest, FindsEveryPairInReachAndPushesOverlapsApart) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    nav::Crowd crowd;
    crowd.bodies() = c.bodies;
    crowd.Update(kSlack);
    std::vector<Vector2> push;
    const Pairs expected = PairsByHand(c.bodies, push);
    Pairs found;
    for (std::uint32_t i = 0; i < c.bodies.size(); ++i)
      for (auto* j = crowd.NeighboursBegin(i); j != crowd.NeighboursEnd(i); ++j) {
        EXPECT_NE(*j, i);
        // A pair counts when it is listed under its lower index. A crowd that listed it only under
        // the higher one would fail the comparison.
        if (i < *j) found.insert({i, *j});
      }
    EXPECT_EQ(found, expected);
    for (std::uint32_t i = 0; i < c.bodies.size(); ++i) {
      const bool stacked = std::any_of(c.bodies.begin(), c.bodies.end(), [&](const auto& b) {
        return &b != &c.bodies[i] && b.position == c.bodies[i].position;
      });
      if (stacked) {
        // The crowd may choose the direction in which it parts a stack, so the test asks only for
        // some push.
        EXPECT_GT(crowd.push()[i].sqrMagnitude(), 0.0f) << "body " << i;
        continue;
      }
      EXPECT_NEAR(crowd.push()[i].x, push[i].x, 1e-4f) << "body " << i;
      EXPECT_NEAR(crowd.push()[i].y, push[i].y, 1e-4f) << "body " << i;
    }
  }
}

// The same crowd searched twice, after moving, finds the pairs of where it stands now.
TEST(CrowdTest, ASecondUpdateForgetsTheFirst) {
  nav::Crowd crowd;
  crowd.bodies() = {{{0, 0}, 0.2f}, {{0.3f, 0}, 0.2f}};
  crowd.Update(kSlack);
  ASSERT_EQ(crowd.NeighboursEnd(0) - crowd.NeighboursBegin(0), 1);
  // At a distance of 5 the pair is far out of reach, so a neighbour or push kept from the first
  // update would show up below.
  crowd.bodies()[1].position = {5, 0};
  crowd.Update(kSlack);
  EXPECT_EQ(crowd.NeighboursEnd(0) - crowd.NeighboursBegin(0), 0);
  EXPECT_EQ(crowd.push()[0], Vector2{});
}

}  // namespace
}  // namespace pa::testing

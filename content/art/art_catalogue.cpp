/*
 * Turns a request into a list of undrawn sheets and paints that list on a small group of threads.
 * ArtJobs passes the requested numbers and names through sorted sets, which drops repeats and
 * fixes the order, then adds the pieces that do not depend on the request. Each job owns copies of
 * what its closure needs, so it can run later and on another thread. DrawArt's workers share the
 * read-only job list and an atomic index, and each result goes into the slot of its job, so thread
 * timing does not change the order.
 */
#include "content/art/art_catalogue.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "content/art/character_art.h"
#include "content/art/creature_art.h"
#include "content/art/effect_art.h"
#include "content/art/field_art.h"
#include "content/art/icon_art.h"
#include "content/art/ui_art.h"
#include "content/art/weapon_art.h"

namespace pa::art {
namespace {

// Pads to at least four digits: 7 gives "0007", while 12345 keeps all five. Sixteen bytes hold the
// longest 32-bit int with its sign and terminator.
std::string Numbered(const char* prefix, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", number);
  return prefix + std::string(digits);
}

// Makes a job for a sheet with one sprite, which is named by LeafName from the path. The closure
// keeps its own copy of the path because it runs after this call has returned.
ArtJob Single(std::string path, std::function<ArtSprite(const std::string&)> draw) {
  return {path, [path, draw = std::move(draw)] { return ArtSheet{path, {draw(LeafName(path))}}; }};
}

}  // namespace

std::string IconPath(const std::string& icon) {
  return "item/icon/item_" + icon;
}
std::string WeaponSpritePath(const std::string& weapon) {
  return "Weapon/Textures/" + weapon;
}
std::string EnemySpritePath(int number) {
  return Numbered("Enemy/Textures/enemy_", number);
}
std::string EffectPath(int number) {
  return Numbered("effect/effect_", number);
}

std::vector<ArtJob> ArtJobs(const ArtRequest& request) {
  std::vector<ArtJob> jobs;
  // Biggest first, so the slowest sheet does not start last.
  std::set<int> bosses(request.bosses.begin(), request.bosses.end());
  // Number 2 is the path of paths::kZombie, which is added below for every request; leaving it in
  // would give two jobs the same path.
  bosses.erase(2);
  for (int boss : bosses) {
    jobs.push_back(Single(EnemySpritePath(boss), [boss](const std::string& n) {
      // Closes the gap left by number 2: bosses 1, 3 and 4 become indexes 0, 1 and 2.
      return DrawBoss(n, boss == 1 ? 0 : boss - 2);
    }));
  }
  for (int i = 1; i <= kEffectCount; ++i) {
    jobs.push_back({EffectPath(i), [i] { return ArtSheet{EffectPath(i), {DrawEffect(i)}}; }});
  }
  for (int equip : std::set<int>(request.equipNumbers.begin(), request.equipNumbers.end())) {
    // Zero and negative equipment numbers produce no sheet.
    if (equip > 0)
      jobs.push_back({CharacterSheetPath(equip), [equip] { return DrawCharacterSheet(equip); }});
  }
  for (const std::string& weapon :
       std::set<std::string>(request.weapons.begin(), request.weapons.end())) {
    if (weapon.empty()) continue;
    // The closure must copy the name: the loop variable refers into a temporary set that is
    // destroyed when the loop ends, before the job is drawn.
    jobs.push_back(Single(WeaponSpritePath(weapon), [weapon](const std::string& n) {
      return DrawWeapon(n, StyleFromName(weapon));
    }));
  }
  for (const std::string& icon :
       std::set<std::string>(request.icons.begin(), request.icons.end())) {
    if (icon.empty()) continue;
    // This name has its own painter and is not passed to StyleFromName.
    if (icon == "empty") {
      jobs.push_back(Single(IconPath(icon), DrawEmptyIcon));
      continue;
    }
    jobs.push_back(Single(IconPath(icon), [icon](const std::string& n) {
      return DrawItemIcon(n, StyleFromName(icon));
    }));
  }
  // From here on the jobs are the same for every request, even an empty one.
  jobs.push_back(Single(paths::kZombie, DrawZombie));
  jobs.push_back(Single(paths::kChest, [](const std::string& n) { return DrawChest(n, false); }));
  jobs.push_back(
      Single(paths::kChestOpen, [](const std::string& n) { return DrawChest(n, true); }));
  jobs.push_back(Single(paths::kKey, [](const std::string& n) { return DrawKey(n, false); }));
  jobs.push_back(Single(paths::kPowerKey, [](const std::string& n) { return DrawKey(n, true); }));
  jobs.push_back(Single(paths::kBarrier, DrawBarrier));
  jobs.push_back(Single(paths::kWall, DrawWall));
  jobs.push_back(Single(paths::kCrate, DrawCrate));
  jobs.push_back(Single(paths::kHealingMachine,
                        [](const std::string& n) { return DrawHealingMachine(n, false); }));
  jobs.push_back(Single(paths::kHealingMachineLit,
                        [](const std::string& n) { return DrawHealingMachine(n, true); }));
  jobs.push_back(Single(paths::kShadow, DrawShadow));
  jobs.push_back(Single(paths::kGround,
                        [](const std::string& n) { return DrawGroundTile(n, Rgb(0x8fd16a)); }));
  jobs.push_back(Single(paths::kGroundEvent,
                        [](const std::string& n) { return DrawGroundTile(n, Rgb(0xd9b77a)); }));
  jobs.push_back(Single(paths::kGroundZonbi,
                        [](const std::string& n) { return DrawGroundTile(n, Rgb(0x7f9a78)); }));
  struct Tone {
    const char* path;
    uint32_t rgb;
  };
  static constexpr Tone kButtons[] = {{paths::kButtonBlue, 0x4a9cf0},
                                      {paths::kButtonGreen, 0x4cc472},
                                      {paths::kButtonRed, 0xf0563c},
                                      {paths::kButtonYellow, 0xffc233},
                                      {paths::kButtonGrey, 0x9a97b0}};
  for (const Tone& t : kButtons) {
    Color tone = Rgb(t.rgb);
    jobs.push_back(Single(t.path, [tone](const std::string& n) { return DrawButton(n, tone); }));
  }
  jobs.push_back(Single(paths::kRoundButton,
                        [](const std::string& n) { return DrawRoundButton(n, Rgb(0xffb347)); }));
  jobs.push_back(Single(paths::kRoundButtonRed,
                        [](const std::string& n) { return DrawRoundButton(n, Rgb(0xf0563c)); }));
  jobs.push_back(Single(paths::kPanel, [](const std::string& n) { return DrawPanel(n, false); }));
  jobs.push_back(
      Single(paths::kPanelDark, [](const std::string& n) { return DrawPanel(n, true); }));
  jobs.push_back(Single(paths::kGaugeFrame, DrawGaugeFrame));
  jobs.push_back(Single(paths::kGaugeFill, DrawGaugeFill));
  jobs.push_back(Single(paths::kTab, [](const std::string& n) { return DrawTab(n, false); }));
  jobs.push_back(Single(paths::kTabActive, [](const std::string& n) { return DrawTab(n, true); }));
  jobs.push_back(Single(paths::kStickBase, DrawStickBase));
  jobs.push_back(Single(paths::kStickKnob, DrawStickKnob));
  jobs.push_back(Single(paths::kWhite, DrawWhite));
  return jobs;
}

std::vector<ArtSheet> DrawArt(const ArtRequest& request, int threads) {
  const std::vector<ArtJob> jobs = ArtJobs(request);

  // Sized in full before the threads start, so workers write to separate elements without a lock
  // and the vector never reallocates under them.
  std::vector<ArtSheet> out(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic increment hands each index to one worker. A draw function can run alongside any
    // other, so it must not change unguarded shared state.
    for (size_t i = next++; i < jobs.size(); i = next++)
      out[i] = jobs[i].draw();
  };
  // The count includes the calling thread: 4 starts three extra threads, 0 becomes 1 and starts
  // none, and 40 is cut to 16.
  int count = std::clamp(threads, 1, 16);
  std::vector<std::thread> pool;
  for (int t = 1; t < count; ++t)
    pool.emplace_back(work);
  work();
  // The workers hold references to jobs, out and next, so they must all end before these locals
  // are returned or destroyed.
  for (std::thread& t : pool)
    t.join();
  return out;
}

}  // namespace pa::art

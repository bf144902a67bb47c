#pragma once

#include <functional>
#include <string>
#include <vector>

#include "content/art/sheet.h"

namespace pa::art {

// Which numbered and named art the game's tables ask for. The fixed pieces (field objects,
// effects, the zombie, the UI kit) are always drawn.
struct ArtRequest {
  std::vector<std::string> icons;    // "item/icon/item_" + each
  std::vector<std::string> weapons;  // "Weapon/" + each
  std::vector<int> equipNumbers;     // "Player/Textures/chara_NNNN"
  std::vector<int> bosses;           // "Enemy/Textures/enemy_NNNN", besides the zombie's 0002
};

// One sheet of a request, not drawn yet: `draw` paints it when called.
struct ArtJob {
  std::string path;
  std::function<ArtSheet()> draw;
};

// Every sheet of the request, undrawn. Repeated names appear once; the result is in a fixed
// order, biggest sheets first.
std::vector<ArtJob> ArtJobs(const ArtRequest& request);

// Every sheet of the request, drawn on up to `threads` threads (start-up waits on the slowest
// sheet, not on the sum). Repeated names are drawn once; the result is in a fixed order.
std::vector<ArtSheet> DrawArt(const ArtRequest& request, int threads);

// Resource paths of the fixed pieces, for scenes and templates to refer to.
namespace paths {
inline constexpr const char* kZombie = "Enemy/Textures/enemy_0002";
inline constexpr const char* kChest = "Field/Textures/chest";
inline constexpr const char* kChestOpen = "Field/Textures/chest_open";
inline constexpr const char* kKey = "Field/Textures/key";
inline constexpr const char* kPowerKey = "Field/Textures/power_key";
inline constexpr const char* kBarrier = "Field/Textures/barrier";
inline constexpr const char* kWall = "Field/Textures/wall";
inline constexpr const char* kCrate = "Field/Textures/crate";
inline constexpr const char* kHealingMachine = "Field/Textures/healing_machine";
inline constexpr const char* kHealingMachineLit = "Field/Textures/healing_machine_lit";
inline constexpr const char* kShadow = "Field/Textures/shadow";
inline constexpr const char* kGround = "Field/Textures/ground";
inline constexpr const char* kGroundEvent = "Field/Textures/ground_event";
inline constexpr const char* kGroundZonbi = "Field/Textures/ground_zonbi";
inline constexpr const char* kButtonBlue = "UI/Textures/button_blue";
inline constexpr const char* kButtonGreen = "UI/Textures/button_green";
inline constexpr const char* kButtonRed = "UI/Textures/button_red";
inline constexpr const char* kButtonYellow = "UI/Textures/button_yellow";
inline constexpr const char* kButtonGrey = "UI/Textures/button_grey";
inline constexpr const char* kRoundButton = "UI/Textures/round_button";
inline constexpr const char* kRoundButtonRed = "UI/Textures/round_button_red";
inline constexpr const char* kPanel = "UI/Textures/panel";
inline constexpr const char* kPanelDark = "UI/Textures/panel_dark";
inline constexpr const char* kGaugeFrame = "UI/Textures/gauge_frame";
inline constexpr const char* kGaugeFill = "UI/Textures/gauge_fill";
inline constexpr const char* kTab = "UI/Textures/tab";
inline constexpr const char* kTabActive = "UI/Textures/tab_active";
inline constexpr const char* kStickBase = "UI/Textures/stick_base";
inline constexpr const char* kStickKnob = "UI/Textures/stick_knob";
inline constexpr const char* kWhite = "UI/Textures/white";
}  // namespace paths

// "item/icon/item_" + icon, "Weapon/Textures/" + weapon, "Enemy/Textures/enemy_NNNN".
std::string IconPath(const std::string& icon);
std::string WeaponSpritePath(const std::string& weapon);
std::string EnemySpritePath(int number);
std::string EffectPath(int number);

}  // namespace pa::art

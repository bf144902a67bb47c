#pragma once

// The operators' side of either backend, with full rights: preparing the game's classes,
// the "version" record, event bosses, reading the ranking. Synchronous; arena-ctl and the
// tests' preparation use it, the game never does.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud.h"
#include "services/cloud/cloud_json.h"

namespace pa::cloud {

class CloudAdmin {
 public:
  virtual ~CloudAdmin() = default;

  // The embedded database in `dataDir` (created and seeded when new).
  static std::unique_ptr<CloudAdmin> Embedded(const std::string& dataDir, std::string& error);
  static std::unique_ptr<CloudAdmin> Parse(const std::string& serverUrl,
                                           const std::string& applicationId,
                                           const std::string& masterKey, std::string& error);

  // Creates the game's classes or brings their permissions and keys up to date.
  virtual CloudError Init() = 0;
  virtual CloudError Create(const std::string& className, const Json& fields, const CloudAcl& acl,
                            std::string& objectId) = 0;
  virtual CloudError Update(const std::string& className, const std::string& objectId,
                            const Json& fields) = 0;
  // Rows in the REST form, whatever their access control.
  virtual CloudError Find(const CloudQuery& query, std::vector<Json>& rows) = 0;
  virtual CloudError Get(const std::string& className, const std::string& objectId, Json& row) = 0;
  // A notification with `text` as its alert, to every client that listens.
  virtual CloudError SendPush(const std::string& text) = 0;

  // The first "version" record is the one every client reads; keep exactly one.
  CloudError SetVersion(const std::string& android, const std::string& ios, int expRate);
  CloudError GetVersion(Json& row);
  CloudError CreateBoss(std::int64_t hp, std::int64_t vit, std::int64_t enemyId,
                        std::string& objectId);
  CloudError ListBosses(std::vector<Json>& rows);
  CloudError RefillBoss(const std::string& objectId, std::int64_t hp);
  // Sets the Zonbi points of the player of that display name, whose Zonbi record must exist
  // (the Zonbi menu makes it): support puts back what a player lost, tests give buyers points.
  CloudError SetZonbiPoints(const std::string& playerName, std::int64_t points);
  // The ten highest levels, as the ranking board asks for them.
  CloudError Rank(std::vector<Json>& rows);
  // Every player record, highest level first, up to the backend's largest page.
  CloudError ListPlayers(std::vector<Json>& rows);
  // The player records of that display name, each with its seven item objects in slot order
  // under "items" (null for a slot that points at nothing).
  CloudError ShowPlayer(const std::string& playerName, std::vector<Json>& players);
};

// The ranking board's line for one player: rank right-aligned in 2, level in 3; the name as
// TerminalText prints it.
std::string RankLine(int rank, std::int64_t level, const std::string& playerName);

// Stored text as an operator's terminal may show it: control and invisible format characters
// as \u{XXXX}, bytes that are not UTF-8 as \xNN and a backslash as \\, so a name can neither
// drive the terminal nor pass for another.
std::string TerminalText(std::string_view text);

}  // namespace pa::cloud

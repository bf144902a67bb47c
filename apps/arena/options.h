#pragma once

#include <string>
#include <vector>

namespace pa::arena {

struct Options {
  bool headless = false;
  bool realtime = false;   // headless frames paced to the wall clock
  std::string script;      // "-" reads standard input
  std::string dataDir;     // empty: the player's data folder
  std::string cloudDir;    // the embedded backend's folder; empty: the data folder
  std::string firstScene;  // empty: the game's first scene
  std::string room;        // ADDR:PORT of a room server, or "local"; empty: the in-process one
  int windowWidth = 450;   // portrait window, in window units
  int windowHeight = 800;
  double screenshotEvery = 0;  // seconds between pictures; 0: none
  std::string screenshotDir;
  std::string parseUrl;  // a Parse Server for the cloud; empty: the embedded backend
  std::string parseAppId;
  // Optional: a file holding the Parse client key, which stays off the command line.
  std::string parseClientKeyFile;
  bool help = false;
  bool version = false;
};

// False with a message for the player when the command line does not parse.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
std::string Usage();

// --data-dir, or the data folder SDL gives this game on this system.
std::string ResolveDataDir(const Options& options);

}  // namespace pa::arena

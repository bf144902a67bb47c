#pragma once

#include "game/app/singleton.h"
#include "platform/engine.h"

class ItemMaster;
class PandoraMaster;

// The application singleton: lives in the first scene and survives every scene load.
class AppManager : public Singleton<AppManager> {
 public:
  // Off in the product; see the places that read it.
  static inline bool IsDebug = false;
  static constexpr int PLAYER_MAX_LEVEL = 1000;

  pa::Handle<::ItemMaster> ItemMaster;      // the weapon catalogue
  pa::Handle<PandoraMaster> pandoraMaster;  // the normal Pandora table; nothing draws from it
  pa::Handle<PandoraMaster> zonbiPandora;   // the Pandora table of Zonbi mode
};

#include "game/app/app_manager.h"

/*
 * Gives each component its own default status before any set-up runs.
 */
#include "game/battle/objects/object_base.h"

ObjectBase::ObjectBase() : status(std::make_shared<ObjectStatus>()) {}

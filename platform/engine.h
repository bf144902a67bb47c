#pragma once

// The engine as the game sees it: scene objects and components called frame by frame,
// routines, handles, multicast handlers, scenes and resources, clocks and random draws, the
// user interface and its pointer events, the animator, camera, lights and colliders.
//
// The order of one frame:
//   1. input: pointer notifications to UI elements, focus and pause notifications
//   2. service pumps (every service callback runs here)
//   3. Start of components that have not started
//   4. Update of every active, enabled component, in creation order
//   5. routines resumed, then navigation agents walk
//   6. animators advanced (clip events fire here)
//   7. LateUpdate
//   8. draw
//   9. end of frame: deferred destruction, then pending scene loads and unloads
//
// Components created during Update get their Start and first Update in the next frame.

#include "platform/engine/animator.h"
#include "platform/engine/event.h"
#include "platform/engine/inspect.h"
#include "platform/engine/math.h"
#include "platform/engine/navigation.h"
#include "platform/engine/object.h"
#include "platform/engine/render.h"
#include "platform/engine/resources.h"
#include "platform/engine/routine.h"
#include "platform/engine/runtime_info.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

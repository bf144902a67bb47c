#pragma once

// One evolution target of a catalogue row.
struct ItemEvolution {
  int exp = 0;     // experience an owned item must have reached before this evolution is offered
  int itemID = 0;  // the catalogue row the item becomes
};

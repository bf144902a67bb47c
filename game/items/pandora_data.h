#pragma once

// One row of a Pandora table: the row's chance is its weight over the sum of all weights.
struct PandoraData {
  int ItemID = 0;
  int drop = 0;  // weight, 0 or more
};

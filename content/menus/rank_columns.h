#pragma once

#include <string>

#include "platform/engine.h"

namespace pa::content::menus {

// Shows one ranking line in three columns (rank, level, name), so the lines align in any face:
// the line's own text stays as the board wrote it, drawn clear, and is split for the columns
// whenever it changes. A line of another form is shown whole in the name column.
class RankColumns : public Component {
 public:
  Handle<Text> line;
  Handle<Text> rank;
  Handle<Text> level;
  Handle<Text> name;

  struct Parts {
    std::string rank, level, name;
  };
  // " 1.  Lv  25  Taro" gives "1", "25", "Taro".
  static Parts Split(const std::string& line);

  void LateUpdate() override;

 private:
  std::string shown_;
  bool first_ = true;
};

}  // namespace pa::content::menus

#pragma once

// A menu that MainMenu switches to and from; it sits on the menu's object beside its other
// components.
class IMenu {
 public:
  virtual ~IMenu() = default;
  virtual void Open() = 0;
  virtual void Close() = 0;
};

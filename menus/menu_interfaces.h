// The two menu interfaces: a full-screen menu that opens and closes, and a panel
// that slides between its stored positions over a given time in seconds.
#pragma once

namespace quorl {

class IMenu {
 public:
  virtual ~IMenu() = default;
  virtual bool isOpened() const = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Whether the menu holds the screen now (open, shown or sliding): the board takes no
  // taps then.
  virtual bool ownsScreen() const { return isOpened(); }
};

class IDynamicMenu {
 public:
  virtual ~IDynamicMenu() = default;
  virtual void SetAsClosed() = 0;
  virtual void Open(float inTime) = 0;
  virtual void Close(float inTime) = 0;
  virtual void Sub(float inTime) = 0;
};

}  // namespace quorl

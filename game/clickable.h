// What the board's tap dispatcher talks to: a socket or a plug that can be tapped.
#pragma once

namespace quorl {

class IClickable {
 public:
  virtual ~IClickable() = default;
  virtual void OnClicked() = 0;
};

}  // namespace quorl

// The first level's pointing hand: until the player's first move it points at the plug
// of the solution's first move, and once that plug is lifted, at the socket it goes to.
// Only on the first play of level 0; a stored mark ("QL_HAND_DONE") keeps it away after.
// Beside it, for the whole of that first play, one line of text says the rule.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace quorl {

class FirstLevelHand : public engine::Component {
  QUORL_COMPONENT(FirstLevelHand, engine::Component)
 public:
  static constexpr const char* kDoneKey = "QL_HAND_DONE";

  engine::Ref<engine::GameObject> _hand;      // a UI object under the canvas
  engine::Ref<engine::GameObject> _helpLine;  // the rule in one line, a UI object too
  int _rope = 0;                              // the solution's first move, set in the scene data: this rope's plug...
  int _socket = 0;                            // ...into this socket
  engine::Vec2 _offset{0, -90};               // canvas units from the pointed-at spot to the hand's pivot
  // The spot of the wall the line is centred on, right of level 0's ropes and above the woman:
  // the spools take the room under the board.
  engine::Vec3 _helpSpot{0.85f, 1.45f, -0.06f};

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  bool isShowing() const;

 private:
  void Hide(bool forGood);
  void ShowHelpLine(bool shown);
  void PlaceHelpLine();
  void OnChangeCurrentLevel(int level);
  // The level as last announced: read from the store once, so a frame never reads it.
  int _level = 0;
  bool _subscribed = false;
  bool _done = false;
  bool _firstPlay = false;  // level 0 never played through at start
  bool _seenLift = false;
};

}  // namespace quorl

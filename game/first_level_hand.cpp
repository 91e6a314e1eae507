/*
 * Guides the player through the first move with a hand that follows a plug, then its socket, and
 * with a help line that has its own condition. Start decides from the stored mark and the current
 * level whether this is a first play. LateUpdate then works out each frame what to show, from the
 * game's lifted plug, the rope and socket lists and the camera. Hiding is either temporary, so a
 * later frame may show the hand again, or for good, which also writes the stored mark.
 */
#include "game/first_level_hand.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/io/prefs.h"
#include "engine/reflect/describe.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "game/plug_place.h"
#include "game/plug_places_manager.h"
#include "game/quorl_game.h"
#include "game/rod_plugger.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "persist/kel_game_utilities.h"

namespace quorl {

QUORL_DESCRIBE(FirstLevelHand) {
  t.Field("_hand", &FirstLevelHand::_hand);
  t.Field("_helpLine", &FirstLevelHand::_helpLine);
  t.Field("_rope", &FirstLevelHand::_rope);
  t.Field("_socket", &FirstLevelHand::_socket);
  t.Field("_offset", &FirstLevelHand::_offset);
  t.Field("_helpSpot", &FirstLevelHand::_helpSpot);
}

void FirstLevelHand::Start() {
  KelGameUtilities::OnChangeCurrentLevel += IntHandler(this, &FirstLevelHand::OnChangeCurrentLevel);
  _subscribed = true;
  _level = KelGameUtilities::LevelCurrent();
  // Starting on any level but 0 counts as done for this component's lifetime, yet does not write
  // the mark. _firstPlay is taken here once and stays true after the hand is finished, which is
  // what keeps the help line up for the rest of level 0.
  _done = engine::Prefs::GetInt(kDoneKey, 0) != 0 || _level != 0;
  _firstPlay = !_done;
  Hide(false);
  ShowHelpLine(false);
}

void FirstLevelHand::ShowHelpLine(bool shown) {
  if (engine::GameObject* line = _helpLine.get())
    if (line->activeSelf() != shown) line->SetActive(shown);
}

void FirstLevelHand::PlaceHelpLine() {
  engine::GameObject* line = _helpLine.get();
  engine::Camera* camera = engine::Camera::main();
  auto* rect = line ? line->GetComponent<engine::RectTransform>() : nullptr;
  if (!camera || !rect) return;
  const engine::Vec3 seen = camera->WorldToScreenPoint(_helpSpot);
  // A point behind the camera has no meaningful screen position, so the line then keeps its last
  // place.
  if (seen.z > 0) rect->SetScreenPosition({seen.x, seen.y});
}

void FirstLevelHand::OnDestroy() {
  // The handler is rebuilt from the same object and method so that it matches the one added in
  // Start. Left subscribed, the event would call into a destroyed component.
  if (_subscribed) KelGameUtilities::OnChangeCurrentLevel -= IntHandler(this, &FirstLevelHand::OnChangeCurrentLevel);
  _subscribed = false;
}

void FirstLevelHand::OnChangeCurrentLevel(int level) { _level = level; }

bool FirstLevelHand::isShowing() const { return _hand && _hand->activeSelf(); }

void FirstLevelHand::Hide(bool forGood) {
  // The mark is written only on the first permanent hide. A temporary hide leaves _done alone, so
  // LateUpdate can bring the hand back.
  if (forGood && !_done) {
    _done = true;
    engine::Prefs::SetInt(kDoneKey, 1);
  }
  if (engine::GameObject* hand = _hand.get())
    if (hand->activeSelf()) hand->SetActive(false);
}

void FirstLevelHand::LateUpdate() {
  QuorlGame* game = QuorlGame::instance();
  const bool help = _firstPlay && game && game->isInPlay() && _level == 0;
  // This must come before the _done test, because the help line outlives the hand.
  ShowHelpLine(help);
  if (help) PlaceHelpLine();
  if (_done) return;
  RopeManager* roster = RopeManager::instance();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  if (!game || !roster || !sockets || _level != 0) return Hide(false);
  // _rope and _socket come from scene data, so they are checked against the current lists before
  // indexing.
  if (_rope < 0 || _rope >= static_cast<int>(roster->ropes().size()) || _socket < 0 ||
      _socket >= static_cast<int>(sockets->plugPlaces.size()))
    return Hide(false);
  Rope* rope = roster->ropes()[_rope].get();
  PlugPlace* target = sockets->plugPlaces[_socket].get();
  RodPlugger* plug = rope ? rope->rodPlugger.get() : nullptr;
  if (!plug || !target) return Hide(false);
  RodPlugger* lifted = game->activeRodPlugger();
  // The player's first move ends once a lifted plug is let go (seated anywhere).
  if (lifted) _seenLift = true;
  // _seenLift tells the time before any lift from the time after one: nothing is lifted in both,
  // but only the second ends the hand. Any plug counts, not just the one pointed at, and so does a
  // rope already free.
  if ((_seenLift && !lifted) || game->totalFree() > 0) return Hide(true);
  // With a different plug lifted the hint would mislead, so the hand goes away until that plug is
  // let go, which then ends it for good.
  if (!game->isInPlay() || (lifted && lifted != plug)) return Hide(false);
  engine::Camera* camera = engine::Camera::main();
  engine::GameObject* hand = _hand.get();
  if (!camera || !hand) return;
  const engine::Vec3 spot = lifted ? target->transform()->position() : plug->transform()->position();
  const engine::Vec3 seen = camera->WorldToScreenPoint(spot);
  if (seen.z <= 0) return Hide(false);
  if (!hand->activeSelf()) hand->SetActive(true);
  auto* rect = hand->GetComponent<engine::RectTransform>();
  engine::Canvas* canvas = rect ? rect->canvas() : nullptr;
  if (!rect || !canvas) return;
  // A gentle bob towards the spot.
  const float bob = static_cast<float>(18.0f * std::sin(engine::Time::time() * 6.0f));
  // The offset is in canvas units and is scaled to pixels below. With the default y of -90 the bob
  // moves it between -108 and -72, which at a scale factor of 2 is -216 to -144 pixels.
  const engine::Vec2 offset{_offset.x, _offset.y + bob};
  rect->SetScreenPosition(engine::Vec2{seen.x, seen.y} + offset * canvas->scaleFactor());
}

}  // namespace quorl

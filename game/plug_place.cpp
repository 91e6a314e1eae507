/*
 * Shows or hides one socket and works its marker. A tap is only passed on to QuorlGame, which
 * decides what it means. Update polls the game's lifted plug and hint and derives the marker from
 * them, so a change of either needs no call to the socket.
 */
#include "game/plug_place.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"
#include "game/quorl_game.h"
#include "game/rod_plugger.h"

namespace quorl {

QUORL_DESCRIBE(PlugPlace) {
  t.Field("pluggedPlace", &PlugPlace::pluggedPlace);
  t.Field("unplugPlace", &PlugPlace::unplugPlace);
  t.Field("curRodPlugger", &PlugPlace::curRodPlugger);
  t.Field("marker", &PlugPlace::marker);
  t.Method("SetPlugged", &PlugPlace::SetPlugged);
  t.Method("SetUnPlugged", &PlugPlace::SetUnPlugged);
  t.Method("OnClicked", &PlugPlace::OnClicked);
}

void PlugPlace::SetPlugged() { gameObject()->SetActive(false); }

void PlugPlace::SetUnPlugged() { gameObject()->SetActive(true); }

void PlugPlace::Update() {
  engine::GameObject* mark = marker.get();
  if (!mark) return;
  const QuorlGame* game = QuorlGame::instance();
  const RodPlugger* lifted = game ? game->activeRodPlugger() : nullptr;
  const PlugPlace* hinted = game ? game->hintedSocket() : nullptr;
  // A hint marks its own socket alone, unless the player lifted another plug than the hinted one.
  const bool hintRules = hinted && (!lifted || lifted->rodHost.get() == game->hintedRope());
  // With rope 2's plug lifted under a hint for rope 0, hintRules is false and any empty socket is
  // marked.
  const bool marked = hintRules ? hinted == this && game->hintSocketShown() : lifted && !curRodPlugger;
  if (mark->activeSelf() != marked) mark->SetActive(marked);
  if (!marked) return;
  // Taken once, before the first scaling: read later, it would already hold a pulse and the pulses
  // would compound. Zero means not taken yet.
  if (_markScale.x == 0) _markScale = mark->transform()->localScale();
  // Swings between 0.88 and 1.12, one beat in about 0.79 s.
  const float pulse = static_cast<float>(1.0f + kMarkPulse * std::sin(engine::Time::time() * 8.0f));
  mark->transform()->setLocalScale({_markScale.x * pulse, _markScale.y, _markScale.z * pulse});
}

bool PlugPlace::isMarked() const { return marker && marker->activeSelf(); }

void PlugPlace::OnClicked() {
  if (QuorlGame* game = QuorlGame::instance()) game->OnPlugSlotClicked(this);
}

}  // namespace quorl

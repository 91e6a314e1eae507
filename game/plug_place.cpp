#include "game/plug_place.h"

#include "game/quorl_game.h"
#include "game/rod_plugger.h"

namespace quorl {

QUORL_DESCRIBE(PlugPlace) {
  t.Field("pluggedPlace", &PlugPlace::pluggedPlace);
  t.Field("unplugPlace", &PlugPlace::unplugPlace);
  t.Field("curRodPlugger", &PlugPlace::curRodPlugger);
  t.Method("SetPlugged", &PlugPlace::SetPlugged);
  t.Method("SetUnPlugged", &PlugPlace::SetUnPlugged);
  t.Method("OnClicked", &PlugPlace::OnClicked);
}

void PlugPlace::SetPlugged() { gameObject()->SetActive(false); }

void PlugPlace::SetUnPlugged() { gameObject()->SetActive(true); }

void PlugPlace::OnClicked() {
  if (QuorlGame* game = QuorlGame::instance()) game->OnPlugSlotClicked(this);
}

}  // namespace quorl

/*
 * Subscribes a label to the coin-change event between OnEnable and OnDisable; one handler writes
 * both the starting count and each later one.
 */
#include "coins/ui_coin_amout.h"

#include <string>

#include "engine/reflect/describe.h"
#include "persist/kel_game_utilities.h"

namespace quorl {

QUORL_DESCRIBE(UICoinAmout) { t.Field("_coinText", &UICoinAmout::_coinText); }

void UICoinAmout::Awake() {
  if (!_coinText) _coinText = GetComponent<engine::Text>();
}

void UICoinAmout::OnEnable() {
  KelGameUtilities::OnChangeCoin += IntHandler(this, &UICoinAmout::OnChangeCoin);
  OnChangeCoin(KelGameUtilities::CoinGame());
}

// Names the same object and method as OnEnable did, which identifies the subscription to remove.
void UICoinAmout::OnDisable() { KelGameUtilities::OnChangeCoin -= IntHandler(this, &UICoinAmout::OnChangeCoin); }

void UICoinAmout::OnChangeCoin(int coin) {
  if (engine::Text* text = _coinText.get()) text->text = std::to_string(coin);
}

}  // namespace quorl

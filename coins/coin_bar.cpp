/*
 * Passes the bar's slide and state calls on to its panel. Each call tests the panel reference
 * first, so a bar without a panel ignores the slides instead of failing on null.
 */
#include "coins/coin_bar.h"

#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE(CoinBar) {
  t.Field("_menuComponent", &CoinBar::_menuComponent);
  t.Field("_iconCoin", &CoinBar::_iconCoin);
  t.Field("_curCoin", &CoinBar::_curCoin);
}

void CoinBar::SetAsClose() {
  if (_menuComponent) _menuComponent->SetAsClosed();
}
void CoinBar::Open(float inTime) {
  if (_menuComponent) _menuComponent->Open(inTime);
}
void CoinBar::Close(float inTime) {
  if (_menuComponent) _menuComponent->Close(inTime);
}
void CoinBar::Sub(float inTime) {
  if (_menuComponent) _menuComponent->Sub(inTime);
}

MenuState CoinBar::curMenuState() const { return _menuComponent ? _menuComponent->curMenuState() : MenuState::none; }

}  // namespace quorl

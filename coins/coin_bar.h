// The coin bar: a sliding panel with the coin icon (where flying coins land) and the
// wallet's count text, which the wallet's count-up writes.
#pragma once

#include "engine/ui/graphic.h"
#include "menus/menu_component.h"
#include "persist/singleton.h"

namespace quorl {

class CoinBar : public TaviSingleton<CoinBar> {
  QUORL_COMPONENT(CoinBar, TaviSingleton<CoinBar>)
 public:
  void SetAsClose();
  void Open(float inTime);
  void Close(float inTime);
  void Sub(float inTime);

  engine::Image* iconCoin() const { return _iconCoin.get(); }
  engine::Text* curCoin() const { return _curCoin.get(); }
  // The panel's state; none when the bar has no panel.
  MenuState curMenuState() const;

 private:
  engine::Ref<MenuComponent> _menuComponent;
  engine::Ref<engine::Image> _iconCoin;
  engine::Ref<engine::Text> _curCoin;
};

}  // namespace quorl

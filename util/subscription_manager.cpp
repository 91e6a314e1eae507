#include "util/subscription_manager.h"

#include <utility>

#include "engine/log/log.h"
#include "util/string.h"

namespace TaviSubscriptionManager {
namespace {
constexpr engine::Color kCyan{0, 1, 1, 1};
constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kGreen{0, 1, 0, 1};
}  // namespace

void SubscriptionManager::setSubsCount(int value) {
  _isBusy = value != 0;
  _subsCount = value;
  if (!debug) return;
  engine::Color state = _isBusy ? kRed : kGreen;
  engine::Color count = _subsCount != 0 ? kRed : kGreen;
  engine::Log::Info(Tavi::String::Color(name, kCyan) + " | " + Tavi::String::Color(_isBusy ? "True" : "False", state) +
                    " | " + Tavi::String::Color(std::to_string(_subsCount), count));
}

// Replaces the name even when turning debug off; nothing is logged until the next setSubsCount.
void SubscriptionManager::DebugMode(bool isOn, std::string newName) {
  name = std::move(newName);
  debug = isOn;
}

}  // namespace TaviSubscriptionManager

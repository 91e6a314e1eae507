// TaviSubscriptionManager: a busy counter. Owners count pending jobs (read subsCount, add or
// subtract, write it back) and are busy while the count is not 0; with debug on, every write
// logs the name, the busy state and the count in colour. No clamping, no locking: one thread.
#pragma once

#include <string>

namespace TaviSubscriptionManager {

class SubscriptionManager {
 public:
  bool debug = false;
  std::string name;

  bool isBusy() const { return _isBusy; }
  int subsCount() const { return _subsCount; }
  // Busy becomes (value != 0), then the count is stored, then the line is logged if debug.
  void setSubsCount(int value);
  void DebugMode(bool isOn, std::string newName);

 private:
  bool _isBusy = false;
  int _subsCount = 0;
};

// Lets any class expose its busy counter.
class ISubscriptionManager {
 public:
  virtual ~ISubscriptionManager() = default;
  virtual SubscriptionManager& subscriptionManager() = 0;
};

}  // namespace TaviSubscriptionManager

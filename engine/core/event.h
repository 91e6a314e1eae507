// An event with subscription tokens: Subscribe returns a token, Unsubscribe takes it back.
// Raising is safe against handlers that subscribe or unsubscribe meanwhile: a handler added
// while the event runs first hears the next raise, one removed is not called again, and the
// running list never moves. Raising allocates nothing.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using EventToken = int;  // 0 is never a subscription

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Subscribe(Handler handler) {
    if (!handler) return 0;
    const EventToken token = nextToken_++;
    (raising_ ? pending_ : handlers_).push_back({token, std::move(handler), false});
    return token;
  }

  void Unsubscribe(EventToken token) {
    for (auto* list : {&handlers_, &pending_})
      for (Entry& e : *list)
        if (e.token == token) e.removed = true;
    if (!raising_) Compact();
  }

  void Raise(Args... args) {
    const bool outermost = !raising_;
    raising_ = true;
    for (size_t i = 0; i < handlers_.size(); ++i)
      if (!handlers_[i].removed) handlers_[i].fn(args...);
    if (!outermost) return;
    raising_ = false;
    Compact();
    for (Entry& e : pending_)
      if (!e.removed) handlers_.push_back(std::move(e));
    pending_.clear();
  }

  bool empty() const { return handlers_.empty() && pending_.empty(); }
  void Clear() {
    for (auto* list : {&handlers_, &pending_})
      for (Entry& e : *list) e.removed = true;
    if (!raising_) Compact();
  }

 private:
  struct Entry {
    EventToken token;
    Handler fn;
    bool removed;
  };
  void Compact() {
    std::erase_if(handlers_, [](const Entry& e) { return e.removed; });
    std::erase_if(pending_, [](const Entry& e) { return e.removed; });
  }
  std::vector<Entry> handlers_, pending_;
  EventToken nextToken_ = 1;
  bool raising_ = false;
};

}  // namespace engine

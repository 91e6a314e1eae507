// A multicast event of handlers taking one int. A handler is identified by its receiver
// object and its operation, so a handler made afresh for the same pair unsubscribes the
// one subscribed earlier:
//
//   KelGameUtilities::OnChangeCoin += IntHandler(this, &CoinText::OnChangeCoin);
//   KelGameUtilities::OnChangeCoin -= IntHandler(this, &CoinText::OnChangeCoin);
//
// A receiver that is an engine object and has been destroyed is skipped (and dropped),
// so a forgotten unsubscribe never calls into a dead component.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/ref.h"

namespace quorl {

class IntHandler {
 public:
  // A member operation of a receiver.
  template <class C>
  IntHandler(std::type_identity_t<C>* receiver, void (C::*operation)(int)) : receiver_(receiver), kind_(typeid(C)) {
    static_assert(sizeof(operation) <= sizeof(Key), "member operation pointer too large");
    std::memcpy(key_.data(), &operation, sizeof(operation));
    if constexpr (std::is_base_of_v<engine::Object, C>) receiverId_ = static_cast<engine::Object*>(receiver)->id();
    call_ = [receiver, operation](int value) { (receiver->*operation)(value); };
  }
  // A free function; identified by the function alone.
  explicit IntHandler(void (*function)(int)) : kind_(typeid(void (*)(int))) {
    std::memcpy(key_.data(), &function, sizeof(function));
    call_ = function;
  }

  bool operator==(const IntHandler& other) const {
    return receiver_ == other.receiver_ && kind_ == other.kind_ && key_ == other.key_;
  }

  // False once an engine-object receiver has been destroyed.
  bool alive() const { return receiverId_.IsNull() || engine::detail::LookupObject(receiverId_) != nullptr; }
  void operator()(int value) const { call_(value); }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  const void* receiver_ = nullptr;
  engine::ObjectId receiverId_{};
  std::type_index kind_;
  Key key_{};
  std::function<void(int)> call_;
};

class IntEvent {
 public:
  // Each subscription adds one call: the same handler twice runs twice.
  void Subscribe(IntHandler handler) { handlers_.push_back(std::move(handler)); }
  // Removes the last subscription equal to handler; nothing when there is none.
  void Unsubscribe(const IntHandler& handler) {
    for (size_t i = handlers_.size(); i-- > 0;)
      if (handlers_[i] == handler) {
        handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  IntEvent& operator+=(IntHandler handler) {
    Subscribe(std::move(handler));
    return *this;
  }
  IntEvent& operator-=(const IntHandler& handler) {
    Unsubscribe(handler);
    return *this;
  }

  // Calls every handler in subscription order. The list is taken as it stands when the
  // event is raised: handlers added or removed by a handler apply from the next raise.
  void Invoke(int value) {
    std::erase_if(handlers_, [](const IntHandler& h) { return !h.alive(); });
    const std::vector<IntHandler> snapshot = handlers_;
    for (const IntHandler& h : snapshot)
      if (h.alive()) h(value);
  }

  size_t count() const { return handlers_.size(); }
  void Clear() { handlers_.clear(); }

 private:
  std::vector<IntHandler> handlers_;
};

}  // namespace quorl

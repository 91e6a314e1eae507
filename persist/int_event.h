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
  IntHandler(std::type_identity_t<C>* receiver, void (C::*operation)(int)) : _receiver(receiver), _kind(typeid(C)) {
    static_assert(sizeof(operation) <= sizeof(Key), "member operation pointer too large");
    std::memcpy(_key.data(), &operation, sizeof(operation));
    if constexpr (std::is_base_of_v<engine::Object, C>) _receiverId = static_cast<engine::Object*>(receiver)->id();
    _call = [receiver, operation](int value) { (receiver->*operation)(value); };
  }
  // A free function; identified by the function alone.
  explicit IntHandler(void (*function)(int)) : _kind(typeid(void (*)(int))) {
    std::memcpy(_key.data(), &function, sizeof(function));
    _call = function;
  }

  bool operator==(const IntHandler& other) const {
    return _receiver == other._receiver && _kind == other._kind && _key == other._key;
  }

  // False once an engine-object receiver has been destroyed.
  bool alive() const { return _receiverId.IsNull() || engine::detail::LookupObject(_receiverId) != nullptr; }
  void operator()(int value) const { _call(value); }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  const void* _receiver = nullptr;
  engine::ObjectId _receiverId{};
  std::type_index _kind;
  Key _key{};
  std::function<void(int)> _call;
};

class IntEvent {
 public:
  // Each subscription adds one call: the same handler twice runs twice.
  void Subscribe(IntHandler handler) { _handlers.push_back(std::move(handler)); }
  // Removes the last subscription equal to handler; nothing when there is none.
  void Unsubscribe(const IntHandler& handler) {
    for (size_t i = _handlers.size(); i-- > 0;)
      if (_handlers[i] == handler) {
        _handlers.erase(_handlers.begin() + static_cast<std::ptrdiff_t>(i));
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
    std::erase_if(_handlers, [](const IntHandler& h) { return !h.alive(); });
    const std::vector<IntHandler> snapshot = _handlers;
    for (const IntHandler& h : snapshot)
      if (h.alive()) h(value);
  }

  size_t count() const { return _handlers.size(); }
  void Clear() { _handlers.clear(); }

 private:
  std::vector<IntHandler> _handlers;
};

}  // namespace quorl

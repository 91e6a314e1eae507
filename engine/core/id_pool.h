// A pool of values addressed by generational ids, the model of Ref<T> (ref.h) for engines'
// own tables: an id is a slot index and the slot's generation; removing a value moves the
// generation on, so every id of the old value reads as stale. Freed slots are reused lowest
// index first, so ids come out the same run after run.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/log/assert.h"

namespace engine {

struct PoolId {
  int index = -1;
  uint32_t generation = 0;
};

template <class T>
class IdPool {
 public:
  PoolId Add(T value) {
    int index = 0;
    while (index < size() && live_[index]) ++index;
    if (index == size()) {
      values_.emplace_back();
      generations_.push_back(0);
      live_.push_back(0);
    }
    values_[index] = std::move(value);
    live_[index] = 1;
    return {index, generations_[index]};
  }
  // Null for a removed, reused or unknown id.
  T* Get(PoolId id) {
    if (id.index < 0 || id.index >= size() || !live_[id.index] || generations_[id.index] != id.generation)
      return nullptr;
    return &values_[id.index];
  }
  const T* Get(PoolId id) const { return const_cast<IdPool*>(this)->Get(id); }
  bool Remove(PoolId id) {
    if (!Get(id)) return false;
    live_[id.index] = 0;
    values_[id.index] = T{};
    ++generations_[id.index];
    return true;
  }
  // Every slot ever made, in index order; a free slot holds T{}.
  int size() const { return static_cast<int>(values_.size()); }
  bool live(int index) const {
    QUORL_ASSERT(InTable(index), "a pool slot index is within its table");
    return live_[index] != 0;
  }
  T& at(int index) {
    QUORL_ASSERT(InTable(index), "a pool slot index is within its table");
    return values_[index];
  }
  const T& at(int index) const {
    QUORL_ASSERT(InTable(index), "a pool slot index is within its table");
    return values_[index];
  }
  PoolId idAt(int index) const {
    QUORL_ASSERT(InTable(index), "a pool slot index is within its table");
    return {index, generations_[index]};
  }
  std::span<T> values() { return values_; }
  std::span<const T> values() const { return values_; }
  // Calls f(value) for every live value, in slot order.
  template <class F>
  void ForEach(F&& f) {
    for (int i = 0; i < size(); ++i)
      if (live_[i]) f(values_[i]);
  }
  bool AnyLive() const {
    for (uint8_t l : live_)
      if (l) return true;
    return false;
  }

 private:
  bool InTable(int index) const { return index >= 0 && index < size(); }
  std::vector<T> values_;
  std::vector<uint32_t> generations_;
  std::vector<uint8_t> live_;
};

}  // namespace engine

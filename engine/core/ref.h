// Object identity: every scene object and component has an id made of a slot
// index and a generation. A Ref<T> keeps the id; once the object is destroyed the
// slot's generation moves on and every Ref to it reads as null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is never a live generation
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr bool IsNull() const { return generation == 0; }
};

class Object;

namespace detail {
struct ObjectSlot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
// One registry for the process: the engine runs on one thread.
std::vector<ObjectSlot>& ObjectSlots();
ObjectId RegisterObject(Object* object);
void UnregisterObject(ObjectId id);
inline Object* LookupObject(ObjectId id) {
  if (id.generation == 0) return nullptr;
  auto& slots = ObjectSlots();
  if (id.index >= slots.size()) return nullptr;
  const ObjectSlot& s = slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}
}  // namespace detail

// Flags for objects made by code (materials, helper objects).
enum HideFlags : uint32_t {
  kHideNone = 0,
  kHideInHierarchy = 1,
  kDontSave = 2,
  kHideAndDontSave = kHideInHierarchy | kDontSave,
};

class Object {
 public:
  Object() : id_(detail::RegisterObject(this)) {}
  virtual ~Object() { detail::UnregisterObject(id_); }
  // A copy is another object: an id of its own, and hide flags left to its maker.
  // Assigning copies nothing of the identity. (Scene objects are never copied.)
  Object(const Object&) : Object() {}
  Object& operator=(const Object&) { return *this; }

  ObjectId id() const { return id_; }
  uint32_t hideFlags = kHideNone;

 private:
  ObjectId id_;
};

// A handle that reads as null once its object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ptr_(object), id_(object ? static_cast<const Object*>(object)->id() : ObjectId{}) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return detail::LookupObject(id_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* other) const { return get() == other; }
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return get() == other.get();
  }
  ObjectId id() const { return id_; }
  void reset() { *this = Ref(); }

 private:
  T* ptr_ = nullptr;
  ObjectId id_{};
};

}  // namespace engine

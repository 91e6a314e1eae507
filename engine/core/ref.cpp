#include "engine/core/ref.h"

#include "engine/log/assert.h"

namespace engine::detail {
namespace {
std::vector<uint32_t>& FreeSlots() {
  // Never destroyed: objects still alive at exit stay reachable, whatever the order
  // in which statics go.
  static auto* free = new std::vector<uint32_t>();
  return *free;
}
}  // namespace

std::vector<ObjectSlot>& ObjectSlots() {
  // Slot 0 is never used, so index 0 ids stay null. Never destroyed, like the scene.
  static auto* slots = new std::vector<ObjectSlot>(1);
  return *slots;
}

ObjectId RegisterObject(Object* object) {
  auto& slots = ObjectSlots();
  auto& free = FreeSlots();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.push_back({});
  }
  slots[index].object = object;
  return {index, slots[index].generation};
}

void UnregisterObject(ObjectId id) {
  auto& slots = ObjectSlots();
  // Only an object's destructor lets go of its id, and only the id it was given.
  QUORL_ASSERT(id.index != 0 && id.index < slots.size() && slots[id.index].generation == id.generation,
               "an object unregisters the live id it was registered with");
  if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return;
  slots[id.index].object = nullptr;
  if (++slots[id.index].generation == 0) slots[id.index].generation = 1;
  FreeSlots().push_back(id.index);
}

}  // namespace engine::detail

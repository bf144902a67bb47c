// Handle slots: every engine object takes a slot; destroying it moves the slot's generation on,
// so old handles resolve to null while the slot is reused.

#include <vector>

#include "platform/engine/object.h"

namespace pa {
namespace {
struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
struct SlotTable {
  std::vector<Slot> slots = std::vector<Slot>(1);  // index 0 is the null handle
  std::vector<std::uint32_t> free;
};
SlotTable& Table() {
  static SlotTable table;
  return table;
}
}  // namespace

Object* detail::ResolveHandle(std::uint32_t index, std::uint32_t generation) {
  const auto& slots = Table().slots;
  if (index >= slots.size()) return nullptr;
  const Slot& s = slots[index];
  return s.generation == generation ? s.object : nullptr;
}

Object::Object() {
  SlotTable& t = Table();
  if (!t.free.empty()) {
    index_ = t.free.back();
    t.free.pop_back();
  } else {
    index_ = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index_].object = this;
  generation_ = t.slots[index_].generation;
}

Object::~Object() {
  SlotTable& t = Table();
  Slot& s = t.slots[index_];
  s.object = nullptr;
  ++s.generation;
  t.free.push_back(index_);
}

}  // namespace pa

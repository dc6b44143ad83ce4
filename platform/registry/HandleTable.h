#pragma once
// The open handles of an in-memory registry. Handles are numbered slots,
// reused through a free list: once the table has grown to the most keys held
// open at once, an open and a close allocate nothing. A lookup takes no lock
// (a walk looks up a handle on every call): slots never move, since they
// live in segments of doubling size that stay put once made.
// Each slot counts its uses, and a handle carries the count it was given
// with, so a handle used after its close is refused even when its slot was
// given out again.
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/registry/RegistryTypes.h"

namespace qv {

template <typename Target>
class HandleTable {
 public:
  struct Entry {
    Target* target = nullptr;  // null once forgotten
    std::uint32_t access = 0;
  };

  HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // A new handle on target; 0 when as many are open as a Windows process
  // may hold.
  KeyHandle Add(Target* target, std::uint32_t access) {
    std::lock_guard lock(mutex_);
    std::uint32_t index = 0;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else if (!Grow(&index)) {
      return 0;
    }
    Slot& slot = SlotAt(index);
    slot.target.store(target, std::memory_order_relaxed);
    slot.access.store(access, std::memory_order_relaxed);
    // Odd while open: no handle of a free slot's count was ever given out.
    const std::uint32_t uses = slot.uses.load(std::memory_order_relaxed) + 1;
    slot.uses.store(uses, std::memory_order_release);
    ++open_;
    return (KeyHandle{uses} << 32) | (kFirstHandle + index);
  }

  // Closes handle; false when it is not open.
  bool Remove(KeyHandle handle) {
    std::lock_guard lock(mutex_);
    Slot* slot = Open(handle);
    if (slot == nullptr) return false;
    slot->uses.store(slot->uses.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    slot->target.store(nullptr, std::memory_order_relaxed);
    free_.push_back(IndexOf(handle));
    --open_;
    return true;
  }

  // The entry of an open handle; false when handle is not one. Safe beside
  // Add and Remove of other handles.
  bool Find(KeyHandle handle, Entry* entry) const {
    const Slot* slot = Open(handle);
    if (slot == nullptr) return false;
    entry->target = slot->target.load(std::memory_order_relaxed);
    entry->access = slot->access.load(std::memory_order_relaxed);
    return true;
  }

  // Every open handle on target finds null from now on (its key was deleted).
  void Forget(const Target* target) {
    std::lock_guard lock(mutex_);
    for (std::uint32_t index = 0; index < made_; ++index) {
      Slot& slot = SlotAt(index);
      if (slot.target.load(std::memory_order_relaxed) == target)
        slot.target.store(nullptr, std::memory_order_relaxed);
    }
  }

  std::size_t OpenCount() const {
    std::lock_guard lock(mutex_);
    return open_;
  }

 private:
  struct Slot {
    std::atomic<Target*> target{nullptr};
    std::atomic<std::uint32_t> access{0};
    std::atomic<std::uint32_t> uses{0};  // odd while open
  };

  // Handle numbers start here, as the first of a Windows process do; the
  // count above bit 32 keeps every handle clear of 0 and of the root keys.
  static constexpr std::uint32_t kFirstHandle = 0x1000;
  static constexpr std::uint32_t kFirstSegment = 64;  // slots; each next one doubles
  static constexpr std::size_t kSegments = 18;        // 2^24 slots, a process's handle limit
  static_assert(sizeof(KeyHandle) >= 8, "handles carry their slot's count above bit 32");

  static std::uint32_t IndexOf(KeyHandle handle) {
    return static_cast<std::uint32_t>(handle) - kFirstHandle;
  }
  // Segment s holds the slots from kFirstSegment * (2^s - 1) on.
  static std::size_t SegmentOf(std::uint32_t index) {
    return static_cast<std::size_t>(std::bit_width(index / kFirstSegment + 1) - 1);
  }
  static std::uint32_t SegmentStart(std::size_t segment) {
    return kFirstSegment * ((std::uint32_t{1} << segment) - 1);
  }

  // The slot of index, which must have been made.
  Slot& SlotAt(std::uint32_t index) const {
    const std::size_t segment = SegmentOf(index);
    return segments_[segment].load(std::memory_order_acquire)[index - SegmentStart(segment)];
  }

  // The slot handle names while it is open, else null.
  Slot* Open(KeyHandle handle) const {
    const auto uses = static_cast<std::uint32_t>(handle >> 32);
    const std::uint32_t index = IndexOf(handle);
    if ((uses & 1) == 0) return nullptr;
    const std::size_t segment = SegmentOf(index);
    if (segment >= kSegments) return nullptr;
    Slot* slots = segments_[segment].load(std::memory_order_acquire);
    if (slots == nullptr) return nullptr;
    Slot& slot = slots[index - SegmentStart(segment)];
    return slot.uses.load(std::memory_order_acquire) == uses ? &slot : nullptr;
  }

  // Makes one more slot; false when the table is full. mutex_ held.
  bool Grow(std::uint32_t* index) {
    const std::size_t segment = SegmentOf(made_);
    if (segment >= kSegments) return false;
    if (made_ == SegmentStart(segment)) {
      owned_[segment] = std::make_unique<Slot[]>(std::size_t{kFirstSegment} << segment);
      segments_[segment].store(owned_[segment].get(), std::memory_order_release);
    }
    *index = made_++;
    return true;
  }

  mutable std::mutex mutex_;  // held by every change
  std::array<std::atomic<Slot*>, kSegments> segments_{};
  std::array<std::unique_ptr<Slot[]>, kSegments> owned_;
  std::vector<std::uint32_t> free_;
  std::uint32_t made_ = 0;  // slots made so far
  std::size_t open_ = 0;
};

}  // namespace qv

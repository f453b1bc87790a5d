#pragma once

#include <cstdint>

// Fixed-size records handed out from blocks that only grow; returned records are reused. The
// records are plain data: nothing is constructed or destroyed beyond zeroing.
template <typename T> class ZRecordPool {
  public:
    explicit ZRecordPool(int32_t perBlock = 32) : perBlock(perBlock < 1 ? 1 : perBlock) {}
    ~ZRecordPool() {
        while (blocks) {
            Slot* next = blocks->next;
            delete[] blocks;
            blocks = next;
        }
    }
    ZRecordPool(const ZRecordPool&) = delete;
    ZRecordPool& operator=(const ZRecordPool&) = delete;

    T* Take() {
        if (!free)
            Grow();
        Slot* slot = free;
        free = slot->next;
        slot->record = T{};
        return &slot->record;
    }
    void Give(T* record) {
        auto* slot = reinterpret_cast<Slot*>(record);
        slot->next = free;
        free = slot;
    }

  private:
    union Slot {
        T record;
        Slot* next;
    };
    void Grow() {
        // The first slot of each block links the blocks; the rest are handed out.
        Slot* slots = new Slot[perBlock + 1];
        slots[0].next = blocks;
        blocks = slots;
        for (int32_t i = perBlock; i >= 1; --i) {
            slots[i].next = free;
            free = &slots[i];
        }
    }

    int32_t perBlock;
    Slot* blocks = nullptr;
    Slot* free = nullptr;
};

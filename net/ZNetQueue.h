#pragma once

#include <cstdint>

#include "net/ZNetMessages.h"

// A fixed ring of received entries of one message type. A full ring drops new entries until its
// owner pops; nothing is allocated per message.
template <typename Entry> class ZNetQueue {
  public:
    void Clear() { head = tail = count = 0; }
    // False when the entry was dropped because the ring is full.
    bool Push(const Entry& e) {
        if (count >= znet::kQueueSize)
            return false;
        entries[tail] = e;
        tail = (tail + 1) % znet::kQueueSize;
        ++count;
        return true;
    }
    // False on an empty ring, leaving out alone.
    bool Pop(Entry& out) {
        if (count == 0)
            return false;
        out = entries[head];
        head = (head + 1) % znet::kQueueSize;
        --count;
        return true;
    }
    int32_t Count() const { return count; }

  private:
    Entry entries[znet::kQueueSize];
    int32_t head = 0;
    int32_t tail = 0;
    int32_t count = 0;
};

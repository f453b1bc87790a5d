/*
 * Keeps borrowed pointers in insertion order and finds them by string key when buckets exist.
 * Nodes are cut from blocks and move between two rings, the entries at head and the spares at
 * freeRing; a third ring links the blocks themselves. Append takes a spare node, Remove and Clear
 * give nodes back, and memory is released only by the destructor.
 */
#include "foundation/ZList.h"

#include <cstring>

namespace {

// Ring helpers: a ring of one node points at itself both ways.
void RingMakeSingle(ZList::Node* n) {
    n->prev = n;
    n->next = n;
}

// Inserting before a ring's head puts the node at the tail. The old tail must be linked to n
// before anchor->prev is overwritten.
void RingInsertBefore(ZList::Node* anchor, ZList::Node* n) {
    n->next = anchor;
    n->prev = anchor->prev;
    anchor->prev->next = n;
    anchor->prev = n;
}

// Leaves n's own links and the ring's head pointer alone; callers handle a ring of one and a
// removed head themselves.
void RingUnlink(ZList::Node* n) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
}

// Appends n at the tail of the ring whose head is *ring (making a ring of one when empty).
void RingAppend(ZList::Node*& ring, ZList::Node* n) {
    if (!ring) {
        RingMakeSingle(n);
        ring = n;
    } else {
        RingInsertBefore(ring, n);
    }
}

} // namespace

ZList::ZList(int32_t nodesPerBlock_, int32_t bucketCount_)
    : nodesPerBlock(nodesPerBlock_ < 2 ? 2 : nodesPerBlock_), bucketCount(bucketCount_) {
    // The mask reaches every bucket only when the count is a power of two: 64 gives 63, which is
    // also the largest value Hash returns.
    if (bucketCount > 0) {
        mask = bucketCount - 1;
        buckets = new Node*[bucketCount];
        for (int32_t i = 0; i < bucketCount; ++i)
            buckets[i] = nullptr;
    } else {
        bucketCount = 0;
    }
}

ZList::~ZList() {
    if (blockRing) {
        Node* b = blockRing;
        do {
            Node* next = b->next;
            delete[] b; // the first node of a block is the block's address
            b = next;
        } while (b != blockRing);
    }
    delete[] buckets;
}

int32_t ZList::Hash(const char* key) {
    // For "abcde" the length gives 5 % 4 * 16 = 16 and 'a' (0x61) gives 1, so the hash is 17. An
    // empty key hashes to 0.
    size_t len = std::strlen(key);
    return static_cast<int32_t>((len % 4) * 16 + (static_cast<uint8_t>(key[0]) & 0x0F));
}

ZList::Node* ZList::TakeNode() {
    if (!freeRing) {
        // The first node of a block only links the block into blockRing, so 32 nodes give 31
        // usable ones. This is why the constructor demands at least 2.
        Node* block = new Node[nodesPerBlock];
        RingAppend(blockRing, &block[0]);
        for (int32_t i = 1; i < nodesPerBlock; ++i)
            RingAppend(freeRing, &block[i]);
    }
    Node* n = freeRing;
    if (n->next == n) {
        freeRing = nullptr;
    } else {
        freeRing = n->next;
        RingUnlink(n);
    }
    return n;
}

void ZList::ReturnNode(Node* node) {
    node->value = nullptr;
    node->key = nullptr;
    node->chainNext = nullptr;
    RingAppend(freeRing, node);
}

void ZList::Append(void* value, const char* key) {
    Node* n = TakeNode();
    n->value = value;
    n->key = key;
    n->chainNext = nullptr;
    if (key && buckets) {
        // New entries go to the front of their chain, so among equal keys Find returns the one
        // appended last.
        Node*& bucket = buckets[Hash(key) & mask];
        n->chainNext = bucket;
        bucket = n;
    } else {
        n->key = key;
    }
    RingAppend(head, n);
}

void* ZList::Find(const char* key) const {
    if (!buckets || !key)
        return nullptr;
    for (Node* n = buckets[Hash(key) & mask]; n; n = n->chainNext) {
        if (n->key && std::strcmp(n->key, key) == 0)
            return n->value;
    }
    return nullptr;
}

void ZList::Remove(void* value) {
    if (!head)
        return;
    Node* n = head;
    while (n->value != value) {
        n = n->next;
        if (n == head)
            return;
    }
    if (cursor == n)
        cursor = n->prev;
    if (n->key && buckets) {
        // The bucket is worked out again from the key, so the key's text must stay alive and
        // unchanged while its entry is listed.
        Node** link = &buckets[Hash(n->key) & mask];
        while (*link && *link != n)
            link = &(*link)->chainNext;
        if (*link)
            *link = n->chainNext;
    }
    if (n->next == n) {
        head = nullptr;
    } else {
        if (head == n)
            head = n->next;
        RingUnlink(n);
    }
    ReturnNode(n);
    if (!head)
        cursor = nullptr;
}

void ZList::Clear() {
    if (head) {
        for (Node* n = head;;) {
            n->value = nullptr;
            n->key = nullptr;
            n->chainNext = nullptr;
            n = n->next;
            if (n == head)
                break;
        }
        if (freeRing) {
            // Splice the whole entry ring in right after the free ring's head.
            Node* entryTail = head->prev;
            // The splice costs the same for any number of entries: free F1 F2 and entries E1 E2
            // become F1 E1 E2 F2.
            Node* after = freeRing->next;
            freeRing->next = head;
            head->prev = freeRing;
            entryTail->next = after;
            after->prev = entryTail;
        } else {
            freeRing = head;
        }
        head = nullptr;
    }
    cursor = nullptr;
    for (int32_t i = 0; i < bucketCount; ++i)
        buckets[i] = nullptr;
}

void* ZList::First() {
    cursor = head;
    return head ? head->value : nullptr;
}

void* ZList::Next() {
    if (!cursor)
        return nullptr;
    // The list has a single cursor, so two walks over the same list disturb each other.
    cursor = cursor->next;
    if (cursor == head)
        return nullptr;
    return cursor->value;
}

#pragma once

#include <cstdint>

// A circular doubly linked list whose nodes come from a private pool that only grows, with an
// optional string-keyed hash index over the same nodes. The list never owns what it stores:
// values are borrowed pointers and keys are borrowed NUL-terminated byte strings.
//
// Iteration pattern (removal of the current entry inside the loop is allowed):
//     for (void* v = list.First(); v; v = list.Next()) { ... }
class ZList {
  public:
    struct Node {
        void* value;
        const char* key;
        Node* prev;
        Node* next;
        Node* chainNext;
    };

    ZList(int32_t nodesPerBlock, int32_t bucketCount);
    ~ZList();

    ZList(const ZList&) = delete;
    ZList& operator=(const ZList&) = delete;

    void Append(void* value, const char* key = nullptr);
    void* Find(const char* key) const;
    void Remove(void* value);
    void Clear();
    void* First();
    void* Next();

    bool IsEmpty() const { return head == nullptr; }
    // Key hash: only the length modulo 4 and the low four bits of the first byte take part.
    static int32_t Hash(const char* key);

  private:
    Node* TakeNode();
    void ReturnNode(Node* node);

    Node* head = nullptr;
    Node* cursor = nullptr;
    Node* blockRing = nullptr;
    Node* freeRing = nullptr;
    int32_t nodesPerBlock;
    int32_t mask = 0;
    int32_t bucketCount;
    Node** buckets = nullptr;
};

// The keyed form: the same container constructed with a bucket array.
class ZHashMap : public ZList {
  public:
    explicit ZHashMap(int32_t nodesPerBlock = 32, int32_t bucketCount = 64)
        : ZList(nodesPerBlock, bucketCount) {}
};

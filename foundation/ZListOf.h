#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/ZList.h"

// A ZList whose values are T pointers: the same pooled list with its optional hash index, for
// collections whose layout is our own (not fixed by a file or by the plug-in boundary), so that
// no use needs a cast. Values stay borrowed; removal of the current entry inside a walk is
// allowed as with ZList:
//     for (T* v = list.First(); v; v = list.Next()) { ... }
template <class T> class ZListOf {
  public:
    ZListOf(int32_t nodesPerBlock, int32_t bucketCount) : list(nodesPerBlock, bucketCount) {}

    void Append(T* value, const char* key = nullptr) { list.Append(Stored(value), key); }
    T* Find(const char* key) const { return static_cast<T*>(list.Find(key)); }
    void Remove(T* value) { list.Remove(Stored(value)); }
    void Clear() { list.Clear(); }
    T* First() { return static_cast<T*>(list.First()); }
    T* Next() { return static_cast<T*>(list.Next()); }
    bool IsEmpty() const { return list.IsEmpty(); }

  private:
    static void* Stored(T* value) { return const_cast<std::remove_const_t<T>*>(value); }

    ZList list;
};

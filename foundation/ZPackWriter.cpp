/*
 * Turns named blocks of bytes into one pack image held in memory. The compressor works in three
 * passes: find the longest earlier match at each position, choose the cheapest mix of literals and
 * copies from the end backwards, then write the tokens forwards. The writer appends each member's
 * data as it arrives and remembers a record for it. Finishing appends those records as the
 * directory, then the trailer, after which nothing more can be added.
 */
#include "foundation/ZPackWriter.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int32_t kMaxDistance = 0x0FFF;
constexpr int32_t kMinLength = 2;
constexpr int32_t kMaxLength = 17;
constexpr int32_t kChainDepth = 256;

uint32_t Hash(uint32_t key, int bits) {
    // The product wraps at 32 bits and its top bits become the table index. bits has to be 1 to
    // 32, since a shift by 32 is undefined.
    return (key * 2654435761u) >> (32 - bits);
}

struct Match {
    uint16_t length; // 0 when none
    uint16_t distance;
};

// Longest match (up to 17 bytes) at every position within the last 4095 bytes.
std::vector<Match> FindMatches(const uint8_t* data, int32_t n) {
    std::vector<Match> matches(static_cast<size_t>(n), Match{0, 0});
    // Tables sized to the input, so that small members cost little to pack.
    int bits = 8;
    // For n = 1000 this stops at 10 bits (1024 heads); 15 bits is the ceiling.
    while (bits < 15 && (1 << bits) < n)
        ++bits;
    std::vector<int32_t> head(size_t(1) << bits, -1);
    std::vector<int32_t> chain(static_cast<size_t>(n), -1);
    std::vector<int32_t> lastPair(size_t(1) << (bits + 1), -1); // hashed: candidates are checked
    auto pairOf = [&](int32_t at) {
        return Hash(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8, bits + 1);
    };
    for (int32_t i = 0; i < n; ++i) {
        const int32_t limit = std::min(kMaxLength, n - i);
        Match best{0, 0};
        if (limit >= 3) {
            uint32_t h =
                Hash(uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2], bits);
            int32_t depth = kChainDepth;
            // Candidates run from newest to oldest, so the first one beyond kMaxDistance ends the
            // walk. Equal lengths keep the nearer match, because only a longer one replaces it.
            for (int32_t c = head[h]; c >= 0 && i - c <= kMaxDistance && depth-- > 0;
                 c = chain[c]) {
                // A candidate that differs at the byte just past the best length cannot beat it,
                // so the full comparison is skipped. The index stays in range because best.length
                // is below limit here.
                if (data[c + best.length] != data[i + best.length] && best.length > 0)
                    continue;
                int32_t len = 0;
                // c + len may run past i: in "aaaa" the match at position 1 has distance 1 and
                // length 3. A decoder therefore has to copy byte by byte, reading bytes the same
                // copy has just written.
                while (len < limit && data[c + len] == data[i + len])
                    ++len;
                if (len > best.length) {
                    best = Match{uint16_t(len), uint16_t(i - c)};
                    if (len == limit)
                        break;
                }
            }
            chain[i] = head[h];
            head[h] = i;
        }
        // The chains link positions by a hash of three bytes, so a repeat of only two bytes is
        // looked up here. Only the newest position per slot is kept, and both bytes are compared
        // because different pairs can share a slot.
        if (best.length < kMinLength && limit >= 2) {
            int32_t c = lastPair[pairOf(i)];
            if (c >= 0 && i - c <= kMaxDistance && data[c] == data[i] && data[c + 1] == data[i + 1])
                best = Match{2, uint16_t(i - c)};
        }
        // Stored after the lookup, otherwise position i would find itself at distance 0.
        if (limit >= 2)
            lastPair[pairOf(i)] = i;
        if (best.length >= kMinLength)
            matches[i] = best;
    }
    return matches;
}

void PutLe32(std::vector<uint8_t>& out, int32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * k)));
}

} // namespace

std::vector<uint8_t> ZLzCompress(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (size == 0 || size > size_t(std::numeric_limits<int32_t>::max()))
        return out;
    const int32_t n = static_cast<int32_t>(size);
    const std::vector<Match> matches = FindMatches(data, n);

    // Cheapest parse, from the end: a literal costs 9 bits, a copy 17 (flag bit included).
    std::vector<uint32_t> cost(static_cast<size_t>(n) + 1, 0);
    std::vector<uint8_t> choice(static_cast<size_t>(n), 0); // 0 literal, else copy length
    // cost[i] is the fewest bits that encode data[i] to the end, so the entries after i must be
    // final first. Any shorter part of a match is a valid copy at the same distance, hence each
    // length from 2 up is tried. Two literals cost 18 bits against 17 for a two-byte copy; ties
    // keep the earlier choice.
    for (int32_t i = n - 1; i >= 0; --i) {
        cost[i] = cost[i + 1] + 9;
        choice[i] = 0;
        for (int32_t len = kMinLength; len <= matches[i].length; ++len) {
            uint32_t c = cost[i + len] + 17;
            if (c < cost[i]) {
                cost[i] = c;
                choice[i] = static_cast<uint8_t>(len);
            }
        }
    }

    out.reserve(size / 2 + 16);
    size_t flagAt = 0;
    // Starting at 8 makes the first token open a group. The flag byte is remembered by index
    // because push_back may move the buffer.
    int bit = 8;
    for (int32_t i = 0; i < n;) {
        if (bit == 8) {
            flagAt = out.size();
            out.push_back(0);
            bit = 0;
        }
        if (choice[i] == 0) {
            out.push_back(data[i]);
            ++i;
        } else {
            const int32_t len = choice[i];
            // Distance 5 and length 4 give 0x2005, written as 05 20. The limits fit exactly: 4095
            // fills 12 bits, and 17 - 2 = 15 fills the other four.
            const uint32_t word = uint32_t(matches[i].distance) | uint32_t(len - 2) << 12;
            out[flagAt] |= static_cast<uint8_t>(1u << bit);
            out.push_back(static_cast<uint8_t>(word));
            out.push_back(static_cast<uint8_t>(word >> 8));
            i += len;
        }
        ++bit;
    }
    return out;
}

bool ZPackWriter::AddRecord(const std::string& name, uint8_t method,
                            const std::vector<uint8_t>& stored, int32_t unpackedLength) {
    if (finished || name.empty() || name.size() > 255)
        return false;
    if (bytes.size() + stored.size() + name.size() + 64 > size_t(INT32_MAX) / 2)
        return false;
    // The offset is taken before the data is appended, so it points at the member's first byte.
    records.push_back(Record{name, method, static_cast<int32_t>(bytes.size()),
                             static_cast<int32_t>(stored.size()), unpackedLength});
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return true;
}

bool ZPackWriter::Add(const std::string& name, const uint8_t* data, size_t size) {
    if (size > size_t(INT32_MAX) / 2)
        return false;
    std::vector<uint8_t> packed = ZLzCompress(data, size);
    // Equal size counts as no gain, and an empty member is stored as is.
    if (size > 0 && packed.size() < size)
        return AddRecord(name, 1, packed, static_cast<int32_t>(size));
    return AddRecord(name, 0, std::vector<uint8_t>(data, data + size), static_cast<int32_t>(size));
}

const std::vector<uint8_t>& ZPackWriter::Finish() {
    if (finished)
        return bytes;
    finished = true;
    // Must be read before the loop below grows bytes; the trailer carries it so that the directory
    // can be found from the end.
    const int32_t directoryOffset = static_cast<int32_t>(bytes.size());
    for (const Record& r : records) {
        // The length fits one byte because AddRecord refuses names over 255. A record takes 15
        // bytes plus the name, so "a.txt" takes 20.
        bytes.push_back(static_cast<uint8_t>(r.name.size()));
        bytes.push_back(r.method);
        PutLe32(bytes, r.dataOffset);
        PutLe32(bytes, r.storedLength);
        PutLe32(bytes, r.unpackedLength);
        bytes.insert(bytes.end(), r.name.begin(), r.name.end());
        bytes.push_back(0);
    }
    PutLe32(bytes, directoryOffset);
    PutLe32(bytes, static_cast<int32_t>(records.size()));
    bytes.push_back(0);
    return bytes;
}

bool ZPackWriter::WriteTo(const std::string& path) {
    const std::vector<uint8_t>& pack = Finish();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(pack.data(), 1, pack.size(), f) == pack.size();
    // fclose comes first in the expression so that the file is closed even after a short write,
    // and a failure while flushing also gives false.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

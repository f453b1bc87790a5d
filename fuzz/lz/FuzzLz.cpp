// LZ member data as input. The engine's stream must agree with a plain reference decoder under
// reads, single bytes and seeks; and the encoder's output for the same bytes must decode back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/ZDiskFile.h"
#include "foundation/ZPack.h"
#include "foundation/ZPackWriter.h"

namespace {

// Decodes byte by byte: history zeroed, data exhausted ends the content.
std::vector<uint8_t> Reference(const uint8_t* in, size_t size, int32_t length) {
    std::vector<uint8_t> out;
    uint8_t history[8192] = {};
    size_t at = 0;
    while (static_cast<int32_t>(out.size()) < length && at < size) {
        int flags = in[at++];
        for (int bit = 0; bit < 8 && static_cast<int32_t>(out.size()) < length; ++bit) {
            // Flag bits are used from the lowest up: a clear bit means one literal byte, a set bit
            // a two-byte match word.
            if (!(flags >> bit & 1)) {
                if (at >= size)
                    return out;
                uint8_t b = in[at++];
                history[out.size() & 8191] = b;
                out.push_back(b);
                continue;
            }
            if (at + 2 > size)
                return out;
            int word = in[at] | in[at + 1] << 8;
            at += 2;
            // The low 12 bits are the distance back, the high 4 the length less 2: word 0x3005
            // copies 5 bytes from 5 back. A distance beyond the output so far wraps below zero,
            // and the mask by 8191 still lands in the history, on zeros.
            size_t from = out.size() - (word & 0xFFF);
            for (int k = 0; k < (word >> 12) + 2 && static_cast<int32_t>(out.size()) < length;
                 ++k) {
                // Copying one byte at a time lets a match overlap its own output, so distance 1
                // repeats the last byte.
                uint8_t b = history[(from + k) & 8191];
                history[out.size() & 8191] = b;
                out.push_back(b);
            }
        }
    }
    return out;
}

// Wraps the stored bytes as the single member of an in-memory pack, mounts it and opens that
// member; null means the mount or the open was refused. The pack stays mounted, so the caller must
// unmount it after dropping the file.
std::unique_ptr<ZFile> OpenSingle(const std::vector<uint8_t>& stored, int32_t length,
                                  int32_t window) {
    ZPackWriter writer;
    writer.AddRecord("m", 1, stored, length);
    const std::vector<uint8_t>& pack = writer.Finish();
    if (!ZMountPackStream(
            std::make_unique<ZMemFile>(pack.data(), static_cast<int32_t>(pack.size()))))
        return nullptr;
    return ZOpenPackMember("m", window);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 16))
        return 0;
    // Three little-endian bytes cut to 0..299999: FF FF FF is 16777215, which gives 277215. The
    // claimed length may therefore exceed what the data can produce.
    const int32_t length = static_cast<int32_t>((data[0] | data[1] << 8 | data[2] << 16) % 300000);
    const uint8_t seekSeed = data[3];
    std::vector<uint8_t> stored(data + 4, data + size);

    const std::vector<uint8_t> expected = Reference(stored.data(), stored.size(), length);
    if (std::unique_ptr<ZFile> f = OpenSingle(stored, length, 1 + seekSeed)) {
        // The 64 spare bytes let a stream that runs past the expected end show up as a larger
        // count.
        std::vector<uint8_t> got(expected.size() + 64);
        int32_t n = f->Read(got.data(), static_cast<int32_t>(got.size()));
        if (n != static_cast<int32_t>(expected.size()) ||
            (n > 0 && std::memcmp(got.data(), expected.data(), expected.size()) != 0))
            abort();
        // Seeks forward and back, each followed by one byte, against the reference.
        uint32_t state = seekSeed * 2654435761u + 1;
        // Empty content has no position to seek to, and the modulo below would divide by zero.
        for (int k = 0; k < 16 && !expected.empty(); ++k) {
            state = state * 1103515245u + 12345u;
            int32_t target = static_cast<int32_t>(state % expected.size());
            f->Seek(target, 0);
            if (f->Tell() != target || f->GetChar() != expected[target])
                abort();
        }
        f.reset();
        ZUnmountPacks();
    }

    // Round trip of the encoder.
    std::vector<uint8_t> packed = ZLzCompress(data, size);
    if (std::unique_ptr<ZFile> f = OpenSingle(packed, static_cast<int32_t>(size), 4096)) {
        // One byte more than the input, so output that is too long fails the count check.
        std::vector<uint8_t> back(size + 1);
        if (f->Read(back.data(), static_cast<int32_t>(back.size())) != static_cast<int32_t>(size) ||
            std::memcmp(back.data(), data, size) != 0)
            abort();
        f.reset();
    } else {
        // Arbitrary stored bytes may be refused above, but the encoder's own output has to open.
        abort();
    }
    ZUnmountPacks();
    return 0;
}

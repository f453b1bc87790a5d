// A whole pack file as input: mounting, the directory, and every member read end to end with
// seeks back and forth.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "foundation/ZDiskFile.h"
#include "foundation/ZPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22))
        return 0;
    if (!ZMountPackStream(std::make_unique<ZMemFile>(data, static_cast<int32_t>(size))))
        return 0;
    ZPack* pack = ZMountedPacks();
    uint8_t buffer[4096];
    for (int32_t i = 0; i < pack->EntryCount() && i < 64; ++i) {
        // Looking the name up goes through the same comparison as ZOpenFile.
        std::unique_ptr<ZFile> byName(ZOpenPackMember(pack->Entry(i).name, 64));
        std::unique_ptr<ZFile> f(ZOpenPackEntry(pack, i, 1 + (i * 37) % 300));
        if (!f)
            continue;
        int64_t total = 0;
        for (int32_t n; (n = f->Read(buffer, sizeof buffer)) > 0 && total < (1 << 22);)
            total += n;
        if (total > pack->Entry(i).unpackedLength)
            abort(); // more bytes than the directory allows
        f->Seek(-3, 2);
        f->GetChar();
        f->Seek(static_cast<int32_t>(total / 2), 0);
        f->Read(buffer, 100);
        f->Seek(-200, 1);
        while (f->GetChar() >= 0 && f->Tell() < (1 << 16)) {
        }
    }
    ZUnmountPacks();
    return 0;
}

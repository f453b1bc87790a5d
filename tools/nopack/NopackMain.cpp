// nopack: builds, lists, checks and unpacks ".nop" packs. Packs are read through the engine's
// own mounting and member streams, so what this tool reads is what the game reads.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZFile.h"
#include "foundation/ZPack.h"
#include "foundation/ZPackWriter.h"
#include "foundation/ZText.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: nopack create OUT.nop DIR   pack every file below DIR\n"
                 "       nopack list PACK            method, sizes and name of each member\n"
                 "       nopack cat PACK NAME        write one member to standard output\n"
                 "       nopack extract PACK DIR     unpack every member below DIR\n"
                 "       nopack verify PACK          decode every member, report damage\n");
    return 2;
}

const char* DamageText(uint8_t damage) {
    switch (damage) {
        case ZPackEntry::UnknownMethod:
            return "unknown method";
        case ZPackEntry::DataOutside:
            return "data outside the pack";
        case ZPackEntry::LengthBeyondData:
            return "length beyond what its data can hold";
        default:
            return "ok";
    }
}

// Mounts the one pack the command works on.
ZPack* Mount(const char* path) {
    // Dropping earlier mounts first means that ZMountedPacks() can only return the pack mounted
    // here, and null then means that mounting failed. The pack stays mounted while the command
    // runs; main unmounts it.
    ZUnmountPacks();
    ZMountPack(path);
    ZPack* pack = ZMountedPacks();
    if (!pack)
        std::fprintf(stderr, "nopack: %s: cannot be opened or is not a pack\n", path);
    return pack;
}

// Works in three steps: gather the paths, sort them, then read and add one file at a time before a
// single WriteTo at the end. A failure on the way returns 1 without reaching WriteTo.
int Create(const char* out, const char* dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "nopack: %s: not a folder\n", dir);
        return 1;
    }
    const fs::path root = fs::absolute(dir, ec);
    const fs::path outPath = fs::absolute(out, ec);
    std::vector<std::pair<std::string, fs::path>> files;
    // increment(ec) sets ec anew at each step, so an error left by the per-file tests does not end
    // the walk; what the check after the loop reports comes from opening or walking the folder.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // OUT.nop may lie inside DIR; without this test a pack left by an earlier run would be
        // packed into the new one.
        if (!it->is_regular_file(ec) || fs::equivalent(it->path(), outPath, ec))
            continue;
        // Members are named relative to DIR with '/' separators: for DIR "data", data/ui/a.bmp
        // becomes "ui/a.bmp".
        files.emplace_back(it->path().lexically_relative(root).generic_string(), it->path());
    }
    if (ec) {
        std::fprintf(stderr, "nopack: %s: %s\n", dir, ec.message().c_str());
        return 1;
    }
    // Byte order of the names makes the same folder give the same pack.
    std::sort(files.begin(), files.end());
    ZPackWriter writer;
    for (const auto& [name, path] : files) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        // A file that failed to open is neither good nor at its end. An empty file opens normally
        // and is added with length 0.
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "nopack: %s: cannot be read\n", path.c_str());
            return 1;
        }
        if (!writer.Add(name, data.data(), data.size())) {
            std::fprintf(stderr, "nopack: %s: name longer than 255 bytes or pack too large\n",
                         name.c_str());
            return 1;
        }
    }
    if (!writer.WriteTo(out)) {
        std::fprintf(stderr, "nopack: %s: cannot be written\n", out);
        return 1;
    }
    return 0;
}

int List(const char* packPath) {
    ZPack* pack = Mount(packPath);
    if (!pack)
        return 1;
    // Damaged members are listed too, with the reason behind the name, and do not change the exit
    // code.
    for (int32_t i = 0; i < pack->EntryCount(); ++i) {
        const ZPackEntry& e = pack->Entry(i);
        const char* method = e.method == ZPackEntry::Stored ? "stored"
                             : e.method == ZPackEntry::Lz   ? "lz"
                                                            : "?";
        std::printf("%-6s %10d %10d  %s", method, e.storedLength, e.declaredLength, e.name);
        if (e.damage != ZPackEntry::None)
            std::printf("  (%s)", DamageText(e.damage));
        std::printf("\n");
    }
    return 0;
}

// Index of a member by name (ASCII case ignored, as the game looks names up), or -1.
int32_t FindMember(ZPack* pack, const char* name) {
    // When names repeat or differ only in case, the first one wins.
    for (int32_t i = 0; i < pack->EntryCount(); ++i)
        if (ZEqualsNoCase(pack->Entry(i).name, name))
            return i;
    return -1;
}

// Copies a member to a stdio stream; false when it ends before its length.
bool CopyMember(ZPack* pack, int32_t index, FILE* out) {
    std::unique_ptr<ZFile> f(ZOpenPackEntry(pack, index, kFileReadBlock));
    if (!f)
        return false;
    std::vector<char> chunk(65536);
    int64_t total = 0;
    // A null out decodes without writing, which is how Verify uses it. The loop ends alike on 0
    // and on a negative result, so only comparing the total with unpackedLength tells a whole
    // member from a short one.
    for (int32_t n; (n = f->Read(chunk.data(), static_cast<int32_t>(chunk.size()))) > 0;) {
        if (out && std::fwrite(chunk.data(), 1, static_cast<size_t>(n), out) != size_t(n))
            return false;
        total += n;
    }
    return total == pack->Entry(index).unpackedLength;
}

int Cat(const char* packPath, const char* name) {
    ZPack* pack = Mount(packPath);
    if (!pack)
        return 1;
    int32_t index = FindMember(pack, name);
    // The index test comes first so that Entry() is not asked for -1. The message tells a missing
    // name from a member that exists but is not Visible().
    if (index < 0 || !pack->Entry(index).Visible()) {
        std::fprintf(stderr, "nopack: %s: no such member%s\n", name,
                     index >= 0 ? " that can be read" : "");
        return 1;
    }
    if (!CopyMember(pack, index, stdout)) {
        std::fprintf(stderr, "nopack: %s: damaged, output is short\n", name);
        return 1;
    }
    // stdout is buffered, so a write error may first appear at this flush and must reach the exit
    // code.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// A member name is outside input: it must stay below the target folder.
bool SafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return false;
    size_t start = 0;
    // The <= gives a name ending in a separator one last, empty part, which is refused because it
    // names no file. "a/../b" is refused at its second part, while "a//b" and "a..b" pass.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == ".." || (part.empty() && end == name.size()))
            return false;
        start = end + 1;
    }
    return true;
}

int Extract(const char* packPath, const char* dir) {
    ZPack* pack = Mount(packPath);
    if (!pack)
        return 1;
    // One bad member does not stop the others; status remembers that something went wrong.
    int status = 0;
    for (int32_t i = 0; i < pack->EntryCount(); ++i) {
        const ZPackEntry& e = pack->Entry(i);
        std::string name = e.name;
        if (!SafeName(name)) {
            std::fprintf(stderr, "nopack: member \"%s\" refused: its name leaves the folder\n",
                         name.c_str());
            status = 1;
            continue;
        }
        if (e.damage != ZPackEntry::None) {
            std::fprintf(stderr, "nopack: %s: %s, skipped\n", e.name, DamageText(e.damage));
            status = 1;
            continue;
        }
        std::replace(name.begin(), name.end(), '\\', '/');
        fs::path target = fs::path(dir) / name;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        FILE* out = std::fopen(target.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "nopack: %s: cannot be written\n", target.c_str());
            status = 1;
            continue;
        }
        bool whole = CopyMember(pack, i, out);
        // fclose stands first so that it runs even after a failed copy; with the operands swapped,
        // || would skip it and leave the file open. It also flushes, so late write errors count.
        // The short file is kept.
        if (std::fclose(out) != 0 || !whole) {
            std::fprintf(stderr, "nopack: %s: damaged, written short\n", e.name);
            status = 1;
        }
    }
    return status;
}

int Verify(const char* packPath) {
    ZPack* pack = Mount(packPath);
    if (!pack)
        return 1;
    int damaged = 0;
    for (int32_t i = 0; i < pack->EntryCount(); ++i) {
        const ZPackEntry& e = pack->Entry(i);
        // An unknown method is not counted as damage by itself; such a member goes on to the
        // Visible() test and is decoded only if that passes.
        if (e.damage != ZPackEntry::None && e.damage != ZPackEntry::UnknownMethod) {
            std::printf("damaged  %s: %s\n", e.name, DamageText(e.damage));
            ++damaged;
            continue;
        }
        if (e.Visible() && !CopyMember(pack, i, nullptr)) {
            std::printf("damaged  %s: data ends before its %d bytes\n", e.name, e.unpackedLength);
            ++damaged;
        }
    }
    std::printf("%d members, %d damaged\n", pack->EntryCount(), damaged);
    return damaged ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    int status;
    // Each command is matched together with its exact argument count, so "cat" without a member
    // name falls through to the usage text.
    if (command == "create" && argc == 4)
        status = Create(argv[2], argv[3]);
    else if (command == "list" && argc == 3)
        status = List(argv[2]);
    else if (command == "cat" && argc == 4)
        status = Cat(argv[2], argv[3]);
    else if (command == "extract" && argc == 4)
        status = Extract(argv[2], argv[3]);
    else if (command == "verify" && argc == 3)
        status = Verify(argv[2]);
    else
        return Usage();
    ZUnmountPacks();
    return status;
}

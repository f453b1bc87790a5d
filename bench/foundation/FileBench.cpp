// File layer speed: LZ member decoding against zlib inflate of the same corpus (level 6), the
// compression ratio of both, and text scanning.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/ZDiskFile.h"
#include "foundation/ZFileScan.h"
#include "foundation/ZPack.h"
#include "foundation/ZPackWriter.h"

namespace fs = std::filesystem;

namespace {

// KindCount also sizes kKindNames and the per-kind arrays, so a new kind goes before it and needs
// its name added at the same place in the list below.
enum Kind { Text, Image, Binary, KindCount };
const char* kKindNames[KindCount] = {"text", "image", "binary"};

struct CorpusFile {
    std::string name;
    Kind kind;
    std::vector<uint8_t> data;
};

// INI-like text of the given size, the shape of the game's menu and item tables.
std::string IniText(size_t size, unsigned seed) {
    // The last three words hold bytes above 0x7F, so the text is not plain ASCII. The rng() % 10
    // picks below must match the number of words here.
    static const char* words[] = {"door",
                                  "hall",
                                  "guard",
                                  "night",
                                  "key",
                                  "diary",
                                  "phone",
                                  "\xB9\xAE",
                                  "\xC0\xAF\xC0\xFA",
                                  "\xC3\xCA\xB1\xE2\xC8\xAD"};
    // A fixed seed gives the same text on every run of one build. The rng calls among the snprintf
    // arguments have no set order, so another compiler may produce a different text.
    std::mt19937 rng(seed);
    std::string s;
    char line[160];
    while (s.size() < size) {
        if (rng() % 12 == 0) {
            std::snprintf(line, sizeof line, "[section%u]\r\n", unsigned(rng() % 400));
        } else {
            // The number runs from -1000 to 999 and the fraction from 0.000 to 99.999. The order
            // of fields is the one BM_FileScan's format reads back.
            std::snprintf(line, sizeof line, "%s_%u %d %.3f %s %s\r\n", words[rng() % 10],
                          unsigned(rng() % 100), int(rng() % 2000) - 1000,
                          double(rng() % 100000) / 1000.0, words[rng() % 10], words[rng() % 10]);
        }
        s += line;
    }
    // The loop stops at or past the size, so this cuts the overshoot; the last line may end in the
    // middle, without its line end.
    s.resize(size);
    return s;
}

Kind KindOf(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".bmp" || ext == ".ppm")
        return Image;
    if (ext == ".ase" || ext == ".map" || ext == ".txt" || ext == ".md" || ext == ".json" ||
        ext == ".ijg")
        return Text;
    // Whatever has no listed extension, or none at all, counts as binary.
    return Binary;
}

// Every file of the outside test data plus generated text.
const std::vector<CorpusFile>& Corpus() {
    // Built once, on the first call, and shared afterwards, so both formats work on the same
    // bytes.
    static std::vector<CorpusFile> corpus = [] {
        std::vector<CorpusFile> files;
        std::error_code ec;
        // With the error code a missing folder does not throw: the walk ends at once and the
        // corpus is the generated text alone.
        for (auto it = fs::recursive_directory_iterator(DUSK_TESTDATA_DIR, ec);
             !ec && it != fs::end(it); it.increment(ec)) {
            if (!it->is_regular_file())
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
            files.push_back({it->path().string(), KindOf(it->path()), std::move(data)});
        }
        // Seeds 0 to 3 give four different texts of 256 KiB, so the corpus is not empty even
        // without outside files.
        for (unsigned i = 0; i < 4; ++i) {
            std::string text = IniText(256 * 1024, i);
            files.push_back({"generated" + std::to_string(i) + ".ini", Text,
                             std::vector<uint8_t>(text.begin(), text.end())});
        }
        // Directory order is unspecified; sorting by name fixes the order of the members.
        std::sort(files.begin(), files.end(),
                  [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
        return files;
    }();
    return corpus;
}

int64_t CorpusBytes() {
    int64_t total = 0;
    for (const CorpusFile& f : Corpus())
        total += static_cast<int64_t>(f.data.size());
    return total;
}

// The corpus as one pack in memory, every member LZ-compressed (even where storing would be
// smaller), so that decoding covers the whole corpus.
struct LzPack {
    std::vector<uint8_t> bytes;
    int64_t packedBytes[KindCount] = {};
    LzPack() {
        ZPackWriter writer;
        int index = 0;
        for (const CorpusFile& f : Corpus()) {
            std::vector<uint8_t> packed = ZLzCompress(f.data.data(), f.data.size());
            packedBytes[f.kind] += static_cast<int64_t>(packed.size());
            char name[16];
            // The index makes each name unique, and even the longest int fits in 16 characters.
            std::snprintf(name, sizeof name, "m%d", index++);
            writer.AddRecord(name, 1, packed, static_cast<int32_t>(f.data.size()));
        }
        bytes = writer.Finish();
    }
};

const LzPack& Pack() {
    // Lives until the process ends, so the pointer into its bytes that BM_LzDecode hands to
    // ZMemFile stays valid.
    static LzPack pack;
    return pack;
}

struct ZlibCorpus {
    std::vector<std::vector<uint8_t>> members;
    int64_t packedBytes[KindCount] = {};
    ZlibCorpus() {
        for (const CorpusFile& f : Corpus()) {
            // The worst-case size goes in as the capacity; compress2 replaces it with the length
            // really written, to which the buffer is then cut.
            uLongf size = compressBound(f.data.size());
            std::vector<uint8_t> out(size);
            compress2(out.data(), &size, f.data.data(), f.data.size(), 6);
            out.resize(size);
            packedBytes[f.kind] += static_cast<int64_t>(size);
            members.push_back(std::move(out));
        }
    }
};

const ZlibCorpus& Zlib() {
    static ZlibCorpus z;
    return z;
}

void BM_LzDecode(benchmark::State& state) {
    const LzPack& pack = Pack();
    // Drops packs mounted earlier, so that the list fetched below holds the pack mounted here.
    ZUnmountPacks();
    ZMountPackStream(
        std::make_unique<ZMemFile>(pack.bytes.data(), static_cast<int32_t>(pack.bytes.size())));
    ZPack* mounted = ZMountedPacks();
    std::vector<uint8_t> buffer(kFileReadBlock);
    for (auto _ : state) {
        int64_t total = 0;
        for (int32_t i = 0; i < mounted->EntryCount(); ++i) {
            // Opened by index, so looking up names is not part of the measured cost.
            std::unique_ptr<ZFile> f(ZOpenPackEntry(mounted, i, kFileReadBlock));
            for (int32_t n; (n = f->Read(buffer.data(), kFileReadBlock)) > 0;)
                total += n;
        }
        benchmark::DoNotOptimize(total);
        // Compares the length only, not the contents; it catches a member that ends early.
        if (total != CorpusBytes())
            state.SkipWithError("decoded size differs");
    }
    // Counts decoded bytes, not packed ones, so the rate compares directly with BM_ZlibInflate's.
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    ZUnmountPacks();
}
BENCHMARK(BM_LzDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    const ZlibCorpus& z = Zlib();
    std::vector<uint8_t> buffer(kFileReadBlock);
    for (auto _ : state) {
        int64_t total = 0;
        for (const std::vector<uint8_t>& member : z.members) {
            // Zeroed allocator fields make inflateInit use zlib's own allocation.
            z_stream s{};
            inflateInit(&s);
            s.next_in = const_cast<Bytef*>(member.data());
            s.avail_in = static_cast<uInt>(member.size());
            int status = Z_OK;
            // Z_OK means there is more to come; the end of the stream or an error leaves the loop.
            // Each turn overwrites the same buffer: with one of 400 bytes, a member of 1000 would
            // add 400, 400 and then 200 to the total.
            while (status == Z_OK) {
                s.next_out = buffer.data();
                s.avail_out = static_cast<uInt>(buffer.size());
                status = inflate(&s, Z_NO_FLUSH);
                total += static_cast<int64_t>(buffer.size() - s.avail_out);
            }
            inflateEnd(&s);
        }
        benchmark::DoNotOptimize(total);
        if (total != CorpusBytes())
            state.SkipWithError("inflated size differs");
    }
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

// Compressed size over original size, per kind of data and overall, for both formats.
void BM_CompressionRatio(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Pack().bytes.size());
    int64_t original[KindCount] = {};
    for (const CorpusFile& f : Corpus())
        original[f.kind] += static_cast<int64_t>(f.data.size());
    int64_t lz = 0, zl = 0;
    for (int k = 0; k < KindCount; ++k) {
        // A smaller figure is better: 1000 bytes packed into 400 give 0.4.
        state.counters[std::string("lz_") + kKindNames[k]] =
            double(Pack().packedBytes[k]) / double(original[k]);
        state.counters[std::string("zlib6_") + kKindNames[k]] =
            double(Zlib().packedBytes[k]) / double(original[k]);
        // Sums bytes instead of averaging the ratios, so large kinds weigh more: 10 of 100 and 900
        // of 900 make 0.91, not 0.55.
        lz += Pack().packedBytes[k];
        zl += Zlib().packedBytes[k];
    }
    state.counters["lz_all"] = double(lz) / double(CorpusBytes());
    state.counters["zlib6_all"] = double(zl) / double(CorpusBytes());
    state.counters["corpus_MB"] = double(CorpusBytes()) / 1e6;
}
// The results are the counters, not the time, so one iteration is enough.
BENCHMARK(BM_CompressionRatio)->Iterations(1);

void BM_LzCompress(benchmark::State& state) {
    for (auto _ : state)
        for (const CorpusFile& f : Corpus())
            benchmark::DoNotOptimize(ZLzCompress(f.data.data(), f.data.size()).size());
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_LzCompress)->Unit(benchmark::kMillisecond)->Iterations(2);

// A 10 MB INI-like text on disk, read with the game's window and scanned line by line.
void BM_FileScan(benchmark::State& state) {
    const std::string path = (fs::temp_directory_path() / "dusk-bench-scan.ini").string();
    const std::string text = IniText(10 * 1000 * 1000, 99);
    {
        // The stream closes at the end of this block, which flushes the text before the first
        // read. Binary mode keeps the line ends as generated, so the size on disk equals
        // text.size().
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    for (auto _ : state) {
        std::unique_ptr<ZFile> f(ZOpenFile(path.c_str(), kFileReadBlock));
        char key[64], word[64], rest[128];
        int32_t number = 0;
        float value = 0;
        int64_t lines = 0;
        // Ends by position, not by what the scan returns, so section headers, which lack most of
        // the fields, do not stop it.
        while (f->Tell() < static_cast<int32_t>(text.size())) {
            // Unlike scanf's, this %n is given a character buffer, which follows the four fields
            // before it.
            ZFileScan(f.get(), "%s %d %f %s %n", key, &number, &value, word, rest);
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    fs::remove(path);
}
BENCHMARK(BM_FileScan)->Unit(benchmark::kMillisecond);

} // namespace

// Image loading and clipping speed. Each decoder is set beside a floor: a plain copy of the
// same bytes for BMP and WAD3, the decoder library on its own for JPEG.
#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/support/BenchData.h"
#include "foundation/ZDiskFile.h"
#include "render/ZImageDecoders.h"
#include "render/ZPerspectiveView.h"
#include "render/ZWadArchive.h"
#include "tests/render/FakeVideoDevice.h"
#include "tests/render/ImageFixtures.h"

namespace {

// Stream buffer iterators skip no white space and the binary flag keeps line ends as they are, so
// the string holds the file byte for byte. A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Points into the string's own storage, so the string must stay alive and unchanged while the
// pointer is in use.
const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Each pass times the decode together with freeing the bitmap, since the unique_ptr ends inside
// the loop.
void BM_BmpDecode512(benchmark::State& state) {
    const std::string file = fixtures::MakeBmp(512, 512, 24);
    for (auto _ : state) {
        std::unique_ptr<ZBitmap> image(ZDecodeBmp(Bytes(file), file.size()));
        benchmark::DoNotOptimize(image.get());
    }
    // Counts the bytes of the file, not of the decoded pixels, as BM_CopyFloor512 does, so the two
    // rates can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_BmpDecode512);

void BM_CopyFloor512(benchmark::State& state) {
    const std::string file = fixtures::MakeBmp(512, 512, 24);
    for (auto _ : state) {
        // Allocated and freed in every pass, as the decoded bitmap is. This form of new leaves the
        // bytes unset, so no clearing is timed.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[file.size()]);
        std::memcpy(copy.get(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_CopyFloor512);

void BM_JpegDecode(benchmark::State& state) {
    if (!zbench::HaveOutsideData(state))
        return;
    const std::string file = Slurp(DUSK_TESTDATA_DIR "/jpeg/testorig.jpg");
    for (auto _ : state) {
        std::unique_ptr<ZBitmap> image(ZDecodeJpeg(Bytes(file), file.size()));
        benchmark::DoNotOptimize(image.get());
    }
}
BENCHMARK(BM_JpegDecode);

void BM_JpegLibraryFloor(benchmark::State& state) {
    if (!zbench::HaveOutsideData(state))
        return;
    const std::string file = Slurp(DUSK_TESTDATA_DIR "/jpeg/testorig.jpg");
    // One buffer serves every pass, so the floor leaves out allocating the output. Stride times
    // image height must fit in its 1,048,576 bytes.
    std::vector<uint8_t> pixels(1 << 20);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, Bytes(file), file.size());
        jpeg_read_header(&info, TRUE);
        // Has to stand between the two calls: jpeg_read_header fills in a default colour space,
        // and jpeg_start_decompress works from the one it finds.
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        // Rounds a row of three-byte pixels up to a multiple of four: 5 pixels take 15 bytes, 15 +
        // 3 is 18, and clearing the low two bits gives 16.
        const size_t stride = (info.output_width * 3 + 3) & ~3u;
        while (info.output_scanline < info.output_height) {
            // jpeg_read_scanlines moves output_scanline on, so the row address is worked out anew
            // before each call. All rows must be read before jpeg_finish_decompress.
            JSAMPROW row = pixels.data() + info.output_scanline * stride;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_JpegLibraryFloor);

void BM_WadLumpDecode(benchmark::State& state) {
    if (!zbench::HaveOutsideData(state))
        return;
    const std::string file = Slurp(DUSK_TESTDATA_DIR "/maps/bsp30/lqdm2_hl.wad");
    ZMemFile stream(file.data(), int32_t(file.size()));
    // Opening the archive and finding the lump happen once, before the timing; the loop measures
    // ReadTexture alone.
    std::unique_ptr<ZWadArchive> archive(ZWadArchive::Read(&stream, "bench.wad"));
    const ZWadLump* lump = archive ? archive->FindLump("med_tanwall3") : nullptr;
    if (!lump) {
        state.SkipWithError("no archive");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<ZBitmap> image(ZWadArchive::ReadTexture(&stream, *lump));
        benchmark::DoNotOptimize(image.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * lump->size);
}
BENCHMARK(BM_WadLumpDecode);

void BM_WadLumpCopyFloor(benchmark::State& state) {
    if (!zbench::HaveOutsideData(state))
        return;
    const std::string file = Slurp(DUSK_TESTDATA_DIR "/maps/bsp30/lqdm2_hl.wad");
    ZMemFile stream(file.data(), int32_t(file.size()));
    const int32_t size = 87852; // med_tanwall3
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
        // Offset and size belong to this one lump in this one file and must change with it.
        // Seeking in every pass returns to the same bytes, from 45156 up to 133008.
        stream.Seek(45156, 0);
        stream.Read(copy.get(), size);
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[65536 + 1064]);
        std::memcpy(pixels.get(), copy.get() + 40, 65536);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_WadLumpCopyFloor);

// Triangles scattered around the view so that about half cross a plane.
void BM_ClipTriangles(benchmark::State& state) {
    FakeVideoDevice device;
    ZRenderer scene;
    scene.video = &device;
    ZPerspectiveView view(&scene);
    view.BeginFrame(-2);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-300.0f, 300.0f), depth(-50.0f, 900.0f);
    std::vector<ZVertex> vertices(3 * 1024);
    for (ZVertex& v : vertices) {
        v = ZVertex{};
        // The braces evaluate the three draws from left to right, so with the fixed seed each
        // vertex gets the same point on every run.
        const float p[3] = {spread(random), spread(random), depth(random)};
        // Done before the loop so that only Clip is timed. ComputeOutcode is given nothing but the
        // vertex, so TransformPoint must fill it first.
        view.TransformPoint(p, v);
        view.ComputeOutcode(v);
    }
    int64_t kept = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < vertices.size(); i += 3) {
            // Built again for each triangle, so a change Clip makes to the array itself does not
            // reach the next pass.
            ZVertex* list[4] = {&vertices[i], &vertices[i + 1], &vertices[i + 2], nullptr};
            // The comparison binds tighter than +=, so this adds 1 when Clip returns a list and 0
            // when it returns null.
            kept += view.Clip(list, ZClip::KeepBackFaces, 3) != nullptr;
        }
    }
    benchmark::DoNotOptimize(kept);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(BM_ClipTriangles);

} // namespace

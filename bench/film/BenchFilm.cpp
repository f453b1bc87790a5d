// What a film costs per picture, against the codec library decoding the same film alone:
//   LibraryDecode: demuxing and decoding every packet, the pictures left in the library's own
//     planes (the peer);
//   ReaderDecode: the game's film reader, with the pictures converted to 24-bit rows and the
//     sound resampled;
//   FilmObjectFrame: the film object as the game runs it on the software device: decoding,
//     cutting into tiles and uploading them, drawing them over the screen and ending the frame.
// Each runs over the same film: /0 a 640 x 480 film of 30 pictures with sound made here, /1 the
// demo's 320 x 240 film from the build's data. The counter "pictures" is per second, so the
// ratio of two rows' rates is the cost ratio.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

#include "foundation/ZFile.h"
#include "objects/ZObjMovie.h"
#include "platform/ZFilmReader.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/film/FilmMaker.h"
#include "tests/support/TestSupport.h"
#include "world/ZGlobals.h"
#include "world/ZWorld.h"

namespace {

constexpr int kPictures = 30;

const std::string& MadeFilm() {
    static dusk::test::TempDir dir;
    static const std::string path = [] {
        ZFilmWriter::Settings settings;
        settings.width = 640;
        settings.height = 480;
        settings.frameRate = 15;
        settings.soundRate = 22050;
        const std::string p = dir.File("bench.avi");
        // Moving bands and a gradient, so that every picture has something to decode.
        dusk::test::MakeFilm(p, settings, kPictures, [](int i, int x, int y) {
            return dusk::test::Rgb{static_cast<uint8_t>((x + 8 * i) & 0xFF),
                                   static_cast<uint8_t>(((x >> 3) ^ (y >> 3)) * 8 + i),
                                   static_cast<uint8_t>(y / 2)};
        });
        return p;
    }();
    return path;
}

// The film of a benchmark's argument; empty when the demo's film has not been built.
std::string FilmPath(const benchmark::State& state) {
    if (state.range(0) == 0)
        return MadeFilm();
    const std::string demo = dusk::test::BinDir() + "/data/film/nightfall.avi";
    return ZOpenFile(demo.c_str(), kFileReadBlock) ? demo : std::string();
}

void LibraryDecode(benchmark::State& state) {
    const std::string path = FilmPath(state);
    if (path.empty()) {
        state.SkipWithError("the demo's film is not built");
        return;
    }
    int64_t pictures = 0;
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0) {
            state.SkipWithError("the library cannot open the film");
            return;
        }
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, parameters);
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
                while (avcodec_receive_frame(context, frame) >= 0) {
                    benchmark::DoNotOptimize(frame->data[0][0]);
                    ++pictures;
                }
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) >= 0)
            ++pictures;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }
    state.counters["pictures"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
}

void ReaderDecode(benchmark::State& state) {
    const std::string path = FilmPath(state);
    if (path.empty()) {
        state.SkipWithError("the demo's film is not built");
        return;
    }
    int64_t pictures = 0;
    for (auto _ : state) {
        std::string reason;
        auto film = ZFilmReader::Open(ZOpenFile(path.c_str(), kFileReadBlock), reason);
        if (!film) {
            state.SkipWithError(reason.c_str());
            return;
        }
        for (;;) {
            const ZFilmReader::Item item = film->Next();
            if (item == ZFilmReader::Item::Picture) {
                benchmark::DoNotOptimize(film->Picture()[0]);
                ++pictures;
            } else if (item != ZFilmReader::Item::Sound) {
                break;
            }
        }
    }
    state.counters["pictures"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
}

void FilmObjectFrame(benchmark::State& state) {
    const std::string path = FilmPath(state);
    if (path.empty()) {
        state.SkipWithError("the demo's film is not built");
        return;
    }
    // One update a picture: the made film has 15 a second, the demo's 10.
    const float step = state.range(0) == 0 ? 1.0f / 15.0f : 1.0f / 10.0f;
    AcquireGlobals(); // the verb table
    ZSoftwareDevice device(640, 480, ZPixelLayout(), 1);
    ZRenderer renderer;
    renderer.video = &device;
    ZView* view = renderer.CreateView("ortho");
    int64_t pictures = 0;
    {
        ZWorld world;
        auto* movie = new ZObjMovie(&renderer);
        world.AddObject(movie, true);
        for (auto _ : state) {
            movie->Message("재생", path.c_str());
            int64_t before = movie->PicturesShown();
            while (movie->Playing()) {
                movie->Update(step);
                view->BeginFrame(0);
                movie->DrawOverlay(view);
                view->EndFrame();
                pictures += movie->PicturesShown() - before;
                before = movie->PicturesShown();
            }
        }
    }
    renderer.DestroyObject(view);
    renderer.video = nullptr;
    ReleaseGlobals();
    state.counters["pictures"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
}

BENCHMARK(LibraryDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReaderDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FilmObjectFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// Text drawing speed. Drawing from the fonts' caches and a first rendering of a Korean line are
// set beside FreeType rendering the same line directly at the same size; the glyph cache's hit
// rate on a page of text and fontmake's time for the whole repertoire are reported too.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/ZVideoDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/ui/NanumFont.h"
#include "tools/fontmake/FontRaster.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZTextFont.h"

namespace {

const std::string NanumGothic = nanum::Font("NanumGothic.ttf");
constexpr int32_t Cell = 18;

// A 40-character Korean line, in CP949 for the game and UTF-8 for FreeType.
const char* const Line = "어두운 복도 끝에서 누군가 나를 부르는 소리가 들렸다. 돌아보니 아무도";
const char* const LineUtf8 = reinterpret_cast<const char*>(
    u8"어두운 복도 끝에서 누군가 나를 부르는 소리가 들렸다. 돌아보니 아무도");

// A page of a diary, one line per entry.
const char* const Page[] = {
    "시월 이십일. 오늘도 야간 자율학습이 끝나고 혼자 남았다.",
    "경비 아저씨는 아홉 시면 순찰을 돈다고 했다.",
    "삼층 과학실 앞 복도에서 이상한 소리가 들렸다.",
    "누군가 칠판에 글씨를 쓰는 소리 같았는데 문은 잠겨 있었다.",
    "열쇠는 교무실 책상 서랍 안에 있다고 들었다.",
    "내일은 손전등을 꼭 챙겨 와야겠다. 휴대폰 배터리도.",
    "시월 이십일일. 미술실의 석고상이 어제와 다른 곳을 보고 있다.",
    "아무도 믿어 주지 않을 것이다. 그래서 여기 적어 둔다.",
    "음악실 피아노 위에 낡은 악보가 한 장 놓여 있었다.",
    "악보 뒤에는 숫자 네 개가 연필로 적혀 있었다.",
    "그 숫자가 무엇을 여는지 아직 모르겠다.",
    "시월 이십이일. 도서관 맨 안쪽 책장 뒤에 작은 문이 있다.",
    "문 너머에서 차가운 바람이 불어왔다.",
    "퍼즐 조각 하나를 주웠다. 나머지는 어디에 있을까.",
    "오늘 밤은 일찍 집에 가야겠다. 발소리가 점점 가까워진다.",
    "마지막으로 한 번만 더 확인하고 나가자.",
};

bool HaveFont() {
    return nanum::Installed();
}

// A device that takes textures and polygons and draws nothing.
class NullVideo : public ZVideoDevice {
  public:
    int32_t next = 1;
    int32_t CreateTexture(const ZBitmapInfoHeader*, uint32_t) override { return next++; }
    int32_t GetWidth() override { return 640; }
    int32_t GetHeight() override { return 480; }
};

struct Scene {
    NullVideo video;
    ZRenderer renderer;
    std::unique_ptr<ZView> view;
    Scene() {
        renderer.video = &video;
        view.reset(renderer.CreateView(nullptr));
        view->BeginFrame(-2);
    }
    ~Scene() { renderer.video = nullptr; }
};

// FreeType rendering a UTF-8 line into a 640 x 64 grey buffer, as a program without a text cache
// would each time the line is shown.
int32_t FreeTypeLine(fontmake::Face& face, const std::vector<uint32_t>& line,
                     std::vector<uint8_t>& stage) {
    std::fill(stage.begin(), stage.end(), 0);
    fontmake::Glyph g;
    int32_t pen = 0;
    for (uint32_t c : line) {
        if (c == ' ') {
            pen += 10;
            continue;
        }
        if (!face.Render(c, false, g))
            continue;
        for (int32_t y = 0; y < g.rows && y < 64; ++y)
            for (int32_t x = 0; x < g.width && pen + x < 640; ++x)
                stage[size_t(y) * 640 + pen + x] = g.At(x, y);
        pen += g.advance;
    }
    return pen;
}

std::vector<uint8_t> ZftBytes() {
    fontmake::Face face;
    face.Open(NanumGothic);
    return fontmake::MakeZft(face, Cell, 4);
}

void BM_FreeTypeLine40(benchmark::State& state) {
    if (!HaveFont())
        return state.SkipWithError("fonts-nanum is not installed");
    fontmake::Face face;
    face.Open(NanumGothic);
    fontmake::PixelsForCell(face, Cell);
    const auto line = nanum::Decode(LineUtf8);
    std::vector<uint8_t> stage(640 * 64);
    for (auto _ : state)
        benchmark::DoNotOptimize(FreeTypeLine(face, line, stage));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeTypeLine40);

// A first rendering: the cache is cleared, the line staged, packed and its page sent.
void BM_TextFontFirstLine40(benchmark::State& state) {
    if (!HaveFont())
        return state.SkipWithError("fonts-nanum is not installed");
    Scene scene;
    ZTextFont font(&scene.renderer);
    font.LoadBytes(ZftBytes());
    for (auto _ : state) {
        font.Clear();
        benchmark::DoNotOptimize(font.Queue(0, 0, Line, 0, 0xFFFFFFFF));
        font.Upload();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextFontFirstLine40);

// The page's lines queued once and drawn from the cache every frame.
void BM_TextFontCachedStrings(benchmark::State& state) {
    if (!HaveFont())
        return state.SkipWithError("fonts-nanum is not installed");
    Scene scene;
    ZTextFont font(&scene.renderer);
    font.LoadBytes(ZftBytes());
    int32_t queued = 0;
    for (const char* line : Page)
        queued += font.Queue(0, float(queued * 20), line, 0, 0xFFFFFFFF) != nullptr;
    font.Upload();
    for (auto _ : state)
        font.DrawAll(scene.view.get());
    state.SetItemsProcessed(state.iterations() * queued);
    state.counters["strings_queued"] = queued;
}
BENCHMARK(BM_TextFontCachedStrings);

// The glyph font drawing the page's first line again and again: every glyph from the cache.
void BM_GlyphFontCachedLine(benchmark::State& state) {
    if (!HaveFont())
        return state.SkipWithError("fonts-nanum is not installed");
    fontmake::Face face;
    face.Open(NanumGothic);
    Scene scene;
    ZGlyphFont font(&scene.renderer);
    font.glyphs = fontmake::MakeFnt(face, fontmake::DefaultFntPixels);
    for (auto _ : state)
        font.DrawText(scene.view.get(), 0, 0, Page[1]);
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_rate"] = double(font.hits) / double(font.lookups);
}
BENCHMARK(BM_GlyphFontCachedLine);

// The glyph cache's hit rate on the diary page: the first showing, then every later frame.
void BM_GlyphFontPageHitRate(benchmark::State& state) {
    if (!HaveFont())
        return state.SkipWithError("fonts-nanum is not installed");
    fontmake::Face face;
    face.Open(NanumGothic);
    Scene scene;
    ZGlyphFont font(&scene.renderer);
    font.glyphs = fontmake::MakeFnt(face, fontmake::DefaultFntPixels);
    int32_t y = 0;
    for (const char* line : Page)
        font.DrawText(scene.view.get(), 0, float(y += 16), line);
    const double firstRate = double(font.hits) / double(font.lookups);
    const int64_t hits = font.hits, lookups = font.lookups;
    for (auto _ : state)
        for (const char* line : Page)
            font.DrawText(scene.view.get(), 0, 0, line);
    state.counters["first_page_hit_rate"] = firstRate;
    state.counters["later_frames_hit_rate"] =
        double(font.hits - hits) / double(font.lookups - lookups);
    state.counters["glyph_uploads_per_frame"] = benchmark::Counter(
        double((font.lookups - lookups) - (font.hits - hits)), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphFontPageHitRate);

// fontmake's work for the whole ".fnt" repertoire (3648 cells).
void BM_FontmakeFntRepertoire(benchmark::State& state) {
    if (!HaveFont())
        return state.SkipWithError("fonts-nanum is not installed");
    fontmake::Face face;
    face.Open(NanumGothic);
    for (auto _ : state)
        benchmark::DoNotOptimize(fontmake::MakeFnt(face, fontmake::DefaultFntPixels).size());
}
BENCHMARK(BM_FontmakeFntRepertoire)->Unit(benchmark::kMillisecond);

void BM_FontmakeZft18x4Repertoire(benchmark::State& state) {
    if (!HaveFont())
        return state.SkipWithError("fonts-nanum is not installed");
    fontmake::Face face;
    face.Open(NanumGothic);
    for (auto _ : state)
        benchmark::DoNotOptimize(fontmake::MakeZft(face, Cell, 4).size());
}
BENCHMARK(BM_FontmakeZft18x4Repertoire)->Unit(benchmark::kMillisecond);

} // namespace

/*
 * Plays a film from a clock built out of update steps, decoding a little ahead of it and showing
 * pictures as a grid of textured tiles. Play opens the reader, then sets up sound, tiles and input
 * focus; after that each Update decodes into the picture queue, uploads the newest picture that is
 * due and pumps the sound, while DrawOverlay only draws what the tiles already hold. Stop tears a
 * film down but leaves endPending alone: whoever wants the script function run sets that flag, and
 * the next Update makes the call.
 */
#include "objects/ZObjMovie.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "body/ZPlayerInput.h"
#include "devices/ZAudioDevice.h"
#include "devices/ZVideoDevice.h"
#include "foundation/ZFile.h"
#include "foundation/ZText.h"
#include "objects/ZObjMovieSound.h"
#include "objects/ZScriptCall.h"
#include "platform/ZFilmReader.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "world/ZCommands.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace {

constexpr int32_t kVerbPlay = 48; // "재생"
constexpr int32_t kVerbStop = 49; // "정지"
constexpr const char* kSkipActions[] = {"Escape", "Click"};
// How far ahead of its cursor the sound is decoded before the pictures stop the decoding.
constexpr int64_t kSoundAheadFrames = ZObjMovieSound::kRate / 2;

} // namespace

ZObjMovie::ZObjMovie(ZRenderer* scene) : renderer(scene) {}

// A film destroyed while it plays still has to give back its textures, the input focus and the
// presenting word.
ZObjMovie::~ZObjMovie() {
    Stop(nullptr);
}

ZObjBase* ZObjMovie::Create(const char* args) {
    // This object serves as the prototype: the new film inherits its renderer and the pointer to
    // the presenting word, so films made from it share one word.
    auto* movie = new ZObjMovie(renderer);
    movie->presentingWord = presentingWord;
    GetArg(args ? args : "", "*end", "%s", movie->endFunction);
    return movie;
}

void ZObjMovie::OnAttach() {
    // Films play before a game runs and while it is paused.
    SetFlags(kFlagUpdate | kFlagUpdateWhenPaused, 1);
}

void ZObjMovie::Save(ZSaveText& out, const char* name) {
    // A film is not resumed from a saved game; the object that plays films is.
    out.Format("Create ZObjMovie \"%s%s\"%s%s\n", endFunction[0] ? "*end " : "", endFunction,
               name ? " as " : "", name ? name : "");
}

// The answer is 0 whether or not the film could be opened; a failure reaches the script through
// the end function instead.
int32_t ZObjMovie::Message(const char* verb, const char* args) {
    const int32_t code = VerbCode(verb ? verb : "");
    if (code == kVerbPlay) {
        char path[kFileBytes];
        NextWord(args ? args : "", path);
        Play(path);
    } else if (code == kVerbStop) {
        Stop(nullptr);
    }
    return 0;
}

// Looked up anew on each call, so a film made without a renderer follows whichever scene is
// current. The result may be null, and callers test for that.
ZVideoDevice* ZObjMovie::Video() const {
    ZRenderer* scene = renderer ? renderer : ZCurrentRenderer();
    return scene ? scene->video : nullptr;
}

// Returns whether the film is playing at the end of the call. Both early failures set endPending,
// so the script is called back just as after a film that ran to its end.
bool ZObjMovie::Play(const char* path) {
    // The film already running goes first. Clearing endPending next drops an end not yet reported
    // for it, so the end function runs for the new film only.
    Stop(nullptr);
    endPending = false;
    ZCopyText(file, sizeof file, path);
    std::string reason;
    film = ZFilmReader::Open(ZOpenFile(file, kFileReadBlock), reason);
    if (!film) {
        std::fprintf(stderr, "duskhall: %s: %s\n", file, reason.c_str());
        endPending = true;
        return false;
    }
    // Rounded up so that a partly filled tile covers the remainder. With a step of 126, a 640 x
    // 480 picture takes 765 / 126 = 6 columns and 605 / 126 = 4 rows.
    columns = (film->Width() + kTileStep - 1) / kTileStep;
    rows = (film->Height() + kTileStep - 1) / kTileStep;
    // Tested before sound, tiles and focus are taken, so only the reader has to be undone. A 2560
    // x 2048 picture needs 21 x 17 = 357 tiles and passes.
    if (columns * rows > kMaxTiles) {
        std::fprintf(stderr, "duskhall: %s: its %d x %d pictures are too large to show\n", file,
                     film->Width(), film->Height());
        film.reset();
        endPending = true;
        return false;
    }
    ZRenderer* scene = renderer ? renderer : ZCurrentRenderer();
    // Without a sound track or an audio device this stays null, and Decode throws the sound items
    // away.
    if (film->HasSound() && scene && scene->audio)
        sound = std::make_unique<ZObjMovieSound>(scene->audio);
    // Set before the first Decode, because a failure there calls Stop, which gives the focus back
    // only if the film was playing.
    playing = true;
    ended = false;
    visible = false;
    clock = 0.0f;
    lastTime = 0.0;
    shown = 0;
    // Needs columns and rows, and has to come before the first Show, which uploads into these
    // tiles.
    MakeTiles();
    // The video device presents what it holds before the film takes the screen over.
    if (ZVideoDevice* video = Video())
        video->Command(ZVideoCommand::BeforeOverlay, 0, 0);
    if (presentingWord)
        *presentingWord = static_cast<int32_t>(ObjectId());
    if (ZPlayerInput* input = ZThePlayerInput())
        input->TakeFocus(this);
    // The first picture is there for the first frame drawn.
    Decode();
    // A first picture timed later than 0 stays queued, and DrawOverlay draws nothing until an
    // Update shows it.
    if (!queue.empty() && queue.front().time <= 0.0) {
        Show(queue.front());
        queue.pop_front();
    }
    // Not simply true: the first Decode may have met a broken film and stopped it.
    return playing;
}

// May be called when nothing plays. The reason is printed only while a film is open, so the line
// has to come before the reset.
void ZObjMovie::Stop(const char* why) {
    if (why && film)
        std::fprintf(stderr, "duskhall: %s: %s\n", file, why);
    const bool was = playing;
    playing = false;
    film.reset();
    sound.reset();
    queue.clear();
    ReleaseTiles();
    // Another film may have written its own id since; its word is then left as it is.
    if (presentingWord && *presentingWord == static_cast<int32_t>(ObjectId()) && ObjectId() != 0)
        *presentingWord = 0;
    if (was)
        if (ZPlayerInput* input = ZThePlayerInput())
            input->DropFocus(this);
}

void ZObjMovie::MakeTiles() {
    ReleaseTiles();
    ZVideoDevice* video = Video();
    if (!video)
        return;
    ZBitmapInfoHeader header;
    header.width = kTile;
    header.height = kTile;
    header.bitCount = 24;
    // A handle of 0 marks a tile without a texture, which uploading, drawing and releasing skip.
    tiles.assign(static_cast<size_t>(columns) * rows, 0);
    for (int32_t& t : tiles)
        t = video->CreateTexture(&header, 0);
    // One scratch tile of 128 x 128 x 3 = 49152 bytes, refilled by Show for each upload in turn.
    tileBuffer.assign(static_cast<size_t>(kTile) * kTile * 3, 0);
}

void ZObjMovie::ReleaseTiles() {
    if (ZVideoDevice* video = Video())
        for (int32_t t : tiles)
            if (t)
                video->ReleaseTexture(t);
    tiles.clear();
    // Keeps DrawOverlay from indexing the emptied list before Show has filled new tiles.
    visible = false;
}

// Takes items from the reader in film order until pictures and sound are both far enough ahead,
// the queue is full, the budget is spent or the film ends. A failed item stops the film, so
// callers look at playing afterwards.
void ZObjMovie::Decode() {
    if (!film)
        return;
    // Large pictures are queued fewer at a time, so the queue stays within its bytes.
    const size_t pictureBytes = static_cast<size_t>(film->Stride()) * film->Height();
    // A 1920 x 1080 picture with a stride of 5760 has 6220800 bytes, which allows 10 in 64 MB; a
    // 640 x 480 one with a stride of 1920 would allow 72 and is held to 32. The floor of 2 applies
    // even where two pictures exceed the byte limit.
    const int32_t most = static_cast<int32_t>(std::clamp<size_t>(
        kMaxQueuedBytes / std::max<size_t>(pictureBytes, 1), 2, kMaxQueuedPictures));
    for (int32_t budget = kDecodeBudget; film && !ended && budget > 0; --budget) {
        // The count alone is not enough: after a long step the queue may hold only pictures
        // already past, and decoding must go on. As the required count is at least 2, back() is
        // never read from an empty queue.
        const bool picturesAhead =
            static_cast<int32_t>(queue.size()) >= std::min(kQueuedPictures, most) &&
            queue.back().time > clock;
        // A film without sound, or without a device buffer, must not hold the loop up. Otherwise
        // 22050 frames, waiting or in the ring, are enough.
        const bool soundAhead =
            !sound || !sound->Active() || sound->Pending() + sound->Buffered() >= kSoundAheadFrames;
        if ((picturesAhead && soundAhead) || static_cast<int32_t>(queue.size()) >= most)
            break;
        switch (film->Next()) {
            case ZFilmReader::Item::Picture: {
                const size_t bytes = static_cast<size_t>(film->Stride()) * film->Height();
                // The rows are copied so that the queued picture does not depend on the reader's
                // memory once Next moves on.
                queue.push_back(
                    Picture{film->PictureTime(),
                            std::vector<uint8_t>(film->Picture(), film->Picture() + bytes)});
                break;
            }
            case ZFilmReader::Item::Sound:
                if (sound)
                    sound->Push(film->Sound(), film->SoundFrames());
                break;
            case ZFilmReader::Item::End:
                ended = true;
                break;
            case ZFilmReader::Item::Failed:
                ended = true;
                // The text is put together before Stop runs, since Stop frees the reader that
                // Failure is asked of.
                Stop(("not a film that can be played: " + film->Failure()).c_str());
                endPending = true;
                return;
        }
    }
}

void ZObjMovie::Show(const Picture& picture) {
    // Time and count are kept even without a video device, so the film still finds its end.
    lastTime = picture.time;
    ++shown;
    ZVideoDevice* video = Video();
    if (!video || !film)
        return;
    ZBitmapInfoHeader header;
    header.width = kTile;
    header.height = kTile;
    header.bitCount = 24;
    const int32_t width = film->Width(), height = film->Height(), stride = film->Stride();
    constexpr int32_t tileStride = kTile * 3;
    for (int32_t ty = 0; ty < rows; ++ty)
        for (int32_t tx = 0; tx < columns; ++tx) {
            const int32_t handle = tiles[static_cast<size_t>(ty) * columns + tx];
            if (!handle)
                continue;
            // A tile holds its piece of the picture with a border of the neighbouring pixels
            // (the picture's own edge repeated past its end), so that filtering at the tile's
            // edge blends the picture's colours and no seam shows.
            const int32_t x0 = tx * kTileStep - kTileBorder;
            // With a 640 pixel wide picture, tile 0 has x0 = -1: column 0 repeats pixel 0 and
            // columns 1 to 127 take pixels 0 to 126. Tile 5 has x0 = 629 and last = 11: columns 0
            // to 10 take pixels 629 to 639 and the rest repeat pixel 639.
            const int32_t first = std::max(0, -x0);
            const int32_t last = std::min(kTile, width - x0); // one past the last inside
            for (int32_t y = 0; y < kTile; ++y) {
                // The clamp does for rows what first and last do for columns, repeating the top
                // and bottom rows past the picture.
                const int32_t sy = std::clamp(ty * kTileStep - kTileBorder + y, 0, height - 1);
                const uint8_t* row = picture.rows.data() + static_cast<size_t>(sy) * stride;
                uint8_t* out = tileBuffer.data() + static_cast<size_t>(y) * tileStride;
                for (int32_t x = 0; x < first; ++x)
                    std::memcpy(out + x * 3, row, 3);
                std::memcpy(out + first * 3, row + (x0 + first) * 3,
                            static_cast<size_t>(last - first) * 3);
                for (int32_t x = last; x < kTile; ++x)
                    std::memcpy(out + x * 3, row + (width - 1) * 3, 3);
            }
            video->UploadTexture(handle, &header, tileBuffer.data(), 0);
        }
    visible = true;
}

bool ZObjMovie::SkipAsked() {
    ZPlayerInput* input = ZThePlayerInput();
    if (!input)
        return false;
    // Whatever opened since (a menu) waits behind the film for the keys.
    if (!input->HasFocus(this)) {
        // No press is read in the update that takes the focus back; skipping is looked at again
        // from the next one.
        input->DropFocus(this);
        input->TakeFocus(this);
        return false;
    }
    for (const char* action : kSkipActions)
        if (input->ActionState(this, action) == 1)
            return true;
    return false;
}

void ZObjMovie::Update(float dt) {
    // The script hears of the film's end in the update after it, never from inside the
    // message that asked for the film.
    if (endPending) {
        // Cleared before the call, because the function may start another film on this object, and
        // a failure of that one sets the flag again.
        endPending = false;
        ZCallScriptFunction(world, endFunction, this);
    }
    if (!playing)
        return;
    if (SkipAsked()) {
        Stop(nullptr);
        endPending = true;
        return;
    }
    // Advanced before Decode, which measures how far ahead the queue is against this time.
    clock += dt;
    Decode();
    if (!playing)
        return;
    // The newest picture whose time has come is shown; those before it were passed over
    // between two updates.
    while (queue.size() > 1 && queue[1].time <= clock)
        queue.pop_front();
    // With pictures at 0.04, 0.08 and 0.12 and the clock at 0.09, the first has been dropped, the
    // second is shown and the third waits.
    if (!queue.empty() && queue.front().time <= clock) {
        Show(queue.front());
        queue.pop_front();
    }
    // Pumped after Decode, so sound decoded in this update reaches the ring at once.
    if (sound)
        sound->Pump();
    // The last picture stays for one picture's time after it came.
    if (ended && queue.empty() && clock >= lastTime + 1.0 / (film ? film->FrameRate() : 25.0)) {
        // At 25 pictures a second, a last picture timed 10.00 keeps the film going until the clock
        // reaches 10.04.
        Stop(nullptr);
        endPending = true;
    }
}

void ZObjMovie::DrawOverlay(ZView* view) {
    if (!playing || !visible || !view || !view->device || !film)
        return;
    ZVideoDevice* video = view->device;
    // The devices answer their last column and row or their width and height; either way the
    // screen is this even size.
    const float screenW = static_cast<float>((video->GetWidth() + 1) & ~1);
    const float screenH = static_cast<float>((video->GetHeight() + 1) & ~1);
    const float fw = static_cast<float>(film->Width()), fh = static_cast<float>(film->Height());
    // The smaller ratio fits the whole picture in. A 640 x 480 film on a 1920 x 1080 screen gets
    // min(3, 2.25) = 2.25, so it is 1440 x 1080 with left = 240 and top = 0.
    const float scale = std::min(screenW / fw, screenH / fh);
    const float left = (screenW - fw * scale) * 0.5f, top = (screenH - fh * scale) * 0.5f;
    // The film has to cover whatever depth the scene left behind, and leaves those depths
    // unchanged.
    const uint32_t flags = ZDraw::Depth(ZDraw::DepthAlways) | ZDraw::NoDepthWrite;
    for (int32_t ty = 0; ty < rows; ++ty)
        for (int32_t tx = 0; tx < columns; ++tx) {
            const int32_t handle = tiles[static_cast<size_t>(ty) * columns + tx];
            if (!handle)
                continue;
            const float x0 = static_cast<float>(tx * kTileStep);
            const float y0 = static_cast<float>(ty * kTileStep);
            // The last column and row stop at the picture's edge: at a width of 640, tile 5 spans
            // only 630 to 640.
            const float x1 = std::min(x0 + kTileStep, fw), y1 = std::min(y0 + kTileStep, fh);
            constexpr float border = static_cast<float>(kTileBorder) / kTile;
            // Texture coordinates start one texel in, past the border. A full piece of 126 pixels
            // runs from 1/128 to 127/128, so the border is reached only by filtering.
            const float u0 = border, v0 = border;
            const float u1 = border + (x1 - x0) / kTile, v1 = border + (y1 - y0) / kTile;
            ZVertex corners[4] = {};
            // The closing null ends the list, as DrawPolygon is given no count.
            ZVertex* list[5] = {&corners[0], &corners[1], &corners[2], &corners[3], nullptr};
            const float sx[4] = {x0, x1, x1, x0}, sy[4] = {y0, y0, y1, y1};
            const float u[4] = {u0, u1, u1, u0}, v[4] = {v0, v0, v1, v1};
            for (int i = 0; i < 4; ++i) {
                corners[i].sx = left + sx[i] * scale;
                corners[i].sy = top + sy[i] * scale;
                corners[i].rhw = 1.0f;
                corners[i].colour = 0xFFFFFFFFu;
                corners[i].u = u[i];
                corners[i].v = v[i];
            }
            // The texture handle travels in the bits of the flags that TextureMask covers.
            view->DrawPolygon(list, ZClip::Inside, flags | (uint32_t(handle) & ZDraw::TextureMask));
        }
}

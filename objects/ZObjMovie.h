#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "world/ZObjBase.h"

class ZFilmReader;
class ZObjMovieSound;
class ZRenderer;
class ZVideoDevice;

// Plays a film over the game window: "재생" (play) with a file name opens it through the film
// reader, "정지" (stop) ends it. While it plays the game draws and presents nothing of its own:
// each frame the game presents is the film's current picture, cut into textures of one tile
// each and drawn through the active video device, and the film's sound goes to the audio
// device. Escape or a click skips the film; a film that cannot be read ends at once with one
// line on the error output. The film's clock is the sum of the updates' steps. Created with
// "*end FILE.FUNCTION" (a function of a script under the script folder, named as click scripts
// are), the object runs it once the film has ended, been skipped or could not be played (not
// after "정지"), so that a script can go on from there.
class ZObjMovie : public ZObjBase {
  public:
    static constexpr int32_t kTile = 128;     // texture side of one piece of the picture
    static constexpr int32_t kTileBorder = 1; // pixels of the neighbours around a piece
    static constexpr int32_t kTileStep = kTile - 2 * kTileBorder; // picture pixels a piece
    static constexpr int32_t kMaxTiles = 400;     // 2560 x 2048 pictures at most on screen
    static constexpr int32_t kQueuedPictures = 8; // decoded ahead of the clock
    static constexpr int32_t kMaxQueuedPictures = 32;
    static constexpr size_t kMaxQueuedBytes = size_t(64) << 20;
    static constexpr int32_t kDecodeBudget = 256; // items decoded in one update at most
    static constexpr size_t kFileBytes = 256;
    static constexpr size_t kFunctionBytes = 64;

    // renderer: whose devices the film uses; null takes the game's current render scene.
    explicit ZObjMovie(ZRenderer* renderer = nullptr);
    ~ZObjMovie() override;

    ZObjBase* Create(const char* args) override;
    void OnAttach() override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    // The current picture over the whole viewport, keeping its proportions (black bars).
    void DrawOverlay(ZView* view) override;

    // The game's word "a film is presenting": the id of the playing film, 0 when none. The
    // prototype gets it and hands it to every film it makes.
    void SetPresentingWord(int32_t* word) { presentingWord = word; }

    bool Playing() const { return playing; }
    float Clock() const { return clock; }
    int64_t PicturesShown() const { return shown; }
    int32_t TileCount() const { return static_cast<int32_t>(tiles.size()); }

  private:
    struct Picture {
        double time;
        std::vector<uint8_t> rows;
    };

    bool Play(const char* path);
    void Stop(const char* why);
    // Decodes until the queue is ahead of the clock (and the sound ahead of its cursor).
    void Decode();
    void Show(const Picture& picture);
    void MakeTiles();
    void ReleaseTiles();
    bool SkipAsked();
    ZVideoDevice* Video() const;

    ZRenderer* renderer;
    int32_t* presentingWord = nullptr;
    std::unique_ptr<ZFilmReader> film;
    std::unique_ptr<ZObjMovieSound> sound;
    std::deque<Picture> queue;
    std::vector<int32_t> tiles; // texture handles, row by row
    std::vector<uint8_t> tileBuffer;
    int32_t columns = 0, rows = 0;
    bool playing = false;
    bool ended = false;   // the reader has nothing more
    bool visible = false; // a picture has been uploaded
    float clock = 0.0f;
    double lastTime = 0.0;
    int64_t shown = 0;
    char file[kFileBytes] = {};
    char endFunction[kFunctionBytes] = {};
    bool endPending = false;
};

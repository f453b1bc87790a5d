/*
 * Declares a screen opened and closed by messages, with its input read in Update and its picture
 * made in Draw; the fields carry state between the two.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ZIconSet.h"
#include "ui/ZImage.h"
#include "ui/ZRectSet.h"
#include "ui/ZScreenInput.h"
#include "world/ZObjBase.h"

// The board of labyrinth pieces "콜렉트": a 3 x 3 grid showing the pieces the player has found
// (piece flags 0-8 of the player). Created from "".
class ZObjPuzzle : public ZObjBase {
  public:
    static constexpr const char* IconFile = "data/misc/gui/iconPuzzle.ini";
    static constexpr const char* RectFile = "data/misc/gui/rectPuzzle.ini";
    static constexpr const char* CloseName = "미궁종료";
    static constexpr int32_t PieceCount = 9;

    ZObjPuzzle();
    ~ZObjPuzzle() override;

    ZObjBase* Create(const char* args) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    void Open();
    void Close();
    bool IsOpen() const { return open; }
    float Fade() const { return fade; }
    bool Hovered() const { return hovered; }

  private:
    class ZItemHolder* Holder() const;

    std::unique_ptr<ZIconSet> icons;
    ZRectSet rects;
    // Stays null without a renderer; Draw then leaves out the panel and the grid.
    std::unique_ptr<ZImage> shapes;
    ZScreenInput input;
    float fade = 0.0f;
    bool hovered = false;
    bool open = false;
    // Size from the last Draw, used by Update's hit test; these values serve until the first one.
    float viewWidth = 640.0f, viewHeight = 480.0f;
};

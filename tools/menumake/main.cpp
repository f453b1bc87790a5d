// menumake: paints the title's menu picture and icons and writes the menu tables and the key
// tables of the demo into a folder ("data/misc/menu" of the build). Every table is read back
// with the game's own readers, and a count that does not match its records fails the tool.
//
//   menumake OUT_FOLDER
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/ZDiskFile.h"
#include "platform/ZReplaceFile.h"
#include "tools/fontmake/FontRaster.h"
#include "ui/ZKeyTable.h"
#include "ui/ZMenuTables.h"
#include <cstdarg>

namespace {

// Taken from ZMenuTexts so that the tool and that class share one value. main subtracts the
// offsets from each text's place before writing it.
constexpr float kTextOffsetX = ZMenuTexts::TextOffsetX;
constexpr float kTextOffsetY = ZMenuTexts::TextOffsetY;

// The sources are compiled to CP949 literals: every text here is CP949 already.
const std::string& Cp949(const std::string& text) {
    // Returns the argument itself, not a copy, so a result made from a temporary string is valid
    // only until the end of the full expression.
    return text;
}

// Reports a failure with the path and the reason and returns false, which lets main carry on with
// the remaining files and still fail at the end.
bool WriteText(const std::string& path, const std::string& bytes) {
    std::string reason;
    if (!ZReplaceFile(Cp949(path), bytes.data(), bytes.size(), &reason)) {
        std::fprintf(stderr, "menumake: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// The attribute lets the compiler check the arguments against the format string, which it cannot
// do for a plain variadic function.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // vsnprintf cuts anything over 511 bytes, so callers format one row or one short header at a
    // time and append it to the table.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

// The named rectangles, by index: the screens name their hot items by these positions.
struct Rect {
    // Null for the rows made in the loops of Rects; RectName then builds the name from the row's
    // index.
    const char* name;
    int x, y, w, h;
};
// Built once on the first call and shared afterwards. A row's position is the index written to the
// file, so an insertion or removal moves all rows behind it and the ranges in RectName with them.
const std::vector<Rect>& Rects() {
    static const std::vector<Rect> rects = [] {
        std::vector<Rect> r = {
            {"smallrect", 20, 16, 600, 64},
            {"bigrect", 200, 100, 420, 330},
            {"back", 20, 452, 90, 24},
            {"top", 120, 452, 90, 24},
            {"종료", 530, 452, 90, 24},
            {"box3_1", 220, 130, 380, 80},
            {"box3_2", 220, 220, 380, 80},
            {"box3_3", 220, 310, 380, 80},
            {"back", 20, 452, 90, 24},
            {"top", 120, 452, 90, 24},
            {"종료", 530, 452, 90, 24},
            {"box2_1", 220, 150, 380, 100},
            {"box2_2", 220, 270, 380, 100},
            {"back", 20, 452, 90, 24},
            {"top", 120, 452, 90, 24},
            {"종료", 530, 452, 90, 24},
            {"diffubox2_1", 220, 150, 380, 100},
            {"diffubox2_2", 220, 270, 380, 100},
            {"back", 20, 452, 90, 24},
            {"top", 120, 452, 90, 24},
            {"종료", 530, 452, 90, 24},
            {"nameentbox2_1", 300, 200, 200, 30},
            {"nameentbox2_2", 300, 250, 200, 30},
            {"nameent확인", 480, 380, 100, 30},
            {"back", 20, 452, 90, 24},
            {"top", 120, 452, 90, 24},
            {"종료", 530, 452, 90, 24},
            {"handphYes", 260, 340, 80, 30},
            {"handphNo", 380, 340, 80, 30},
            {"back", 20, 452, 90, 24},
            {"top", 120, 452, 90, 24},
            {"종료", 530, 452, 90, 24},
            {"handphnum확인", 480, 380, 100, 30},
            {"handphnumbox", 300, 250, 200, 30},
            {"back", 20, 452, 90, 24},
            {"top", 120, 452, 90, 24},
            {"종료", 530, 452, 90, 24},
            {"gamestart확인", 400, 380, 140, 30},
            {"종료예", 200, 300, 100, 30},
            {"종료아니요", 340, 300, 100, 30},
            {"back", 20, 452, 90, 24},
            {"top", 120, 452, 90, 24},
            {"종료", 530, 452, 90, 24},
            {"upbutton", 584, 132, 16, 16},
            {"downbutton", 584, 322, 16, 16},
            {"keythumb", 584, 148, 16, 174},
            {"keydefsel1", 220, 380, 110, 24},
            {"keydefsel2", 340, 380, 110, 24},
            {"keycheck1", 220, 352, 16, 16},
            {"keycheck2", 400, 352, 16, 16},
            {"keydef확인", 500, 380, 90, 24},
            {"keydefauBox1", 220, 128, 360, 4},
            {"keydefauBox2", 220, 340, 360, 4},
            {"back", 20, 452, 90, 24},
            {"top", 120, 452, 90, 24},
            {"종료", 530, 452, 90, 24},
            {"optionbox4_1", 220, 150, 380, 100},
            {"optionbox4_2", 220, 270, 380, 100},
            {"keydefauwindo", 216, 108, 388, 240},
            {"keydefauline", 220, 130, 360, 1},
        };
        // The 60 rows above are padded with empty ones so that the lobby starts at index 66. Up to
        // six new rows can be added at the end of that list without moving anything behind it.
        while (r.size() < 66)
            r.push_back({"spare", 0, 0, 0, 0});
        // The lobby: the LAN connection screen, the create-host screen and the room.
        for (const Rect& lobby : std::initializer_list<Rect>{
                 {"back", 20, 452, 90, 24},
                 {"top", 120, 452, 90, 24},
                 {"종료", 530, 452, 90, 24},
                 {"lanconBox1", 220, 110, 380, 60},
                 {"lanconBox2", 220, 180, 380, 60},
                 {"lancondragbox", 590, 250, 10, 120},
                 {"lanconcreate", 240, 390, 150, 30},
                 {"lanconjoin", 430, 390, 150, 30},
                 {"lanconwindo", 220, 250, 380, 120},
                 {"lanwindoline", 590, 250, 1, 120},
                 {"back", 20, 452, 90, 24},
                 {"top", 120, 452, 90, 24},
                 {"종료", 530, 452, 90, 24},
                 {"createhoname", 330, 150, 240, 30},
                 {"createhoopen", 330, 210, 100, 30},
                 {"createhoclose", 450, 210, 100, 30},
                 {"createhosecr", 330, 270, 240, 30},
                 {"createhogo", 450, 390, 130, 30},
                 {"chatbox1", 40, 70, 160, 360},
                 {"chatbox2", 213, 430, 403, 20},
             })
            r.push_back(lobby);
        // The lobby's 20 rows take indices 66 to 85, so these three are 86 to 88.
        r.push_back({"back", 20, 452, 90, 24});
        r.push_back({"top", 120, 452, 90, 24});
        r.push_back({"종료", 530, 452, 90, 24});
        // Indices 89 to 97. The rows step by 30 and are 26 high, which leaves 4 pixels between
        // them; the last ends at 420 + 26 = 446, just above the buttons at 452.
        for (int k = 0; k < 9; ++k)
            r.push_back({nullptr, 230, 180 + 30 * k, 360, 26}); // slot 0-8
        r.push_back({"back", 20, 452, 90, 24});
        r.push_back({"top", 120, 452, 90, 24});
        r.push_back({"종료", 530, 452, 90, 24});
        // Index 101, the last one before the boxes that RectName counts from 102.
        r.push_back({"chkbox001", 240, 200, 16, 16});
        // Indices 102 to 110, at the same places on the screen as the nine slots above, which
        // brings the table to 111 rows.
        for (int k = 0; k < 9; ++k)
            r.push_back({nullptr, 230, 180 + 30 * k, 360, 26}); // loadbox0-8, named below
        return r;
    }();
    return rects;
}

// Gives a row's own name, or one derived from its index when it has none. The numbers here repeat
// the layout made by Rects and must change together with it.
std::string RectName(size_t index, const Rect& r) {
    if (r.name)
        return r.name;
    // Index 102 gives loadbox0 and 110 gives loadbox8.
    if (index >= 102 && index < 111)
        return Format("loadbox%d", int(index - 102));
    // The other unnamed rows are 89 to 97, so 89 gives loadslot0 and 97 gives loadslot8.
    return Format("loadslot%d", int(index - 89));
}

// Screen texts at their places on the screen (the file holds them less the text offset).
struct Text {
    // name and style are single words because the row is written with blanks between its fields.
    // The text may contain blanks and comes last for that reason.
    const char* name;
    int x, y;
    const char* style;
    const char* text;
};
// Built once and shared. main numbers the rows by their position here, and the read-back check
// compares their count with this list.
const std::vector<Text>& Texts() {
    static const std::vector<Text> texts = {
        {"story_txt_title", 232, 140, "large", "스토리 모드"},
        {"story_txt_doc", 232, 180, "small", "밤의 학교에서 혼자 이야기를 시작합니다."},
        {"multi_txt_title", 232, 230, "large", "함께 하기"},
        {"multi_txt_doc", 232, 270, "small", "같은 네트워크의 친구와 함께 밤의 학교를 걷습니다."},
        {"option_txt_title", 232, 320, "large", "설정"},
        {"option_txt_doc", 232, 360, "small", "조작 키와 게임 설정을 바꿉니다."},
        {"start_txt_title", 232, 162, "large", "새 게임"},
        {"start_txt_doc", 232, 204, "small", "처음부터 시작합니다."},
        {"load_txt_title", 232, 282, "large", "불러오기"},
        {"load_txt_doc", 232, 324, "small", "저장한 게임을 이어서 합니다."},
        {"diff_txt_title", 232, 112, "large", "난이도를 고르세요"},
        {"easy_txt_doc", 232, 162, "large", "쉬움"},
        {"normal_txt_doc", 232, 282, "large", "보통"},
        {"normal_txt_doc1", 232, 204, "small", "경비원이 천천히 돌아다닙니다."},
        {"normal_txt_doc2", 232, 324, "small", "경비원이 제 속도로 돌아다닙니다."},
        {"nameent_txt_title", 232, 112, "large", "이름"},
        {"nameent_txt_doc", 232, 160, "small", "주인공의 이름을 정하세요. Enter 로 칸을 바꿉니다."},
        {"nameent_txt_doc1", 240, 208, "small", "성"},
        {"nameent_txt_doc2", 240, 258, "small", "이름"},
        {"nameent_txt_doc3", 506, 384, "large", "확인"},
        {"start_txt_txt2", 436, 384, "large", "시작하기"},
        {"opt_txt_title4", 232, 162, "large", "게임 설정"},
        {"opt_txt_doc4", 232, 204, "small", "게임의 선택 사항을 바꿉니다."},
        {"opt_txt_title2", 232, 282, "large", "조작 설정"},
        {"opt_txt_doc2", 232, 324, "small", "키와 마우스의 배치를 바꿉니다."},
        {"contrls_txt_title1", 232, 162, "large", "키 설정"},
        {"contrls_txt_doc1", 232, 204, "small", "행동마다 키를 정합니다."},
        {"contrls_txt_title2", 232, 282, "large", "조이스틱"},
        {"contrls_txt_doc2", 232, 324, "small", "지원하지 않습니다."},
        {"gameopt_doc01", 264, 200, "small", "자막을 크게 보이기"},
        {"gameopt_doc02", 232, 160, "small", "게임 설정"},
        {"gameopt_doc03", 232, 300, "small", "이 설정은 이번 실행 동안 유지됩니다."},
        {"phonechk_txt_title", 232, 112, "large", "휴대전화"},
        {"phonechk_txt_doc1", 232, 150, "small", "학교에서 휴대전화로 문자를 받을 수 있습니다."},
        {"phonechk_txt_doc2", 232, 165, "small", "번호를 넣을까요?"},
        {"phonechk_txt_doc10", 272, 346, "small", "예"},
        {"phonechk_txt_doc11", 392, 346, "small", "아니요"},
        {"phonenum_txt_title", 232, 112, "large", "전화번호"},
        {"phonenum_txt_doc1", 232, 160, "small", "휴대전화 번호를 넣으세요."},
        {"phonenum_txt_doc2", 232, 175, "small", "숫자와 - 만 씁니다."},
        {"phonenum_txt_doc3", 232, 258, "small", "번호"},
        {"phonenum_txt_doc4", 500, 388, "small", "확인"},
        {"temp_txt", 180, 154, "large", "알림"},
        {"exit_txt_doc", 190, 210, "small", "게임을 끝낼까요?"},
        {"exit_txt_txt1", 240, 308, "small", "예"},
        {"exit_txt_txt2", 364, 308, "small", "아니요"},
        {"keysetcenc_txt_doc", 190, 200, "small", "바꾼 키를 저장할까요?"},
        {"keysetcenc_txt_doc1", 240, 308, "small", "예"},
        {"keysetcenc_txt_doc2", 364, 308, "small", "아니요"},
        {"storycontr_txt_doc1", 232, 112, "small", "행동"},
        {"storycontr_txt_doc2", 332, 112, "small", "키 1       키 2       키 3"},
        {"storycontr_txt_doc3", 240, 352, "small", "오른쪽 더블클릭으로 달리기"},
        {"storycontr_txt_doc4", 420, 352, "small", "마우스 상하 반전"},
        {"storycontr_txt_doc5", 228, 384, "small", "기본 1         기본 2         저장"},
        {"lanconpage_txt_doc1", 232, 122, "small", "같은 네트워크에 열린 게임을 찾으면 바로 들어갑니다."},
        {"lanconpage_txt_doc2", 280, 398, "small", "게임 열기"},
        {"lanconpage_txt_doc3", 474, 398, "small", "대기실로"},
        {"crehopage_txt_doc1", 232, 157, "small", "게임 이름"},
        {"crehopage_txt_doc2", 232, 217, "small", "공개"},
        {"crehopage_txt_doc3", 350, 217, "small", "열기"},
        {"crehopage_txt_doc4", 470, 217, "small", "닫기"},
        {"crehopage_txt_doc5", 232, 277, "small", "암호"},
        {"crehopage_txt_doc6", 488, 398, "small", "대기실로"},
    };
    return texts;
}

// Titles carry no position or style of their own: main writes the same ones for each row.
struct Title {
    const char* name;
    const char* text;
};
// The position in this array is the row number in mtitle.ini.
constexpr Title kTitles[] = {
    {"duskhall", "DuskHall"}, {"storymode", "StoryMode"},  {"diffiulty", "Difficulty"},
    {"name", "Name"},         {"start", "Start"},          {"cfg_option", "Options"},
    {"control", "Controls"},  {"option", "GameOptions"},   {"loadgame", "LoadGame"},
    {"phonechk", "Phone"},    {"phonenum", "PhoneNumber"}, {"storycont", "KeySetup"},
    {"laconnect", "LAN"},     {"createhost", "CreateHost"}, {"multigamerd", "Room"},
};

// Icons of the one icon image: source cell (pixels of the 256 x 256 image) and destination.
struct Icon {
    // l, t, r and b are the edges of the source cell, with r and b exclusive; x, y, w and h are
    // the destination. The source may be scaled: prev is a cell of 32 x 32 with a destination of
    // 20 x 20.
    const char* name;
    int l, t, r, b;
    int x, y, w, h;
};
// Both the size of the canvas in PaintIcons and the size written to the icon table's header, so
// the two cannot differ.
constexpr int kIconImage = 256;
// The cells must agree with the places where PaintIcons draws, as nothing else ties a name to its
// shape. A cursor's shadow, the name with an "s" at the end, is the cell 32 pixels to the right of
// the cursor. The prev, top and exit icons lie 4 pixels right of and 2 below the corner of their
// button rectangles.
constexpr Icon kIcons[] = {
    {"greled", 0, 0, 64, 64, 0, 0, 256, 256},
    {"figurewright", 64, 0, 128, 64, 0, 0, 256, 256},
    {"grelmark", 128, 0, 192, 64, 0, 0, 256, 256},
    {"prev", 192, 0, 224, 32, 24, 454, 20, 20},
    {"top", 224, 0, 256, 32, 124, 454, 20, 20},
    {"exit", 192, 32, 224, 64, 534, 454, 20, 20},
    {"checkbutton", 224, 32, 256, 64, 0, 0, 16, 16},
    {"upbutton", 0, 64, 32, 96, 584, 132, 16, 16},
    {"downbutton", 32, 64, 64, 96, 584, 322, 16, 16},
    {"기본커서", 64, 64, 96, 96, 0, 0, 24, 24},
    {"기본커서s", 96, 64, 128, 96, 0, 0, 24, 24},
    {"손커서", 128, 64, 160, 96, 0, 0, 24, 24},
    {"손커서s", 160, 64, 192, 96, 0, 0, 24, 24},
    {"입력커서", 192, 64, 224, 96, 0, 0, 24, 24},
    {"입력커서s", 224, 64, 256, 96, 0, 0, 24, 24},
    {"이동커서", 0, 96, 32, 128, 0, 0, 24, 24},
    {"이동커서s", 32, 96, 64, 128, 0, 0, 24, 24},
};

// Key table rows: the shipped table matches the shipped keyset.
struct KeyRow {
    // labels and codes run in parallel, three places for each action. An unused place holds the
    // label "_" and the code -1, and both must be changed together.
    const char* name;
    const char* action;
    const char* labels[3];
    int codes[3];
    const char* description;
};
// The order gives the row numbers, counted from 1 in KeyTable. Both presets start from this list,
// so a new action appears in all three key files. Letter keys use their ASCII codes, such as 87
// for W, and the mouse buttons have negative ones.
const std::vector<KeyRow> kUserKeys = {
    {"앞으로", "Forward", {"W", "_", "_"}, {87, -1, -1}, "앞으로 걷습니다."},
    {"뒤로", "Back", {"S", "_", "_"}, {83, -1, -1}, "뒤로 걷습니다."},
    {"왼쪽", "LeftMove", {"A", "_", "_"}, {65, -1, -1}, "왼쪽으로 옆걸음을 합니다."},
    {"오른쪽", "RightMove", {"D", "_", "_"}, {68, -1, -1}, "오른쪽으로 옆걸음을 합니다."},
    {"달리기", "RunMode", {"LShift", "_", "_"}, {129, -1, -1}, "누르는 동안 달립니다."},
    {"숙이기", "BowToTheGround", {"LCtrl", "_", "_"}, {128, -1, -1}, "몸을 숙입니다."},
    {"말하기", "Talk", {"Space", "_", "_"}, {32, -1, -1}, "말을 걸거나 자막을 넘깁니다."},
    {"선택", "Click", {"@LButton", "_", "_"}, {-10000, -1, -1}, "가리킨 것을 집거나 씁니다."},
    {"가방", "Bag", {"B", "_", "_"}, {66, -1, -1}, "가방을 엽니다."},
    {"다이어리", "Daily", {"J", "_", "_"}, {74, -1, -1}, "다이어리를 엽니다."},
    {"핸드폰", "Handphone", {"P", "_", "_"}, {80, -1, -1}, "휴대전화를 엽니다."},
    {"지도", "Map", {"M", "_", "_"}, {77, -1, -1}, "지도를 봅니다."},
    {"둘러보기", "Look", {"RButton", "_", "_"}, {-20000, -1, -1}, "누르는 동안 둘러봅니다."},
};

// Makes a preset from a copy of the user keys by moving the right mouse button from Look to
// another action: Forward in the basic preset, RunMode in the advanced one. Rows are found by
// their action name, so a renamed action would be passed over without any message.
std::vector<KeyRow> Preset(bool advanced) {
    std::vector<KeyRow> rows = kUserKeys;
    for (KeyRow& r : rows) {
        if (std::strcmp(r.action, "Look") == 0) {
            r.labels[0] = "_"; // the right button is taken by the preset
            r.codes[0] = -1;
        }
        // The second place is used, so W in the first one still works as before.
        if (!advanced && std::strcmp(r.action, "Forward") == 0) {
            r.labels[1] = "RButton";
            r.codes[1] = -20000;
        }
        // Here the button is a second key for running, next to LShift, and Forward keeps W alone.
        if (advanced && std::strcmp(r.action, "RunMode") == 0) {
            r.labels[1] = "RButton";
            r.codes[1] = -20000;
        }
    }
    return rows;
}

// Fills a ZKeyTable row by row and lets that class produce the file's text, so writing and reading
// the format stay in one place. run goes into the table's flag unchanged; main passes 1 for the
// advanced preset and 0 for the others.
std::string KeyTable(const std::vector<KeyRow>& rows, int run) {
    ZKeyTable table;
    for (size_t i = 0; i < rows.size(); ++i) {
        const KeyRow& k = rows[i];
        ZKeyTable::Row r;
        // Row numbers start at 1, unlike the index columns of the menu tables, which start at 0.
        r.number = int32_t(i + 1);
        // The row has fixed character arrays. snprintf keeps within each one and ends it with a
        // terminator, cutting a string that is too long.
        std::snprintf(r.name, sizeof r.name, "%s", Cp949(k.name).c_str());
        std::snprintf(r.action, sizeof r.action, "%s", k.action);
        // Position, sizes and style are the same for every row; only names, keys and descriptions
        // differ.
        r.x = 232;
        r.width = 70;
        r.height = 14;
        std::snprintf(r.style, sizeof r.style, "small");
        std::snprintf(r.second, sizeof r.second, "key");
        for (int c = 0; c < 3; ++c) {
            // The label and the code of one key go into the same cell, which keeps the pairs of
            // KeyRow together.
            std::snprintf(r.cells[c].label, sizeof r.cells[c].label, "%s", k.labels[c]);
            r.cells[c].code = k.codes[c];
        }
        std::snprintf(r.description, sizeof r.description, "%s", Cp949(k.description).c_str());
        table.rows.push_back(r);
    }
    table.runByRightDoubleClick = run;
    return table.TableText(); // CP949 already
}

// Pictures: 24-bit, rows top first in the painter, bottom-up as the writer wants.
struct Canvas {
    int w, h;
    // Three floats a pixel in the order red, green, blue, nominally from 0 to 1. The constructor
    // fills them with 0, which is black.
    std::vector<float> rgb;
    Canvas(int w, int h) : w(w), h(h), rgb(size_t(w) * h * 3, 0.0f) {}
    // Replaces the pixel. Points outside the canvas are ignored, so the painters may draw past an
    // edge without clipping first.
    void Set(int x, int y, float r, float g, float b) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        float* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    // Adds light to what is already there and stops at 1, so a glow brightens the sky and the
    // stars under it instead of covering them.
    void Add(int x, int y, float r, float g, float b) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        float* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = std::min(1.0f, p[0] + r);
        p[1] = std::min(1.0f, p[1] + g);
        p[2] = std::min(1.0f, p[2] + b);
    }
    // x1 and y1 are exclusive: Fill(280, 180, 360, 250, ...) paints 80 x 70 pixels.
    void Fill(int x0, int y0, int x1, int y1, float r, float g, float b) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, r, g, b);
    }
    // Converts the floats to bytes, keeping the order of the rows but swapping red and blue, as
    // the picture stores blue first. A value of 0.5 gives 127.5, which rounds to 128.
    fontmake::Picture Picture() const {
        fontmake::Picture p{w, h, 24, std::vector<uint8_t>(size_t(w) * h * 3)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float* s = &rgb[(size_t(y) * w + x) * 3];
                uint8_t* d = &p.pixels[(size_t(y) * w + x) * 3]; // top row first
                // Set stores values unchecked, so the clamp here is what keeps the cast to a byte
                // in range.
                d[0] = uint8_t(std::lround(std::clamp(s[2], 0.0f, 1.0f) * 255));
                d[1] = uint8_t(std::lround(std::clamp(s[1], 0.0f, 1.0f) * 255));
                d[2] = uint8_t(std::lround(std::clamp(s[0], 0.0f, 1.0f) * 255));
            }
        return p;
    }
};

// The main-menu picture: the school at night under a moon.
Canvas PaintMenuPicture() {
    // Paints from back to front, each part covering the ones before it: sky, stars, moon, school
    // and ground. The order of the blocks therefore matters.
    Canvas c(640, 480);
    for (int y = 0; y < 480; ++y) {
        // Runs from 0 in the top row to 1 in the bottom one. Blue falls from 0.20 to 0.10 on the
        // way down while red rises from 0.02 to 0.06.
        const float t = float(y) / 479.0f;
        for (int x = 0; x < 640; ++x)
            c.Set(x, y, 0.02f + 0.04f * t, 0.03f + 0.05f * t, 0.10f + 0.10f * (1 - t));
    }
    // Stars from a fixed little generator.
    uint32_t seed = 12345;
    // The fixed seed gives the same stars on every run, and unsigned arithmetic wraps around by
    // definition. Each star takes two steps of the generator, one for x and one for y.
    for (int i = 0; i < 160; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after a few steps, so they are shifted out
        // before the remainder is taken.
        const int x = int((seed >> 8) % 640);
        seed = seed * 1103515245u + 12345u;
        // Stars reach down to row 259. The school starts at 250 and is painted later, so it hides
        // those that fall behind it.
        const int y = int((seed >> 8) % 260);
        c.Set(x, y, 0.7f, 0.7f, 0.8f);
    }
    // The moon.
    for (int y = 40; y < 120; ++y)
        for (int x = 480; x < 560; ++x) {
            // Within 34 pixels of the centre lies the solid disc. Beyond it the glow fades in a
            // straight line towards 60: at 47 the red added is 0.08 * 13 / 26 = 0.04.
            const float d = std::hypot(float(x - 520), float(y - 80));
            if (d < 34)
                c.Set(x, y, 0.85f, 0.83f, 0.65f);
            else if (d < 60)
                c.Add(x, y, 0.08f * (60 - d) / 26, 0.08f * (60 - d) / 26, 0.05f * (60 - d) / 26);
        }
    // The school: a long block with a clock tower and rows of windows, two of them lit.
    c.Fill(40, 250, 600, 420, 0.05f, 0.05f, 0.07f);
    // The tower stands on the block: its bottom edge at 250 is the block's top. The clock face
    // below, of radius 13, is centred on it at x = 320.
    c.Fill(280, 180, 360, 250, 0.06f, 0.06f, 0.08f);
    for (int y = 200; y < 230; ++y)
        for (int x = 300; x < 340; ++x)
            if (std::hypot(float(x - 320), float(y - 215)) < 13)
                c.Set(x, y, 0.5f, 0.5f, 0.45f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 14; ++col) {
            // The last column starts at 60 + 13 * 39 = 567 and ends at 589, inside the block's
            // edge at 600. The last row ends at 366 + 30 = 396, above the ground at 420.
            const int x = 60 + col * 39, y = 270 + row * 48;
            // Rows and columns count from 0, so the lit windows start at (216, 318) and (411,
            // 366).
            const bool lit = (row == 1 && col == 4) || (row == 2 && col == 9);
            c.Fill(x, y, x + 22, y + 30, lit ? 0.75f : 0.08f, lit ? 0.62f : 0.09f,
                   lit ? 0.30f : 0.13f);
        }
    // The ground begins exactly where the block ends and fills the rest of the picture.
    c.Fill(0, 420, 640, 480, 0.03f, 0.04f, 0.03f);
    return c;
}

// The icon image on black (icons are drawn adding their light).
Canvas PaintIcons() {
    // Each drawing must land in the cell that kIcons gives for its name. Cells that are not drawn
    // stay black and so add no light.
    Canvas c(kIconImage, kIconImage);
    // Calls inside for each pixel of a square cell with its corner at (l, t). The function gets u
    // to the right and v downward as fractions of the cell, so one shape fits any size, and
    // returns a grey brightness.
    auto cell = [&](int l, int t, int size, auto inside) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The fraction is taken at the pixel's upper left corner, so it runs from 0 to
                // just below 1: pixel 16 of 32 gives 0.5.
                const float v = inside(float(x) / size, float(y) / size);
                if (v > 0)
                    c.Set(l + x, t + y, v, v, v);
            }
    };
    // Three logos: a ring, a figure of triangles and a diamond.
    cell(0, 0, 64, [](float u, float v) {
        // In a cell of 64 pixels the ring lies between about 18 and 27 pixels from the centre.
        const float d = std::hypot(u - 0.5f, v - 0.5f);
        return d > 0.28f && d < 0.42f ? 1.0f : 0.0f;
    });
    cell(64, 0, 64, [](float u, float v) {
        // The triangle's tip is at v = 0.2, and its half width grows by 0.6 for each unit of v,
        // reaching 0.36 at the bottom.
        return (v > 0.2f && v < 0.8f && std::fabs(u - 0.5f) < (v - 0.2f) * 0.6f) ? 0.9f : 0.0f;
    });
    cell(128, 0, 64, [](float u, float v) {
        // The sum of the two distances from the centre is the same along each slanted edge, which
        // makes a square standing on its corner.
        return std::fabs(u - 0.5f) + std::fabs(v - 0.5f) < 0.4f ? 0.85f : 0.0f;
    });
    // Back (left arrow), top (up arrow), exit (cross), check mark.
    cell(192, 0, 32, [](float u, float v) {
        // The tip is at u = 0.15, where the half height is zero. It grows to the right as far as u
        // = 0.85, so the triangle points left.
        return std::fabs(v - 0.5f) < (u - 0.15f) * 0.6f && u < 0.85f ? 1.0f : 0.0f;
    });
    cell(224, 0, 32, [](float u, float v) {
        // The same triangle with u and v exchanged, so it points up.
        return std::fabs(u - 0.5f) < (v - 0.15f) * 0.6f && v < 0.85f ? 1.0f : 0.0f;
    });
    cell(192, 32, 32, [](float u, float v) {
        // Two bands along the diagonals u = v and u + v = 1, cut off 0.15 from the left and right
        // sides.
        return (std::fabs(u - v) < 0.1f || std::fabs(u + v - 1) < 0.1f) && u > 0.15f && u < 0.85f
                   ? 1.0f
                   : 0.0f;
    });
    cell(224, 32, 32, [](float u, float v) {
        // The short stroke runs down from (0.15, 0.5) to (0.45, 0.8).
        const bool a = u < 0.45f && std::fabs(v - (0.5f + (u - 0.15f))) < 0.1f && u > 0.15f;
        // The long stroke rises from (0.4, 0.8) to (0.9, 0.2). Starting at 0.4 it overlaps the
        // short one, so no gap shows at the corner.
        const bool b = u >= 0.4f && std::fabs(v - (0.8f - (u - 0.4f) * 1.2f)) < 0.1f && u < 0.9f;
        return a || b ? 1.0f : 0.0f;
    });
    // Scroll arrows.
    cell(0, 64, 32, [](float u, float v) {
        return std::fabs(u - 0.5f) < (v - 0.15f) * 0.6f && v < 0.85f ? 1.0f : 0.0f;
    });
    cell(32, 64, 32, [](float u, float v) {
        // The up arrow turned over: the width shrinks as v grows, and the tip is at v = 0.85.
        return std::fabs(u - 0.5f) < (0.85f - v) * 0.6f && v > 0.15f ? 1.0f : 0.0f;
    });
    // Cursors and their shadows: an arrow, a hand, a text bar, a cross of arrows.
    auto arrow = [](float u, float v) {
        // The tip is in the upper left corner of the cell. The left side is upright, the right one
        // slants by 0.7, and the last two tests cut off the bottom.
        return u >= 0 && u < v * 0.7f && v < 0.9f && u + v < 1.2f;
    };
    auto hand = [](float u, float v) {
        // The first part is the raised finger, the second the palm, which shares the finger's left
        // edge.
        return (u > 0.3f && u < 0.45f && v < 0.6f) ||
               (u > 0.3f && u < 0.85f && v >= 0.45f && v < 0.9f);
    };
    auto bar = [](float u, float v) {
        // A thin upright stroke with a short crossbar at each end.
        return (std::fabs(u - 0.5f) < 0.06f && v > 0.1f && v < 0.9f) ||
               (std::fabs(u - 0.5f) < 0.2f &&
                (std::fabs(v - 0.1f) < 0.05f || std::fabs(v - 0.9f) < 0.05f));
    };
    auto cross = [](float u, float v) {
        // Two bars through the centre that reach all four sides of the cell.
        return std::fabs(u - 0.5f) < 0.07f || std::fabs(v - 0.5f) < 0.07f;
    };
    // The left upper corners of the four cursors in the order arrow, hand, bar, cross. They repeat
    // the cells of kIcons, and the choice by k below relies on this order.
    const int cursorCells[4][2] = {{64, 64}, {128, 64}, {192, 64}, {0, 96}};
    for (int k = 0; k < 4; ++k) {
        const int l = cursorCells[k][0], t = cursorCells[k][1];
        // The first pass draws the cursor and the second its shadow, the same shape 32 pixels to
        // the right.
        for (int s = 0; s < 2; ++s)
            cell(l + 32 * s, t, 32, [&, s, k](float u, float v) {
                const bool in = k == 0   ? arrow(u, v)
                                : k == 1 ? hand(u, v)
                                : k == 2 ? bar(u, v)
                                         : cross(u, v);
                // The shadow has the same outline at 0.6 of the brightness.
                return in ? (s ? 0.6f : 1.0f) : 0.0f;
            });
    }
    return c;
}

// Converts the canvas and writes it as a BMP. Like WriteText it reports a failure and leaves it to
// main to go on.
bool WritePicture(const std::string& path, const Canvas& canvas) {
    if (!fontmake::WriteBmp(Cp949(path), canvas.Picture())) {
        std::fprintf(stderr, "menumake: %s: cannot write\n", path.c_str());
        return false;
    }
    return true;
}

// Prints the message only on failure and hands the result back, so that main can collect it with
// &= in a single statement.
bool Check(bool ok, const std::string& what) {
    if (!ok)
        std::fprintf(stderr, "menumake: %s\n", what.c_str());
    return ok;
}

} // namespace

// Writes the tables and pictures first and reads the tables back afterwards. It returns 2 for
// wrong usage, 1 when a write or a check failed and 0 otherwise.
int main(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 2) {
        std::fprintf(stderr, "usage: menumake OUT_FOLDER\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    // Collected with &=, which unlike && evaluates its right side every time, so one failure does
    // not hide the messages of later steps.
    bool ok = true;

    // The first line holds the number of rows. It comes from the same list as the rows, so the two
    // agree.
    std::string rects = Format("%d\n", int(Rects().size()));
    for (size_t i = 0; i < Rects().size(); ++i) {
        const Rect& r = Rects()[i];
        // The index goes to RectName as well as into the row, since the unnamed rectangles get
        // their names from it.
        rects += Format("%d %s %d %d %d %d\n", int(i), RectName(i, r).c_str(), r.x, r.y, r.w, r.h);
    }
    ok &= WriteText(out + "menurect.ini", rects);

    // Three header lines: a 1 for the single image, the total of 17 icons, and the image with its
    // width, height and its own 17 icons. The file name must match the picture written further
    // down.
    std::string icons = Format("1\n%d\nmenuicons.bmp %d %d %d\n", int(std::size(kIcons)),
                               kIconImage, kIconImage, int(std::size(kIcons)));
    for (const Icon& i : kIcons)
        icons +=
            Format("%s %d %d %d %d %d %d %d %d\n", i.name, i.l, i.t, i.r, i.b, i.x, i.y, i.w, i.h);
    ok &= WriteText(out + "menuicon.ini", icons);

    std::string texts = Format("%d\n", int(Texts().size()));
    for (size_t i = 0; i < Texts().size(); ++i) {
        const Text& t = Texts()[i];
        // Stores the place less the offset. The offsets are floats, so the difference is cut to
        // whole pixels by the cast.
        texts += Format("%d %s %d %d %s %s\n", int(i), t.name, int(t.x - kTextOffsetX),
                        int(t.y - kTextOffsetY), t.style, t.text);
    }
    ok &= WriteText(out + "menutxt.ini", texts);

    std::string titles = Format("%d\n", int(std::size(kTitles)));
    for (size_t i = 0; i < std::size(kTitles); ++i)
        titles += Format("%d %s 36 30 title %s\n", int(i), kTitles[i].name, kTitles[i].text);
    ok &= WriteText(out + "mtitle.ini", titles);

    // Key tables are CP949 already; written as they are.
    struct KeyFile {
        // The generated text is kept beside the file name because the check at the end compares
        // the file's contents with it.
        const char* name;
        std::string text;
    } keyFiles[] = {{"userkey.ini", KeyTable(kUserKeys, 0)},
                    {"basickey.ini", KeyTable(Preset(false), 0)},
                    {"advankey.ini", KeyTable(Preset(true), 1)}};
    for (const KeyFile& k : keyFiles) {
        std::string reason;
        if (!ZReplaceFile(out + k.name, k.text.data(), k.text.size(), &reason))
            ok = Check(false, out + k.name + ": " + reason);
    }

    ok &= WritePicture(out + "메인메뉴.bmp", PaintMenuPicture());
    ok &= WritePicture(out + "menuicons.bmp", PaintIcons());
    if (!ok)
        return 1;

    // Every count read back by the game's own readers.
    ZMenuRects readRects;
    ok &= Check(readRects.Load((out + "menurect.ini").c_str()) == 0 &&
                    readRects.Count() == int32_t(Rects().size()),
                "menurect.ini: the count does not match its rectangles");
    ZMenuIcons readIcons;
    ok &= Check(readIcons.Load((out + "menuicon.ini").c_str()) == 0 &&
                    readIcons.IconCount() == int32_t(std::size(kIcons)),
                "menuicon.ini: the counts do not match its icons");
    ZMenuTexts readTexts;
    ok &= Check(readTexts.Load((out + "menutxt.ini").c_str(), ZMenuTexts::Kind::Texts) == 0 &&
                    readTexts.Count() == int32_t(Texts().size()),
                "menutxt.ini: the count does not match its texts");
    ZMenuTexts readTitles;
    ok &= Check(readTitles.Load((out + "mtitle.ini").c_str(), ZMenuTexts::Kind::Titles) == 0 &&
                    readTitles.Count() == int32_t(std::size(kTitles)),
                "mtitle.ini: the count does not match its titles");
    for (const KeyFile& k : keyFiles) {
        ZKeyTable table;
        ok &= Check(table.LoadKeyTable((out + k.name).c_str()) == 0 &&
                        table.rows.size() == kUserKeys.size() && table.TableText() == k.text,
                    std::string(k.name) + ": does not read back as written");
    }
    return ok ? 0 : 1;
}

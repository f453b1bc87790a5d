/*
 * Holds the fixed list of verb spellings with their codes and loads it into one process-wide keyed
 * list, so that a verb can be turned into a number by its text. The list object is built on first
 * use but stays empty until the fill function has run, so the fill must come before the first
 * lookup.
 */
#include "world/ZVerbTable.h"

#include <cstdint>

#include "foundation/ZList.h"

// Every message verb with its code, in the order the table is filled. Korean and English words for
// one action share a code. The literals compile to CP949 bytes.
const ZVerbEntry kVerbEntries[kVerbCount] = {
    {"UNKNOWN", 0},
    {"turn", 1},
    {"echo", 2},
    {"캡춰", 3},
    {"활성화", 4},
    {"비활성", 5},
    {"say", 6},
    {"바라보기", 7},
    {"열기", 8},
    {"닫기", 9},
    {"켜기", 10},
    {"끄기", 11},
    {"연주", 12},
    {"연주멈춤", 15},
    {"지시", 17},
    {"선택", 18},
    {"TurnGlow", 47},
    {"충전", 52},
    {"커서", 19},
    {"GetItem", 20},
    {"mode", 21},
    {"대화", 22},
    {"출력", 23},
    {"exit", 24},
    {"fov", 25},
    {"BSPMODE", 26},
    {"screencapture", 27},
    {"표정바꿔", 30},
    {"Action", 31},
    {"쳐다보기", 7},
    {"쳐다보지말기", 32},
    {"말하기", 22},
    {"광원", 34},
    {"Stop", 15},
    {"Play", 12},
    {"SetVolume", 16},
    {"sendmail", 35},
    {"SendMail", 35},
    {"attached", 36},
    {"입김", 38},
    {"획득", 39},
    {"초기화", 41},
    {"애니메이션", 43},
    {"스크립트설정", 44},
    {"스크립트실행", 45},
    {"값지정", 46},
    {"재생", 48},
    {"정지", 49},
    {"위치", 50},
    {"회전", 51},
    {"페이드", 53},
    {"문자출력", 54},
    {"SetFunction", 55},
    {"SetObject", 57},
    {"다이얼로그출력", 58},
    {"닥쳐", 59},
    {"오르기", 60},
    {"와이드모드", 61},
    {"본회전", 62},
    {"이동", 63},
    {"발광", 65},
    {"발광색", 66},
    {"놓기", 67},
    {"detached", 37},
    {"내려오기", 68},
    {"이동제한", 64},
    {"3dposition", 14},
    {"게임시작", 69},
    {"폐기", 40},
    {"글로우검사", 70},
    {"글로우그리기", 71},
    {"연주3d", 13},
    {"디스플레이", 72},
    {"위치바라보기", 33},
    {"공격", 73},
    {"어택박스설정", 56},
    {"NOCLIP", 74},
    {"RELOAD", 75},
    {"savescene", 29},
    {"SAVESCENE", 29},
    {"LOADSCENE", 28},
    {"BSPCOM", 76},
    {"equal", 77},
    {"setgametime", 78},
    {"notify", 79},
    {"브러시스피어추가", 80},
    {"발소리", 81},
    {"비켜라", 82},
    {"캐쉬초기화", 83},
    {"도청", 84},
    {"천둥", 85},
    {"아이콘", 86},
};

// Being a local static, the table is constructed by the first call, whichever caller that is, so
// it doesn't depend on the order in which global objects are initialised.
ZList& ZVerbTable() {
    // Lives until the process ends.
    static ZList table(32, 256);
    return table;
}

void ZFillVerbTable() {
    ZList& table = ZVerbTable();
    // A second call must not append all the verbs again, so a table that holds anything is left as
    // it is.
    if (!table.IsEmpty())
        return;
    // The code itself is stored in the pointer, so the list owns nothing and no value may be
    // dereferenced. "UNKNOWN" has code 0 and is therefore stored as a null pointer.
    for (const ZVerbEntry& e : kVerbEntries)
        table.Append(reinterpret_cast<void*>(static_cast<intptr_t>(e.code)), e.verb);
}

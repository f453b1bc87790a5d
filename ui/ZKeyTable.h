#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZFile;

// The editable key table of the key configuration screen: rows of an action with up to three
// bindings, and two switches. Read from and saved to "userkey.ini" (presets "basickey.ini",
// "advankey.ini"), and turned into the action map's "keyset.txt".
class ZKeyTable {
  public:
    static constexpr int32_t Cells = 3;
    static constexpr int32_t MaxRows = 4096;
    // Binding codes: 1-152 engine key codes, these three the mouse buttons, anything else none.
    static constexpr int32_t MouseButton0 = -10000;
    static constexpr int32_t MouseButton1 = -20000;
    static constexpr int32_t MouseButton2 = -30000;
    static constexpr int32_t NoBinding = -1;
    static constexpr int32_t MaxKeyCode = 152;
    static constexpr const char* EmptyLabel = "_";
    static constexpr char FixedMark = '@';
    static constexpr const char* RunOptionName = "오른쪽더블클릭으로달리기";
    static constexpr const char* InvertOptionName = "마우스상하반전";

    struct Cell {
        char label[32] = {};
        int32_t code = NoBinding;
        bool Fixed() const { return label[0] == FixedMark; }
    };
    struct Row {
        int32_t number = 0;
        char name[32] = {};
        char action[32] = {};
        float x = 0, y = 0, width = 0, height = 0;
        char style[16] = {};
        char second[16] = {};
        Cell cells[Cells];
        char description[64] = {};
        bool Heading() const;
    };

    std::vector<Row> rows;
    int32_t runByRightDoubleClick = 0;
    int32_t invertMouseY = 0;

    // Replaces the rows and the switches; a file that cannot be opened leaves the table empty
    // (returns 1, else 0).
    int32_t LoadKeyTable(const char* path);
    void Read(ZFile* file);

    // The two files' texts, exactly as they are written.
    std::string TableText() const;
    std::string KeySetText() const;

    // Each written whole through a temporary file beside it; false with the reason on failure.
    bool SaveKeyTable(const char* path, std::string& reason) const;
    bool WriteKeySet(const char* path, std::string& reason) const;
    // The table, then the keyset only when the table was written: a failure never leaves a
    // keyset that the table does not hold. The reason names the file that failed.
    bool Store(const char* tablePath, const char* keySetPath, std::string& reason) const;

    // Gives a cell a new code: every other non-fixed cell holding it is emptied first. A fixed
    // target cell is left alone (returns false). A null label keeps the cell's label.
    bool Assign(int32_t row, int32_t cell, int32_t code, const char* label);
    // Empties a non-fixed cell.
    void Clear(int32_t row, int32_t cell);
    // The keyset form of a code ("{key keystate 87} "), "" for none.
    static std::string KeySetForm(int32_t code);
    // The label of a newly captured key, "" when the code has none.
    static std::string KeyName(int32_t code);
};

/*
 * Holds the key table as rows of cells, changes their bindings, and writes them out as two texts.
 * Read and TableText use the same order of fields, so a change to one needs the same change in the
 * other. KeySetText builds the action bindings from the same rows, with KeySetForm turning a code
 * into its text. Assign takes a code away from other non-fixed cells before giving it to its
 * target, and Store saves the table before the keyset.
 */
#include "ui/ZKeyTable.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/ZFile.h"
#include "foundation/ZFileScan.h"
#include "foundation/ZText.h"
#include "platform/ZReplaceFile.h"

namespace {

// Keys whose labels are names rather than the character they type.
struct KeyLabel {
    int32_t code;
    const char* label;
};
constexpr KeyLabel kKeyLabels[] = {
    {8, "Back"},
    {9, "Tab"},
    {13, "Enter"},
    {32, "Space"},
    {128, "LCtrl"},
    {129, "LShift"},
    {130, "RShift"},
    {131, "LAlt"},
    {133, "F1"},
    {134, "F2"},
    {135, "F3"},
    {136, "F4"},
    {137, "F5"},
    {138, "F6"},
    {139, "F7"},
    {140, "F8"},
    {141, "F9"},
    {142, "F10"},
    {143, "F11"},
    {144, "F12"},
    {147, "Up"},
    {148, "Down"},
    {149, "Left"},
    {150, "Right"},
    {151, "PgUp"},
    {152, "PgDn"},
    {ZKeyTable::MouseButton1, "RButton"},
    {ZKeyTable::MouseButton2, "MButton"},
};

// In ASCII this range runs from '!' to 'z'. The space, 32, lies just below it and has a label of
// its own.
constexpr int32_t kFirstCharacterKey = 33;
constexpr int32_t kLastCharacterKey = 122;

// TableText puts a blank after the description; if it were kept on reading, the text could grow
// with each load and save.
void TrimRight(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = 0;
}

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would need, which can exceed the buffer. A
    // result of 600 appends the 511 characters that were stored, and a negative one appends
    // nothing.
    if (n > 0)
        out.append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
}

bool Replace(const char* path, const std::string& text, std::string& reason) {
    if (!path || !*path) {
        reason = "no file name";
        return false;
    }
    return ZReplaceFile(path, text.data(), text.size(), &reason);
}

} // namespace

bool ZKeyTable::Row::Heading() const {
    return ZEqualsNoCase(style, "large");
}

int32_t ZKeyTable::LoadKeyTable(const char* path) {
    rows.clear();
    runByRightDoubleClick = invertMouseY = 0;
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return 1;
    Read(file.get());
    return 0;
}

void ZKeyTable::Read(ZFile* file) {
    rows.clear();
    runByRightDoubleClick = invertMouseY = 0;
    int32_t count = 0;
    // Without a leading count the table stays empty and both switches stay 0.
    if (ZFileScan(file, "%d", &count) != 1)
        return;
    count = std::clamp(count, 0, MaxRows);
    for (int32_t i = 0; i < count; ++i) {
        Row r;
        const int32_t got = ZFileScan(
            file, "%d %s %s %f %f %f %f %s %s %s %d %s %d %s %d %n", &r.number, r.name, r.action,
            &r.x, &r.y, &r.width, &r.height, r.style, r.second, r.cells[0].label, &r.cells[0].code,
            r.cells[1].label, &r.cells[1].code, r.cells[2].label, &r.cells[2].code, r.description);
        // Fifteen fields come before the description, so a row with an empty description is still
        // accepted, while one that lacks its last code ends the reading.
        if (got < 15 || !r.action[0])
            break; // a half row or the end of the data: the rows so far stay
        TrimRight(r.description);
        rows.push_back(r);
    }
    // The switches follow by name; anything else there is ignored.
    for (int i = 0; i < 2; ++i) {
        char name[64] = {};
        int32_t value = 0;
        // The two switches may come in either order, and an unknown name uses up one of the two
        // tries.
        if (ZFileScan(file, "%s %d", name, &value) != 2 || !name[0])
            break;
        if (std::strcmp(name, RunOptionName) == 0)
            runByRightDoubleClick = value ? 1 : 0;
        else if (std::strcmp(name, InvertOptionName) == 0)
            invertMouseY = value ? 1 : 0;
    }
}

std::string ZKeyTable::TableText() const {
    std::string out;
    Append(out, "%d \n", static_cast<int32_t>(rows.size()));
    for (const Row& r : rows)
        Append(out, "%d %s %s %f %f %f %f %s %s %s %d %s %d %s %d %s \n", r.number, r.name,
               r.action, r.x, r.y, r.width, r.height, r.style, r.second, r.cells[0].label,
               r.cells[0].code, r.cells[1].label, r.cells[1].code, r.cells[2].label,
               r.cells[2].code, r.description);
    // The switches follow a blank line after the rows, as name and value pairs that Read matches
    // by name.
    Append(out, "\n%s %d \n%s %d", RunOptionName, runByRightDoubleClick, InvertOptionName,
           invertMouseY);
    return out;
}

std::string ZKeyTable::KeySetForm(int32_t code) {
    char form[40];
    // The longest form, "{key keystate 152} ", has 19 characters and fits the buffer.
    if (code >= 1 && code <= MaxKeyCode) {
        std::snprintf(form, sizeof form, "{key keystate %d} ", code);
        return form;
    }
    if (code == MouseButton0)
        return "{mouse button 0} ";
    if (code == MouseButton1)
        return "{mouse button 1} ";
    if (code == MouseButton2)
        return "{mouse button 2} ";
    // An unbound cell adds nothing to its action's line.
    return {};
}

std::string ZKeyTable::KeySetText() const {
    std::string out;
    // The 2 stands for the Escape and Console lines written next, so 40 rows give a count of 42. A
    // further built-in line must raise it too.
    Append(out, "%d \n", static_cast<int32_t>(rows.size()) + 2);
    out += "Escape {key keystate 27} \nConsole {key keystate 96} \n";
    for (const Row& r : rows) {
        // The action is written even when no cell is bound, which keeps the number of lines equal
        // to the count. Codes 87, -1 and -20000 give "{key keystate 87} {mouse button 1} " after
        // the action.
        out += r.action;
        out += ' ';
        for (const Cell& c : r.cells)
            out += KeySetForm(c.code);
        out += '\n';
    }
    out += '\n';
    return out;
}

bool ZKeyTable::SaveKeyTable(const char* path, std::string& reason) const {
    return Replace(path, TableText(), reason);
}

bool ZKeyTable::WriteKeySet(const char* path, std::string& reason) const {
    return Replace(path, KeySetText(), reason);
}

bool ZKeyTable::Store(const char* tablePath, const char* keySetPath, std::string& reason) const {
    if (!SaveKeyTable(tablePath, reason)) {
        // The null check is needed because a std::string cannot be built from a null pointer.
        reason = std::string(tablePath ? tablePath : "") + ": " + reason;
        return false;
    }
    // The table has already been replaced when this step fails, so the new table then stands
    // beside the old keyset.
    if (!WriteKeySet(keySetPath, reason)) {
        reason = std::string(keySetPath ? keySetPath : "") + ": " + reason;
        return false;
    }
    return true;
}

bool ZKeyTable::Assign(int32_t row, int32_t cell, int32_t code, const char* label) {
    if (row < 0 || row >= static_cast<int32_t>(rows.size()) || cell < 0 || cell >= Cells)
        return false;
    Cell& target = rows[static_cast<size_t>(row)].cells[cell];
    // A cell is fixed when its label begins with '@'; the test comes before any change, so a
    // refused call leaves the whole table as it was.
    if (target.Fixed())
        return false;
    // Cells are compared by address, so the target is skipped even if it already holds the code. A
    // fixed cell with the same code keeps it, so the code can then stand in two cells.
    for (Row& r : rows)
        for (Cell& c : r.cells)
            if (&c != &target && !c.Fixed() && c.code == code) {
                ZCopyText(c.label, sizeof c.label, EmptyLabel);
                c.code = NoBinding;
            }
    target.code = code;
    if (label && *label)
        ZCopyText(target.label, sizeof target.label, label);
    return true;
}

void ZKeyTable::Clear(int32_t row, int32_t cell) {
    if (row < 0 || row >= static_cast<int32_t>(rows.size()) || cell < 0 || cell >= Cells)
        return;
    Cell& c = rows[static_cast<size_t>(row)].cells[cell];
    if (c.Fixed())
        return;
    ZCopyText(c.label, sizeof c.label, EmptyLabel);
    c.code = NoBinding;
}

std::string ZKeyTable::KeyName(int32_t code) {
    // Labels are searched before the character range. Code 13 gives "Enter", 87 falls through to
    // "W", and 145 is in neither and gives an empty name.
    for (const KeyLabel& k : kKeyLabels)
        if (k.code == code)
            return k.label;
    if (code >= kFirstCharacterKey && code <= kLastCharacterKey)
        return std::string(1, static_cast<char>(code));
    return {};
}

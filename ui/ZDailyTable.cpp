/*
 * Loads the diary's pages into heap entries and indexes them by title, then cuts page text into
 * display lines. Load and Read both clear the table first and share ReadLines, which skips and
 * counts malformed lines. The index holds plain pointers into the entries, so the two are filled
 * and cleared together.
 */
#include "ui/ZDailyTable.h"

#include <cstdlib>
#include <cstring>

#include "foundation/ZCountedLines.h"
#include "foundation/ZFileScan.h"
#include "foundation/ZText.h"

namespace {

constexpr size_t kLineBytes = 22;

} // namespace

void ZDailyTable::Clear() {
    // The index points at the entries and their titles, so it is emptied before they are freed.
    index.Clear();
    entries.clear();
    refused = 0;
}

int32_t ZDailyTable::Load(const char* path) {
    Clear();
    ZCountedLines lines;
    if (!path || !lines.Open(path))
        return 1;
    ReadLines(lines);
    return 0;
}

void ZDailyTable::Read(ZFile* file) {
    Clear();
    if (!file)
        return;
    ZCountedLines lines;
    lines.Attach(file);
    ReadLines(lines);
}

void ZDailyTable::ReadLines(ZCountedLines& lines) {
    const int32_t count = lines.ReadCount();
    for (int32_t i = 0; i < count; ++i) {
        ZFile* line = lines.NextLine();
        // A count larger than the lines present ends the reading early and keeps the pages read so
        // far.
        if (!line)
            break;
        // The tab must be a number: a word there is a line of some other kind.
        char whole[ZCountedLines::LineCapacity] = {};
        ZFileScan(line, "%n", whole);
        char* rest = nullptr;
        const long tab = std::strtol(whole, &rest, 10);
        // No digits leaves rest at whole; "2x A,B" is refused too, because a blank must follow the
        // number.
        if (rest == whole || (*rest != ' ' && *rest != '\t') || tab < 0 || tab >= TabCount) {
            ++refused;
            continue;
        }
        while (*rest == ' ' || *rest == '\t')
            ++rest;
        // The first comma ends the title, so a title cannot hold one while the text can.
        const char* comma = std::strchr(rest, ',');
        if (!comma || comma == rest) {
            ++refused;
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->tab = int32_t(tab);
        ZCopyText(entry->title, sizeof entry->title, rest, size_t(comma - rest));
        entry->text = comma + 1;
        // The entry is on the heap, so this pointer stays good when the vector grows.
        index.Append(entry.get(), entry->title);
        entries.push_back(std::move(entry));
    }
}

const ZDailyTable::Entry* ZDailyTable::Find(const char* title) const {
    return title ? index.Find(title) : nullptr;
}

std::string ZDailyTable::PhotoFile(const Entry& entry) {
    // Searching from the end lets the image name hold commas: "a,b,c" gives "a,b".
    const size_t comma = entry.text.rfind(',');
    return comma == std::string::npos ? entry.text : entry.text.substr(0, comma);
}

std::vector<std::string> ZDailyLines(const char* text) {
    std::vector<std::string> out;
    if (!text)
        return out;
    std::string line;
    bool skipSpace = false; // a space right after a cut belongs to neither line
    for (const char* p = text; *p;) {
        if (p[0] == '\\' && p[1] == 'n') {
            out.push_back(line);
            line.clear();
            p += 2;
            skipSpace = true;
            continue;
        }
        const size_t width = (static_cast<unsigned char>(*p) >= 0x80 && p[1]) ? 2 : 1;
        // With 21 bytes in the line, a two-byte character would make 23, so it starts the next
        // line.
        if (line.size() + width > kLineBytes) {
            out.push_back(line);
            line.clear();
            skipSpace = true;
        }
        if (skipSpace && *p == ' ') {
            skipSpace = false;
            ++p;
            continue;
        }
        skipSpace = false;
        line.append(p, width);
        p += width;
    }
    // A break at the very end adds no blank line, while two breaks in a row do give an empty one.
    if (!line.empty())
        out.push_back(line);
    return out;
}

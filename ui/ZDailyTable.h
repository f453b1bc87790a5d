#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZListOf.h"

class ZFile;

// The diary's pages, read once from "data/misc/daily.txt": a "%d" count, then per page a line
// "TAB TITLE,TEXT" (tab 0 memo, 1 document, 2 photo). The title is the key by which a picked-up
// page is found; a photo's text is "IMAGE,CAPTION" (the image name runs to the last comma).
// Lines without a comma, with an empty title or with a tab outside 0..2 are refused.
class ZDailyTable {
  public:
    static constexpr int32_t TabCount = 3;
    static constexpr int32_t MemoTab = 0, DocumentTab = 1, PhotoTab = 2;
    static constexpr int32_t TitleCapacity = 32; // 31 bytes and the terminator

    struct Entry {
        int32_t tab;
        char title[TitleCapacity];
        std::string text;
    };

    ZDailyTable() = default;
    ZDailyTable(const ZDailyTable&) = delete;
    ZDailyTable& operator=(const ZDailyTable&) = delete;

    // 0 when the file was read, 1 when it cannot be opened (the table is then empty).
    int32_t Load(const char* path);
    void Read(ZFile* file);
    void Clear();

    const Entry* Find(const char* title) const;
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }
    const Entry& At(int32_t i) const { return *entries[static_cast<size_t>(i)]; }
    // Lines the file held that were refused.
    int32_t Refused() const { return refused; }

    // The image file of a photo entry: its text up to the last comma (the whole text without one).
    static std::string PhotoFile(const Entry& entry);

  private:
    void ReadLines(class ZCountedLines& lines);

    std::vector<std::unique_ptr<Entry>> entries;
    ZListOf<Entry> index{32, 64};
    int32_t refused = 0;
};

// The lines of a page as the diary shows them: cut after 22 bytes (a two-byte character kept
// whole) or at a backslash followed by "n" (both dropped); a space right after a cut is skipped.
std::vector<std::string> ZDailyLines(const char* text);

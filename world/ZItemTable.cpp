/*
 * Reads item records from a counted text file into owned Item objects, appends them in file order
 * and looks them up by name. Loading goes through Read, which replaces the whole content, so item
 * pointers handed out earlier by Find are dead after it. Two lists share the same objects: items
 * is walked to free them, index serves the name lookup. Descriptions are split once while loading,
 * and NextLine then walks the result.
 */
#include "world/ZItemTable.h"

#include <cstring>
#include <memory>

#include "foundation/ZCountedLines.h"
#include "foundation/ZFileScan.h"

ZItemTable::~ZItemTable() {
    Clear();
}

void ZItemTable::Clear() {
    for (Item* item = items.First(); item; item = items.Next()) {
        delete[] item->description;
        delete item;
    }
    items.Clear();
    index.Clear();
    current = nullptr;
    count = 0;
}

int32_t ZItemTable::Load(const char* path) {
    Clear();
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return 1;
    Read(file.get());
    return 0;
}

void ZItemTable::Read(ZFile* file) {
    Clear();
    ZCountedLines table;
    table.Attach(file);
    const int32_t declared = table.ReadCount();
    char description[kDescriptionCapacity];
    for (int32_t i = 0; i < declared; ++i) {
        ZFile* line = table.NextLine();
        if (!line)
            break;
        auto item = std::make_unique<Item>();
        int32_t unused = 0;
        description[0] = '\0';
        ZFileScan(line, "%n %d %s %s %s %s %s %n", item->name, &unused, item->icon,
                  item->acquireScript, item->useScript, item->usedScript, item->model, description);
        // A record without a name is dropped and not counted, so Count() can be lower than the
        // declared number.
        if (item->name[0] == '\0')
            continue;
        item->description = SplitDescription(description);
        index.Append(item.get(), item->name);
        items.Append(item.release()); // the table frees it in Clear
        ++count;
    }
}

const ZItemTable::Item* ZItemTable::Find(const char* name) {
    // A failed lookup also clears the current record.
    current = name ? index.Find(name) : nullptr;
    return current;
}

char* ZItemTable::SplitDescription(const char* text) {
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    // Each byte may be followed by a line end, plus the closing empty line.
    char* out = new char[2 * length + 2];
    size_t o = 0;
    const char* p = text;
    while (*p) {
        if (p[0] == '\\' && p[1] == 'n') {
            out[o++] = '\0';
            p += 2;
            if (*p == ' ')
                ++p;
            continue;
        }
        if (static_cast<unsigned char>(*p) >= 0x80) {
            if (p[1] == '\0')
                break; // a lead byte without its second half is dropped
            out[o++] = p[0];
            out[o++] = p[1];
            p += 2;
        } else {
            out[o++] = *p++;
        }
        // Plain text breaks by position: after 48 bytes o is 48, the line end goes to index 48 and
        // the next line starts at 49.
        if (o % kLineWidth == kLineWidth - 1 || *p == '\0') {
            out[o++] = '\0';
            if (*p == ' ')
                ++p;
        }
    }
    // Leaving the loop at a lone lead byte can leave the last line open; this ends it.
    if (o > 0 && out[o - 1] != '\0')
        out[o++] = '\0';
    out[o++] = '\0';
    return out;
}

const char* ZItemTable::NextLine(const char* line) {
    if (!line || *line == '\0')
        return nullptr;
    const char* next = line + std::strlen(line) + 1;
    return *next ? next : nullptr;
}

ZItemTable& ZGlobalItemTable() {
    static ZItemTable table;
    return table;
}

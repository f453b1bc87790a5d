// iconpaint: paints the interface's icons from a text description into sheets (BMP files) and
// writes the icon table that cuts them.
//     iconpaint DESCRIPTION OUT_FOLDER [--font FONT] [--table NAME]
// The table is OUT_FOLDER/icon.ini unless --table names another file; text operations need a
// font (without one they draw nothing).
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ZReplaceFile.h"
#include "tools/fontmake/FontRaster.h"
#include "tools/iconpaint/IconPainter.h"

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "iconpaint: %s\n", what.c_str());
    return 1;
}

// The number of icon lines the table holds: the lines after its two lines of counts and the
// line of each sheet.
size_t RecordLines(const std::string& table, int32_t sheets) {
    const size_t lines = size_t(std::count(table.begin(), table.end(), '\n'));
    const size_t heads = size_t(2 + sheets);
    return lines >= heads ? lines - heads : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    if (argc < 3)
        return Fail("usage: iconpaint DESCRIPTION OUT_FOLDER [--font FONT] [--table NAME]");
    std::string fontPath, tableName = "icon.ini";
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--font") == 0)
            fontPath = argv[i + 1];
        else if (std::strcmp(argv[i], "--table") == 0)
            tableName = argv[i + 1];
        else
            return Fail(std::string("unknown option ") + argv[i]);
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return Fail(std::string(argv[1]) + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();

    iconpaint::Sheet sheet;
    std::string error;
    if (!iconpaint::ReadDescription(text.str(), sheet, error))
        return Fail(std::string(argv[1]) + ": " + error);
    if (!iconpaint::Pack(sheet, error))
        return Fail(std::string(argv[1]) + ": " + error);
    fontmake::Face face;
    const bool haveFont = !fontPath.empty() && face.Open(fontPath);
    if (!fontPath.empty() && !haveFont)
        return Fail(fontPath + ": not a font FreeType can open");

    const std::vector<fontmake::Picture> pictures =
        iconpaint::Paint(sheet, haveFont ? &face : nullptr);
    const std::string folder = std::string(argv[2]) + "/";
    for (int32_t s = 0; s < sheet.count; ++s)
        if (!fontmake::WriteBmp(folder + sheet.File(s), pictures[size_t(s)]))
            return Fail(folder + sheet.File(s) + ": cannot be written");

    const std::string table = iconpaint::IconTable(sheet);
    // The table's counts must say what it holds: the game reads no more than they promise.
    if (RecordLines(table, sheet.count) != sheet.icons.size())
        return Fail("the icon table's count does not match its lines");
    std::string reason;
    if (!ZReplaceFile(folder + tableName, table.data(), table.size(), &reason))
        return Fail(folder + tableName + ": " + reason);
    std::printf("iconpaint: %zu icons on %d sheets of %dx%d\n", sheet.icons.size(), sheet.count,
                sheet.width, sheet.height);
    return 0;
}

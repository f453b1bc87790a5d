#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/ZFile.h"
#include "script/ZLevelFile.h"
#include "script/ZScriptParser.h"

// Reader of the level editor's object file: every placed model, event area and named point
// becomes an object or a point.

namespace {

using namespace ZLevelFile;

int32_t ReadInt(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

float ReadFloat(const unsigned char* p) {
    uint32_t bits = static_cast<uint32_t>(ReadInt(p));
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// A text field of the file, terminated inside the field whatever the file holds.
std::string FieldText(const unsigned char* p, size_t size) {
    const void* nul = memchr(p, 0, size);
    size_t length = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - p) : size;
    return std::string(reinterpret_cast<const char*>(p), length);
}

// The word after key in text (blanks after the key passed over), or "".
std::string WordAfter(const std::string& text, const char* key) {
    size_t at = text.find(key);
    if (at == std::string::npos)
        return "";
    size_t p = at + strlen(key);
    while (p < text.size() && text[p] == ' ')
        ++p;
    size_t end = p;
    while (end < text.size() && static_cast<unsigned char>(text[end]) > 32)
        ++end;
    return text.substr(p, end - p);
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

void ZScriptParser::LoadZed(const char* path) {
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return;
    LoadZedFrom(file.get(), path);
}

void ZScriptParser::LoadZedFrom(ZFile* file, const char* path) {
    // Every read must be whole: a short one means the file ends early and reading stops.
    auto readExact = [file](unsigned char* destination, int32_t count) {
        return file->Read(destination, count) == count;
    };
    unsigned char buffer[ModelSize];
    unsigned char header[ElementHeaderSize];

    bool ok = readExact(header, FileHeaderSize) && memcmp(header, FileMagic, 4) == 0 &&
              ReadInt(header + CountOffset) == Version;
    ok = ok && readExact(header, BlockHeaderSize) && memcmp(header, BlockMagic, 4) == 0;
    int32_t elements = ok ? ReadInt(header + CountOffset) : 0;
    ok = ok && readExact(header, BlockHeaderSize);
    int32_t records = ok ? ReadInt(header + CountOffset) : 0;
    for (int32_t i = 0; ok && i < records; ++i)
        ok = readExact(buffer, RecordSize);

    char command[4096];
    for (int32_t i = 0; ok && i < elements; ++i) {
        if (!readExact(header, ElementHeaderSize))
            break;
        int32_t type = ReadInt(header + ElementTypeOffset);
        std::string text = FieldText(header + ElementTextOffset, ElementTextSize);
        if (type == Unused1) {
            ok = readExact(buffer, Unused1Size);
        } else if (type == Unused3) {
            ok = readExact(buffer, Unused3Size);
        } else if (type == Model) {
            if (!readExact(buffer, ModelSize))
                break;
            if (ReadInt(buffer + ModelSkipOffset) != 0)
                continue;
            std::string model = FieldText(buffer + ModelPathOffset, ModelPathSize);
            std::string args = FieldText(buffer + ModelArgsOffset, ModelArgsSize);
            for (char& c : model)
                if (c == '\\')
                    c = '/';
            // Both texts end up between the double quotes of a command text; a quote in them
            // would end the argument text and run the rest as commands of its own.
            if (Contains(model, "\"") || Contains(args, "\"")) {
                ++zedRefused;
                fprintf(stderr, "%s: element %d refused: a text holds a double quote\n", path,
                        static_cast<int>(i));
                continue;
            }
            const unsigned char* at = buffer + ModelPositionOffset;
            float px = ReadFloat(at), py = ReadFloat(at + 4), pz = ReadFloat(at + 8);
            at = buffer + ModelRotationOffset;
            float rx = ReadFloat(at), ry = ReadFloat(at + 4), rz = ReadFloat(at + 8);
            float scale = ReadFloat(buffer + ModelScaleOffset);

            size_t slash = model.find('/');
            size_t start = slash == std::string::npos ? 0 : slash + 1;
            size_t dot = model.rfind('.');
            size_t end = (dot == std::string::npos || dot < start) ? model.size() : dot;
            std::string name = model.substr(start, end - start);
            std::string init = name + ".Init";
            if (Contains(args, "*Init"))
                init += WordAfter(args, "*Init");

            bool npc = false;
            for (const char* fragment :
                 {"StudentA", "StudentB", "StudentC", "StudentD", "StudentE"})
                npc = npc || Contains(name, fragment);
            if (npc) {
                snprintf(command, sizeof command,
                         "Create %s \"*pos %f %f %f *rot %f %f %f *script %s *pet data/puppet/%s "
                         "%s\"",
                         "ZObjNPC", px, py, pz, rx, ry, rz, init.c_str(), model.c_str(),
                         Contains(args, "*nogravity") ? "" : "*gravity");
            } else if (Contains(name, "시계")) {
                snprintf(command, sizeof command,
                         "Create %s \"*pos %f %f %f *rot %f %f %f *scale %f *type %d *script %s "
                         "*pet data/puppet/%s\"",
                         "ZObjWallClock", px, py, pz, rx, ry, rz, scale,
                         Contains(name, "괘종") ? 0 : 1, init.c_str(), model.c_str());
            } else {
                snprintf(command, sizeof command,
                         "Create %s \"*pos %f %f %f *rot %f %f %f *scale %f *script %s *pet "
                         "data/puppet/%s%s\"",
                         "ZObjStaticBody", px, py, pz, rx, ry, rz, scale, init.c_str(),
                         model.c_str(), Contains(name, "사다리") ? " *gravity" : "");
            }
            if (Contains(args, "*AlignBox")) {
                std::string open = command;
                if (!open.empty() && open.back() == '"')
                    open.pop_back();
                snprintf(command, sizeof command, "%s %s\"", open.c_str(), "*alignbox");
            }
            IssueCommands(command);
        } else if (type == EventArea) {
            if (!readExact(buffer, EventAreaSize))
                break;
            std::string script = WordAfter(text, "*script");
            if (Contains(script, "\"")) {
                ++zedRefused;
                fprintf(stderr, "%s: element %d refused: a text holds a double quote\n", path,
                        static_cast<int>(i));
                continue;
            }
            float f[6];
            for (int32_t k = 0; k < 6; ++k)
                f[k] = ReadFloat(buffer + 4 * k);
            snprintf(command, sizeof command,
                     "Create ZObjEventArea \"*area %f %f %f %f %f %f *script %s\"", f[0], f[1],
                     f[2], f[3], f[4], f[5], script.c_str());
            IssueCommands(command);
        } else if (type == NamedPoint) {
            if (!readExact(buffer, NamedPointSize))
                break;
            if (pointCount < kMaxPoints) {
                ZScriptValue& point = points[pointCount++];
                point.SetVector(ReadFloat(buffer), ReadFloat(buffer + 4), ReadFloat(buffer + 8));
                point.SetName(text.c_str());
            }
        } else {
            // An unknown element type: its size is unknown, so nothing after it can be trusted.
            break;
        }
    }
}

#include <cstdio>
#include <cstring>
#include <string>

#include "script/ZLevelFile.h"
#include "script/ZLevelFileReader.h"

namespace {

using namespace ZLevelFile;

// A text field of the file, terminated inside the field whatever the file holds.
std::string FieldText(const uint8_t* p, size_t size) {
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

// The int32 at offset of a header span that holds it.
int32_t IntAt(std::span<const uint8_t> bytes, size_t offset) {
    ZByteReader r(bytes);
    r.Seek(offset);
    return r.I32();
}

bool Refuse(const char* path, int32_t element) {
    fprintf(stderr, "%s: element %d refused: a text holds a double quote\n", path,
            static_cast<int>(element));
    return false;
}

// The create command of a model placement into command; false when the element is skipped or
// refused (refused tells which).
bool ModelCommand(std::span<const uint8_t> payload, const char* path, int32_t element,
                  bool& refused, char (&command)[4096]) {
    ZByteReader p(payload);
    p.Seek(ModelSkipOffset);
    if (p.I32() != 0)
        return false;
    std::string model = FieldText(payload.data() + ModelPathOffset, ModelPathSize);
    std::string args = FieldText(payload.data() + ModelArgsOffset, ModelArgsSize);
    for (char& c : model)
        if (c == '\\')
            c = '/';
    // Both texts end up between the double quotes of a command text; a quote in them
    // would end the argument text and run the rest as commands of its own.
    if (Contains(model, "\"") || Contains(args, "\"")) {
        refused = true;
        return Refuse(path, element);
    }
    p.Seek(ModelPositionOffset);
    float px = p.F32(), py = p.F32(), pz = p.F32();
    float rx = p.F32(), ry = p.F32(), rz = p.F32();
    float scale = p.F32();

    size_t slash = model.find('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = model.rfind('.');
    size_t end = (dot == std::string::npos || dot < start) ? model.size() : dot;
    std::string name = model.substr(start, end - start);
    std::string init = name + ".Init";
    if (Contains(args, "*Init"))
        init += WordAfter(args, "*Init");

    bool npc = false;
    for (const char* fragment : {"StudentA", "StudentB", "StudentC", "StudentD", "StudentE"})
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
                 "ZObjWallClock", px, py, pz, rx, ry, rz, scale, Contains(name, "괘종") ? 0 : 1,
                 init.c_str(), model.c_str());
    } else {
        snprintf(command, sizeof command,
                 "Create %s \"*pos %f %f %f *rot %f %f %f *scale %f *script %s *pet "
                 "data/puppet/%s%s\"",
                 "ZObjStaticBody", px, py, pz, rx, ry, rz, scale, init.c_str(), model.c_str(),
                 Contains(name, "사다리") ? " *gravity" : "");
    }
    if (Contains(args, "*AlignBox")) {
        std::string open = command;
        if (!open.empty() && open.back() == '"')
            open.pop_back();
        snprintf(command, sizeof command, "%s %s\"", open.c_str(), "*alignbox");
    }
    return true;
}

// The create command of an event area; false when refused.
bool AreaCommand(std::span<const uint8_t> payload, const std::string& text, const char* path,
                 int32_t element, char (&command)[4096]) {
    std::string script = WordAfter(text, "*script");
    if (Contains(script, "\""))
        return Refuse(path, element);
    ZByteReader p(payload);
    float f[6];
    for (float& v : f)
        v = p.F32();
    snprintf(command, sizeof command, "Create ZObjEventArea \"*area %f %f %f %f %f %f *script %s\"",
             f[0], f[1], f[2], f[3], f[4], f[5], script.c_str());
    return true;
}

} // namespace

int32_t ZLevelFileReader::Read(ZByteReader file, const char* path, Sink& sink) {
    // Every read must be whole: a short one means the file ends early and reading stops.
    std::span<const uint8_t> header = file.Span(FileHeaderSize);
    bool ok = file.Ok() && memcmp(header.data(), FileMagic, 4) == 0 &&
              IntAt(header, CountOffset) == Version;
    header = ok ? file.Span(BlockHeaderSize) : header;
    ok = ok && file.Ok() && memcmp(header.data(), BlockMagic, 4) == 0;
    const int32_t elements = ok ? IntAt(header, CountOffset) : 0;
    header = ok ? file.Span(BlockHeaderSize) : header;
    ok = ok && file.Ok();
    const int32_t records = ok ? IntAt(header, CountOffset) : 0;
    for (int32_t i = 0; ok && i < records; ++i)
        ok = file.Skip(RecordSize);

    int32_t refused = 0;
    char command[4096];
    for (int32_t i = 0; ok && i < elements; ++i) {
        header = file.Span(ElementHeaderSize);
        if (!file.Ok())
            break;
        const int32_t type = IntAt(header, ElementTypeOffset);
        const std::string text = FieldText(header.data() + ElementTextOffset, ElementTextSize);
        if (type == Unused1) {
            ok = file.Skip(Unused1Size);
        } else if (type == Unused3) {
            ok = file.Skip(Unused3Size);
        } else if (type == Model) {
            std::span<const uint8_t> payload = file.Span(ModelSize);
            if (!file.Ok())
                break;
            bool refusedModel = false;
            if (ModelCommand(payload, path, i, refusedModel, command))
                sink.Command(command);
            refused += refusedModel;
        } else if (type == EventArea) {
            std::span<const uint8_t> payload = file.Span(EventAreaSize);
            if (!file.Ok())
                break;
            if (AreaCommand(payload, text, path, i, command))
                sink.Command(command);
            else
                ++refused;
        } else if (type == NamedPoint) {
            ZByteReader p(file.Span(NamedPointSize));
            if (!file.Ok())
                break;
            float x = p.F32(), y = p.F32(), z = p.F32();
            sink.Point(text.c_str(), x, y, z);
        } else {
            // An unknown element type: its size is unknown, so nothing after it can be trusted.
            break;
        }
    }
    return refused;
}

#include <vector>

#include "foundation/ZFile.h"
#include "script/ZLevelFileReader.h"
#include "script/ZScriptParser.h"

// Level object files: their placed models and event areas are created by command texts, their
// named points become the interpreter's points.

struct ZScriptParser::LevelFileSink final : ZLevelFileReader::Sink {
    ZScriptParser& parser;
    explicit LevelFileSink(ZScriptParser& p) : parser(p) {}
    void Command(const char* text) override { parser.IssueCommands(text); }
    void Point(const char* name, float x, float y, float z) override {
        if (parser.pointCount >= kMaxPoints)
            return;
        ZScriptValue& point = parser.points[parser.pointCount++];
        point.SetVector(x, y, z);
        point.SetName(name);
    }
};

void ZScriptParser::LoadZed(const char* path) {
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return;
    LoadZedFrom(file.get(), path);
}

void ZScriptParser::LoadZedFrom(ZFile* file, const char* path) {
    // The whole stream, then the reader over it; a level file is a few hundred kilobytes at most.
    std::vector<uint8_t> bytes;
    constexpr size_t kChunk = 65536;
    for (;;) {
        size_t had = bytes.size();
        bytes.resize(had + kChunk);
        int32_t got = file->Read(bytes.data() + had, static_cast<int32_t>(kChunk));
        bytes.resize(had + static_cast<size_t>(got > 0 ? got : 0));
        if (got <= 0)
            break;
    }
    LevelFileSink sink(*this);
    zedRefused += ZLevelFileReader::Read(ZByteReader(bytes.data(), bytes.size()), path, sink);
}

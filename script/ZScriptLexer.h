#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Token classes and types of the script language.
enum ZTokenClass : int32_t {
    ZTokNone = 0,
    ZTokOperator = 1000,
    ZTokIdentifier = 1001,
    ZTokString = 1002,
    ZTokInteger = 1003,
    ZTokFloat = 1004,
    ZTokVector = 1005,
    ZTokKeyword = 1006,
    ZTokBrace = 1008,
};

enum ZTokenType : int32_t {
    ZTypeOrdinary = 0,
    ZTypeEnd = 1,
    ZTypeIf = 3,
    ZTypeElse = 4,
    ZTypeFor = 5,
    ZTypeDo = 6,
    ZTypeWhile = 7,
    ZTypeSwitch = 8,
    ZTypeCase = 9,
    ZTypeBreak = 10,
    ZTypeContinue = 11,
    ZTypeDefault = 12,
    ZTypeReturn = 13,
    ZTypeStatic = 14,
    ZTypeVariable = 15,
};

// The two-character comparisons (and the single "<" and ">") are stored as one byte.
enum ZCompareByte : char {
    ZCmpEqual = 16,
    ZCmpNotEqual = 17,
    ZCmpLessEqual = 18,
    ZCmpLess = 19,
    ZCmpGreaterEqual = 20,
    ZCmpGreater = 21,
};

struct ZScriptToken {
    static constexpr int32_t MaxText = 255;
    // NUL-terminated, at most MaxText bytes; valid until the next token is read.
    const char* text = "";
    int32_t length = 0;
    int32_t type = ZTypeEnd;
    int32_t cls = ZTokNone;
    // Worked out once when the token is scanned: the value of a number, and for a name the
    // hash of its first 31 bytes with letter case folded (see ZNameHash).
    int32_t intValue = 0;
    float floatValue = 0.0f;
    uint32_t hash = 0;

    bool IsOp(char c) const { return cls == ZTokOperator && length == 1 && text[0] == c; }
    bool IsBrace(char c) const { return cls == ZTokBrace && text[0] == c; }
    bool IsEnd() const { return type == ZTypeEnd; }
};

// What the lexer found at each position of one text, filled as the text is read. Texts never
// change once loaded, so a token read again (every pass of a loop, every call of a function) is
// taken from here instead of being scanned again; the answers are the same either way.
struct ZScriptCode;
struct ZTokenCache {
    struct Entry {
        ZScriptToken token; // its text lives in the pool
        int32_t tokenStart;
        int32_t end;
        int32_t lines;
        int32_t blockEnd; // for "{": the position after its matching "}" once known; else -1
    };
    int32_t textLength = -1;
    std::vector<int32_t> at; // entry index + 1 by the position the scan started at; 0 unknown
    std::vector<Entry> entries;
    // Token texts, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t blockUsed = 0;
    ZScriptCode* code = nullptr; // the compiled form of the same text (not owned)
    const char* Keep(const char* text, int32_t length);
};

// Reads tokens one at a time straight from a NUL-terminated script text. The lexer never reads
// past the terminator and always moves forward, so callers that loop until the end of the text
// terminate on any input.
class ZScriptLexer {
  public:
    const char* text = "";
    int32_t position = 0;
    // Where the current token began; PutBack returns there, whatever the stored text looks like.
    int32_t tokenStart = 0;
    int32_t line = 0;
    ZScriptToken token;

    // Step budget: every token read costs one step. When it runs out the lexer answers only
    // end-of-text, so every walk over the text unwinds. Negative means unlimited.
    int64_t budget = -1;
    bool exhausted = false;

    // Token cache of the current text, or null; and the cache entry of the current token (-1
    // when it was not cached).
    ZTokenCache* cache = nullptr;
    int32_t entry = -1;

    // Everything a nested run must give back: where the lexer is and what it holds.
    struct State {
        const char* text;
        ZTokenCache* cache;
        int32_t position;
        int32_t tokenStart;
        int32_t entry;
        ZScriptToken token;
        char tokenText[ZScriptToken::MaxText + 1];
    };
    void Save(State& s) const {
        s.text = text;
        s.cache = cache;
        s.position = position;
        s.tokenStart = tokenStart;
        s.entry = entry;
        s.token = token;
        memcpy(s.tokenText, token.text, static_cast<size_t>(token.length) + 1);
    }
    void Restore(const State& s) {
        text = s.text;
        cache = s.cache;
        position = s.position;
        tokenStart = s.tokenStart;
        entry = s.entry;
        token = s.token;
        memcpy(buffer, s.tokenText, static_cast<size_t>(s.token.length) + 1);
        token.text = buffer;
    }

    void SetText(const char* t, int32_t pos = 0, ZTokenCache* tokens = nullptr) {
        text = t ? t : "";
        cache = tokens;
        entry = -1;
        position = pos;
        tokenStart = pos;
    }
    void NextToken();
    void PutBack() { position = tokenStart; }

    // Raw character access for the few places that read text, not tokens.
    unsigned char Peek(int32_t offset = 0) const {
        return static_cast<unsigned char>(text[position + offset]);
    }
    // Where the token after position p starts (white space and comments passed over).
    int32_t SkipBlank(int32_t p) const;
    // Whether an assignment operator ("=" but not "==", or one of "+-*/%" and "=", blanks
    // allowed between) follows the current token in the raw text: its first character, or 0;
    // after is set to the position behind it.
    char AssignAhead(int32_t& after) const;
    // Moves past the next ")" (or to the end of the text).
    void SkipPastParen();

    // Token walks that pass code over unexecuted, from the current token. PassBlock (current
    // token "{") leaves the token after the matching "}" current and returns the position just
    // after that "}", or -1 when the text or the step budget ended first. PassStatement passes
    // a block, or tokens up to and including ";" (stopping before a "}"), with passBlock doing
    // the blocks. PassParens passes a parenthesised group, when the current token opens one.
    int32_t PassBlock();
    template <typename PassBlockFn> void PassStatement(PassBlockFn passBlock) {
        if (token.IsBrace('{')) {
            passBlock();
            return;
        }
        while (!token.IsEnd() && !token.IsBrace('}')) {
            if (token.IsBrace('{')) {
                passBlock();
                return;
            }
            bool semicolon = token.IsOp(';');
            NextToken();
            if (semicolon)
                return;
        }
    }
    void PassParens();
    // Passes one clause of a for header: tokens up to ";" or ")" at the outer level (only ")"
    // when semicolonEnds is false), stopping at a brace or the end too; leaves the ender current.
    void PassClause(bool semicolonEnds);

    static bool IsDelimiter(unsigned char c);
    static int32_t ToInt(const char* s);

  private:
    char buffer[ZScriptToken::MaxText + 1] = {};
    __attribute__((noinline)) void Scan();
    void ScanName(int32_t p);
    void ScanString(int32_t p);
    void SetEnd();
    void Append(unsigned char c);
    void Finish(int32_t cls, int32_t type);
};

// Hash of a variable or function name as it is compared: cut to capacity - 1 bytes, ASCII letter
// case folded.
uint32_t ZNameHash(const char* name, int32_t capacity);

#pragma once

#include <cstdint>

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
    char text[MaxText + 1] = {};
    int32_t length = 0;
    int32_t type = ZTypeEnd;
    int32_t cls = ZTokNone;

    bool IsOp(char c) const { return cls == ZTokOperator && length == 1 && text[0] == c; }
    bool IsBrace(char c) const { return cls == ZTokBrace && text[0] == c; }
    bool IsEnd() const { return type == ZTypeEnd; }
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

    // Everything a nested run must give back: where the lexer is and what it holds.
    struct State {
        const char* text;
        int32_t position;
        int32_t tokenStart;
        ZScriptToken token;
    };
    State Save() const { return State{text, position, tokenStart, token}; }
    void Restore(const State& s) {
        text = s.text;
        position = s.position;
        tokenStart = s.tokenStart;
        token = s.token;
    }

    void SetText(const char* t, int32_t pos = 0) {
        text = t ? t : "";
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
    // Moves past the next ")" (or to the end of the text).
    void SkipPastParen();

    static bool IsDelimiter(unsigned char c);
    static int32_t ToInt(const char* s);

  private:
    void SetEnd();
    void Append(unsigned char c);
    void Finish(int32_t cls, int32_t type);
};

// Shared text helpers of the script language.
bool ZEqualNoCase(const char* a, const char* b);
// Copies src into dst (capacity bytes with the terminator), cut on a CP949 character boundary.
void ZCopyCut(char* dst, const char* src, int32_t capacity);
// Length of the longest prefix of s (at most max bytes) that does not split a CP949 character.
int32_t ZCutLength(const char* s, int32_t length, int32_t max);

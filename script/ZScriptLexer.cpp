#include "script/ZScriptLexer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

struct DelimiterTable {
    bool delimiter[256] = {};
    DelimiterTable() {
        for (const char* p = " !;:,+-<>'/*%^=()"; *p; ++p)
            delimiter[static_cast<unsigned char>(*p)] = true;
        delimiter[0] = true;
        delimiter['\t'] = true;
        delimiter['\r'] = true;
        // A line feed ends a name too, so that scripts with bare line feeds read like CRLF ones.
        delimiter['\n'] = true;
    }
};
const DelimiterTable kDelimiters;

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(unsigned char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

struct Keyword {
    const char* word;
    int32_t type;
};
const Keyword kKeywords[] = {
    {"if", ZTypeIf},           {"else", ZTypeElse},     {"for", ZTypeFor},
    {"do", ZTypeDo},           {"while", ZTypeWhile},   {"switch", ZTypeSwitch},
    {"case", ZTypeCase},       {"break", ZTypeBreak},   {"continue", ZTypeContinue},
    {"default", ZTypeDefault}, {"return", ZTypeReturn}, {"static", ZTypeStatic},
};

struct Constant {
    const char* word;
    char value;
};
const Constant kConstants[] = {
    {"TRUE", '1'}, {"LOCK", '1'},   {"OPEN", '1'},  {"ON", '1'},  {"FALSE", '0'},
    {"NULL", '0'}, {"UNLOCK", '0'}, {"CLOSE", '0'}, {"OFF", '0'},
};

} // namespace

bool ZEqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = Lower(static_cast<unsigned char>(*a));
        unsigned char cb = Lower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

int32_t ZCutLength(const char* s, int32_t length, int32_t max) {
    if (length <= max)
        return length;
    int32_t i = 0;
    while (i < max) {
        int32_t step = (static_cast<unsigned char>(s[i]) >= 0x80) ? 2 : 1;
        if (i + step > max)
            break;
        i += step;
    }
    return i;
}

void ZCopyCut(char* dst, const char* src, int32_t capacity) {
    if (capacity <= 0)
        return;
    if (!src)
        src = "";
    int32_t len = static_cast<int32_t>(strnlen(src, static_cast<size_t>(capacity)));
    len = ZCutLength(src, len, capacity - 1);
    memcpy(dst, src, static_cast<size_t>(len));
    dst[len] = 0;
}

bool ZScriptLexer::IsDelimiter(unsigned char c) {
    return kDelimiters.delimiter[c];
}

int32_t ZScriptLexer::ToInt(const char* s) {
    // The C runtime's conversion, saturating instead of wrapping on huge literals.
    errno = 0;
    long long v = strtoll(s, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int32_t>(v);
}

void ZScriptLexer::SetEnd() {
    token.text[0] = 0;
    token.length = 0;
    token.type = ZTypeEnd;
    token.cls = ZTokNone;
}

void ZScriptLexer::Append(unsigned char c) {
    // Longer tokens are read whole but stored cut.
    if (token.length < ZScriptToken::MaxText)
        token.text[token.length] = static_cast<char>(c);
    ++token.length;
}

void ZScriptLexer::Finish(int32_t cls, int32_t type) {
    if (token.length > ZScriptToken::MaxText)
        token.length = ZCutLength(token.text, token.length, ZScriptToken::MaxText);
    token.text[token.length] = 0;
    token.cls = cls;
    token.type = type;
}

int32_t ZScriptLexer::SkipBlank(int32_t p) const {
    const char* t = text;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(t[p]);
        if (IsSpace(c)) {
            ++p;
        } else if (c == '/' && t[p + 1] == '*') {
            p += 2;
            while (t[p] && !(t[p] == '*' && t[p + 1] == '/'))
                ++p;
            if (t[p])
                p += 2;
        } else if (c == '/' && t[p + 1] == '/') {
            while (t[p] && t[p] != '\n' && t[p] != '\r')
                ++p;
        } else {
            return p;
        }
    }
}

void ZScriptLexer::SkipPastParen() {
    while (text[position] && text[position] != ')')
        ++position;
    if (text[position] == ')')
        ++position;
}

void ZScriptLexer::NextToken() {
    token.length = 0;
    if (budget >= 0) {
        if (budget == 0) {
            exhausted = true;
            tokenStart = position;
            SetEnd();
            return;
        }
        --budget;
    }
    const char* t = text;
    int32_t p = position;
    // White space and comments.
    for (;;) {
        unsigned char c = static_cast<unsigned char>(t[p]);
        if (IsSpace(c)) {
            if (c == '\n' || (c == '\r' && t[p + 1] != '\n'))
                ++line;
            ++p;
            continue;
        }
        if (c == '/' && t[p + 1] == '*') {
            p += 2;
            while (t[p] && !(t[p] == '*' && t[p + 1] == '/'))
                ++p;
            if (t[p])
                p += 2;
            continue;
        }
        if (c == '/' && t[p + 1] == '/') {
            while (t[p] && t[p] != '\n' && t[p] != '\r')
                ++p;
            continue;
        }
        break;
    }
    tokenStart = p;
    unsigned char c = static_cast<unsigned char>(t[p]);
    if (c == 0) {
        position = p;
        SetEnd();
        return;
    }
    if (c == '{' || c == '}') {
        Append(c);
        position = p + 1;
        Finish(ZTokBrace, ZTypeOrdinary);
        return;
    }
    unsigned char n = static_cast<unsigned char>(t[p + 1]);
    char cmp = 0;
    int32_t cmpLen = 2;
    if (c == '!' && n == '=')
        cmp = ZCmpNotEqual;
    else if (c == '<' && n == '=')
        cmp = ZCmpLessEqual;
    else if (c == '=' && n == '=')
        cmp = ZCmpEqual;
    else if (c == '>' && n == '=')
        cmp = ZCmpGreaterEqual;
    else if (c == '<')
        cmp = ZCmpLess, cmpLen = 1;
    else if (c == '>')
        cmp = ZCmpGreater, cmpLen = 1;
    if (cmp) {
        Append(static_cast<unsigned char>(cmp));
        position = p + cmpLen;
        Finish(ZTokOperator, ZTypeOrdinary);
        return;
    }
    if (strchr("!+-*^/%=;?:(),'", c)) {
        Append(c);
        position = p + 1;
        Finish(ZTokOperator, ZTypeOrdinary);
        return;
    }
    if (c == '$') {
        Append(c);
        ++p;
        while (!IsDelimiter(static_cast<unsigned char>(t[p])))
            Append(static_cast<unsigned char>(t[p++]));
        position = p;
        Finish(ZTokIdentifier, ZTypeVariable);
        return;
    }
    if (c == '&' || c == '|') {
        Append(c);
        ++p;
        if (t[p])
            Append(static_cast<unsigned char>(t[p++]));
        position = p;
        Finish(ZTokOperator, ZTypeOrdinary);
        return;
    }
    if (c == '"') {
        ++p;
        while (t[p] && t[p] != '"' && t[p] != '\n' && t[p] != '\r') {
            if (t[p] == '\\' && t[p + 1] == '"') {
                Append('"');
                p += 2;
                continue;
            }
            Append(static_cast<unsigned char>(t[p++]));
        }
        if (t[p] == '"')
            ++p;
        position = p;
        Finish(ZTokString, ZTypeOrdinary);
        return;
    }
    if (IsDigit(c)) {
        bool isFloat = false;
        while (!IsDelimiter(static_cast<unsigned char>(t[p]))) {
            if (t[p] == '.')
                isFloat = true;
            Append(static_cast<unsigned char>(t[p++]));
        }
        position = p;
        Finish(isFloat ? ZTokFloat : ZTokInteger, ZTypeOrdinary);
        return;
    }
    if (IsAlpha(c)) {
        while (!IsDelimiter(static_cast<unsigned char>(t[p])))
            Append(static_cast<unsigned char>(t[p++]));
        Finish(ZTokIdentifier, ZTypeOrdinary);
        for (const Constant& k : kConstants) {
            if (strcmp(token.text, k.word) == 0) {
                token.text[0] = k.value;
                token.text[1] = 0;
                token.length = 1;
                position = p;
                Finish(ZTokInteger, ZTypeOrdinary);
                return;
            }
        }
        if (t[p] == '(' && ZEqualNoCase(token.text, "Vec")) {
            token.length = 0;
            ++p;
            while (t[p] && t[p] != ')') {
                if (!IsSpace(static_cast<unsigned char>(t[p])))
                    Append(static_cast<unsigned char>(t[p]));
                ++p;
            }
            if (t[p] == ')')
                ++p;
            position = p;
            Finish(ZTokVector, ZTypeOrdinary);
            return;
        }
        position = p;
        for (const Keyword& k : kKeywords) {
            if (ZEqualNoCase(token.text, k.word)) {
                token.cls = ZTokKeyword;
                token.type = k.type;
                return;
            }
        }
        return;
    }
    // Anything else (a stray ".", a byte of 128 and above) is an empty token.
    position = p + 1;
    Finish(ZTokNone, ZTypeOrdinary);
}

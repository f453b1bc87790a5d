/*
 * Splits script text into tokens, reading the bytes directly or replaying a cache indexed by start
 * position. NextToken is the way in: it charges the budget, looks for a cached entry and otherwise
 * lets Scan read one token and stores the result. Scan gathers bytes through Append, and Finish
 * cuts, terminates and converts them in one shared buffer, so the text of a freshly scanned token
 * lasts only until the next scan. The Pass methods for blocks, parentheses and clauses step token
 * by token and spend budget, while AssignAhead and SkipPastParen work on the raw text and spend
 * none.
 */
#include "script/ZScriptLexer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/ZText.h"

namespace {

// A byte in delimiter ends a name or number; one in single is an operator by itself. The dot is in
// neither, which keeps 1.5 together. Braces, "&" and "|" are not delimiters either, so a name runs
// on through them unless a blank comes first.
struct DelimiterTable {
    bool delimiter[256] = {};
    bool single[256] = {}; // one-character operators
    DelimiterTable() {
        for (const char* p = "!+-*^/%=;?:(),'"; *p; ++p)
            single[static_cast<unsigned char>(*p)] = true;
        for (const char* p = " !;:,+-<>'/*%^=()"; *p; ++p)
            delimiter[static_cast<unsigned char>(*p)] = true;
        // With the terminator as a delimiter, the loops that read names and numbers stop at the
        // end of the text without a test of their own.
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
    // Setting bit 0x20 folds upper case onto lower: "A" (65) becomes 97. Bytes of 128 and above
    // keep their top bit and fail the test.
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Where the token after position p of t starts: white space and comments passed over. With
// CountLines, line counts the line ends of the white space (those inside block comments are not
// counted).
template <bool CountLines> int32_t PassBlank(const char* t, int32_t p, int32_t& line) {
    for (;;) {
        unsigned char c = static_cast<unsigned char>(t[p]);
        if (IsSpace(c)) {
            // In a CRLF pair only the line feed counts; a carriage return counts when it stands
            // alone.
            if (CountLines && (c == '\n' || (c == '\r' && t[p + 1] != '\n')))
                ++line;
            ++p;
            continue;
        }
        if (c == '/' && t[p + 1] == '*') {
            p += 2;
            while (t[p] && !(t[p] == '*' && t[p + 1] == '/'))
                ++p;
            // An unclosed comment stops at the terminator, and stepping two further would leave
            // the text.
            if (t[p])
                p += 2;
            continue;
        }
        if (c == '/' && t[p + 1] == '/') {
            // The line end is left for the white space branch, which counts it.
            while (t[p] && t[p] != '\n' && t[p] != '\r')
                ++p;
            continue;
        }
        return p;
    }
}

struct Keyword {
    const char* word;
    int32_t type;
};
// ScanName compares these without regard to case, but the constants below exactly: "WHILE" is a
// keyword, while "true" is an ordinary name.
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

// A 32-bit FNV-1a hash over the name in lower case, cut to what a buffer of capacity bytes can
// hold. Names that differ only in ASCII case, or only past the cut, hash alike, so an equal hash
// alone does not prove an equal name.
uint32_t ZNameHash(const char* name, int32_t capacity) {
    const size_t len = ZCp949Fit(name, strnlen(name, static_cast<size_t>(capacity)),
                                 static_cast<size_t>(capacity - 1));
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < len; ++i)
        h = (h ^ Lower(static_cast<unsigned char>(name[i]))) * 16777619u;
    return h;
}

bool ZScriptLexer::IsDelimiter(unsigned char c) {
    return kDelimiters.delimiter[c];
}

int32_t ZScriptLexer::ToInt(const char* s) {
    // The C runtime's conversion, saturating instead of wrapping on huge literals.
    errno = 0;
    // Reading stops at the first byte that is not a digit: "12ab" gives 12 and a text without a
    // number gives 0. 3000000000 comes back as 2147483647.
    long long v = strtoll(s, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int32_t>(v);
}

// Copies the text with its terminator into a block that is never resized, so the pointers handed
// out stay valid as more blocks are added. With 16380 bytes used, a five-letter text needs 6 and
// starts a new block. A text must fit into one block.
const char* ZTokenCache::Keep(const char* text, int32_t length) {
    constexpr size_t kBlock = 16384;
    size_t need = static_cast<size_t>(length) + 1;
    if (blocks.empty() || blockUsed + need > kBlock) {
        blocks.push_back(std::make_unique<char[]>(kBlock));
        blockUsed = 0;
    }
    char* p = blocks.back().get() + blockUsed;
    memcpy(p, text, need);
    blockUsed += need;
    return p;
}

// Serves both the end of the text and a spent budget, so that loops waiting for the end stop in
// either case; exhausted tells the two apart.
void ZScriptLexer::SetEnd() {
    buffer[0] = 0;
    token.text = buffer;
    token.length = 0;
    token.type = ZTypeEnd;
    token.cls = ZTokNone;
}

void ZScriptLexer::Append(unsigned char c) {
    // Longer tokens are read whole but stored cut.
    if (token.length < ZScriptToken::MaxText)
        buffer[token.length] = static_cast<char>(c);
    // Counted even when the byte was not stored, which is how Finish notices that the token was
    // too long.
    ++token.length;
}

void ZScriptLexer::Finish(int32_t cls, int32_t type) {
    // Must come before the terminator is written, as the length may lie past the buffer here.
    // Numbers and hashes below are taken from the cut text.
    if (token.length > ZScriptToken::MaxText)
        token.length = static_cast<int32_t>(
            ZCp949Fit(buffer, static_cast<size_t>(token.length), ZScriptToken::MaxText));
    buffer[token.length] = 0;
    token.text = buffer;
    token.cls = cls;
    token.type = type;
    token.intValue = 0;
    token.floatValue = 0.0f;
    token.hash = 0;
    if (cls == ZTokInteger)
        token.intValue = ToInt(token.text);
    else if (cls == ZTokFloat)
        token.floatValue = strtof(token.text, nullptr);
    else if (cls == ZTokIdentifier)
        token.hash = ZNameHash(token.text, 32);
}

int32_t ZScriptLexer::SkipBlank(int32_t p) const {
    int32_t uncounted = 0;
    return PassBlank<false>(text, p, uncounted);
}

// Looks behind the current token for an assignment without moving the lexer. Compound operators
// are found here because Scan gives "+" and "=" as two tokens, and blanks may stand between them.
// On " += 5" read from 0, it returns "+" and sets after to 3. "==" is no assignment; a result of 0
// leaves after unset.
char ZScriptLexer::AssignAhead(int32_t& after) const {
    const char* s = text;
    int32_t p = SkipBlank(position);
    if (s[p] == '=' && s[p + 1] != '=') {
        after = p + 1;
        return '=';
    }
    if (s[p] == '+' || s[p] == '-' || s[p] == '*' || s[p] == '/' || s[p] == '%') {
        int32_t q = SkipBlank(p + 1);
        if (s[q] == '=' && s[q + 1] != '=') {
            after = q + 1;
            return s[p];
        }
    }
    return 0;
}

// Stops at the first ")" without counting nested ones. The current token and the line count stay
// as they were, so the caller must read the next token.
void ZScriptLexer::SkipPastParen() {
    while (text[position] && text[position] != ')')
        ++position;
    if (text[position] == ')')
        ++position;
}

// Called on a "{", it returns the position just past the matching "}" and leaves the token behind
// it loaded. In "{ a { b } c } d" the depth goes 1, 2, 1, 0 and the lexer ends on d. The result is
// -1 if the text or the budget runs out first.
int32_t ZScriptLexer::PassBlock() {
    int32_t depth = 0;
    while (!token.IsEnd()) {
        if (token.IsBrace('{'))
            ++depth;
        else if (token.IsBrace('}') && --depth == 0)
            break;
        NextToken();
    }
    if (exhausted)
        return -1;
    // Taken before the next token is read, since that moves position on.
    int32_t end = token.IsEnd() ? -1 : position;
    if (!token.IsEnd())
        NextToken();
    return end;
}

void ZScriptLexer::PassParens() {
    if (!token.IsOp('('))
        return;
    int32_t depth = 0;
    // A brace ends the search, so an unclosed parenthesis cannot swallow the block after it.
    while (!token.IsEnd() && token.cls != ZTokBrace) {
        if (token.IsOp('('))
            ++depth;
        else if (token.IsOp(')') && --depth == 0) {
            NextToken();
            return;
        }
        NextToken();
    }
}

// Stops on the closing ")" or, if asked, on the ";" and leaves that token current for the caller.
// Only depth 0 counts: in "f(a;b);" the first semicolon is passed and the last one ends the
// clause.
void ZScriptLexer::PassClause(bool semicolonEnds) {
    int32_t depth = 0;
    while (!token.IsEnd() && token.cls != ZTokBrace &&
           !(depth == 0 && ((semicolonEnds && token.IsOp(';')) || token.IsOp(')')))) {
        if (token.IsOp('('))
            ++depth;
        else if (token.IsOp(')'))
            --depth;
        NextToken();
    }
}

void ZScriptLexer::NextToken() {
    entry = -1;
    // A negative budget means no limit. Otherwise a token costs one whether it is scanned or
    // replayed, so the cache does not change where a budget runs out.
    if (budget >= 0) {
        if (budget == 0) {
            exhausted = true;
            tokenStart = position;
            SetEnd();
            return;
        }
        --budget;
    }
    if (!cache) {
        Scan();
        return;
    }
    // A negative length marks a cache not yet set up. There is one slot for each position,
    // including the terminator's; a slot holds the entry's index plus one, so 0 can mean that
    // nothing has been read from there.
    if (cache->textLength < 0) {
        cache->textLength = static_cast<int32_t>(strlen(text));
        cache->at.assign(static_cast<size_t>(cache->textLength) + 1, 0);
    }
    if (position < 0 || position > cache->textLength) {
        Scan();
        return;
    }
    int32_t from = position;
    if (int32_t known = cache->at[static_cast<size_t>(from)]) {
        const ZTokenCache::Entry& e = cache->entries[static_cast<size_t>(known - 1)];
        token = e.token;
        tokenStart = e.tokenStart;
        position = e.end;
        // The entry stores how many lines it passed, not a line number, so the count stays right
        // whatever the line was on arrival.
        line += e.lines;
        entry = known - 1;
        return;
    }
    int32_t linesBefore = line;
    Scan();
    ZTokenCache::Entry e{token, tokenStart, position, line - linesBefore, -1};
    // The shared buffer is overwritten by the next scan, so the entry needs a copy of its own.
    e.token.text = cache->Keep(token.text, token.length);
    cache->entries.push_back(e);
    entry = static_cast<int32_t>(cache->entries.size()) - 1;
    cache->at[static_cast<size_t>(from)] = entry + 1;
}

// A name from p: a constant word, a Vec(...) literal, a keyword or an identifier.
void ZScriptLexer::ScanName(int32_t p) {
    const char* t = text;
    while (!IsDelimiter(static_cast<unsigned char>(t[p])))
        Append(static_cast<unsigned char>(t[p++]));
    Finish(ZTokIdentifier, ZTypeOrdinary);
    // Constants are tried first and rewritten in place as a one-digit integer: "TRUE" leaves here
    // as 1, and the parser does not see the word.
    for (const Constant& k : kConstants) {
        if (strcmp(token.text, k.word) == 0) {
            buffer[0] = k.value;
            token.length = 1;
            position = p;
            Finish(ZTokInteger, ZTypeOrdinary);
            return;
        }
    }
    // The "(" must follow directly; "Vec (" stays a name. White space inside is dropped, so
    // "Vec(1, 2, 3)" gives the text "1,2,3".
    if (t[p] == '(' && ZEqualsNoCase(token.text, "Vec")) {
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
        if (ZEqualsNoCase(token.text, k.word)) {
            // Finish has already made this an identifier, so class, type and hash are all
            // replaced.
            token.cls = ZTokKeyword;
            token.type = k.type;
            token.hash = 0;
            return;
        }
    }
}

// A string literal whose text starts at p: up to the closing quote or the end of the line,
// with \" standing for a quote.
void ZScriptLexer::ScanString(int32_t p) {
    const char* t = text;
    while (t[p] && t[p] != '"' && t[p] != '\n' && t[p] != '\r') {
        // Only \" is translated. Any other backslash is kept, so \n in a literal remains two
        // characters.
        if (t[p] == '\\' && t[p + 1] == '"') {
            Append('"');
            p += 2;
            continue;
        }
        Append(static_cast<unsigned char>(t[p++]));
    }
    // A line end that cuts the literal short is not consumed, which leaves it for the next scan to
    // count.
    if (t[p] == '"')
        ++p;
    position = p;
    Finish(ZTokString, ZTypeOrdinary);
}

void ZScriptLexer::Scan() {
    token.length = 0;
    token.text = buffer;
    const char* t = text;
    int32_t p = position;
    p = PassBlank<true>(t, p, line);
    // Set after the blanks, so tokenStart is the token's first byte, whereas cache slots go by
    // where the scan began.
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
    // Two-byte comparisons are tested before the single operators, or "!=" would come out as "!"
    // and "=". Each comparison becomes one ZCmp character, so later code can test it like any
    // other operator.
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
    // A minus sign is an operator here, so "-5" gives two tokens and number tokens carry no sign.
    if (kDelimiters.single[c]) {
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
        // The next byte is taken whatever it is, except the terminator, which must stay in place
        // to end the text.
        if (t[p])
            Append(static_cast<unsigned char>(t[p++]));
        position = p;
        Finish(ZTokOperator, ZTypeOrdinary);
        return;
    }
    if (c == '"') {
        ScanString(p + 1);
        return;
    }
    if (IsDigit(c)) {
        bool isFloat = false;
        // The number runs to the next delimiter, letters included: "12ab" is one integer token
        // with the value 12. A dot anywhere in it makes it a float.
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
        ScanName(p);
        return;
    }
    // Anything else (a stray ".", a byte of 128 and above) is an empty token.
    position = p + 1;
    // Its type is not that of the end token, so an unknown byte does not end the text early.
    Finish(ZTokNone, ZTypeOrdinary);
}

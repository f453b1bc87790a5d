#pragma once

#include <cstdint>

#include "script/ZScriptCode.h"
#include "script/ZScriptLexer.h"

// Turns statements of a text into its ZScriptCode, reading the text exactly as the interpreter's
// text walk does (the same lexer, the same look-ahead into the raw text, the same places where a
// skipped part ends). Where the walk would take different paths that end in different places, or
// where it would depend on more than the text, the statement is refused.
class ZScriptCompiler {
  public:
    // Whether a plain name followed by "(" is a script function of the current text.
    using IsFunction = bool (*)(void* context, const char* name, uint32_t hash);

    ZScriptCompiler(const char* text, ZTokenCache* tokens, ZScriptCode& code, IsFunction isFunction,
                    void* context);

    // The statement whose first token starts at position, or kRefused.
    int32_t Statement(int32_t position);
    // The block of a function whose parameter list starts at position (as Invoke enters it), or
    // kRefused.
    int32_t Body(int32_t position);

  private:
    // Nested deeper than this the statement is left to the text walk.
    static constexpr int32_t kMaxCompileDepth = 200;

    struct Mark {
        int32_t position, tokenStart, entry;
        ZScriptToken token;
    };
    Mark Here() const { return {lex.position, lex.tokenStart, lex.entry, lex.token}; }
    void Back(const Mark& m) {
        lex.position = m.position;
        lex.tokenStart = m.tokenStart;
        lex.entry = m.entry;
        lex.token = m.token;
    }
    void Next();
    void MoveTo(int32_t position) {
        lex.position = position;
        lex.tokenStart = position;
        Next();
    }
    int32_t Fail() {
        failed = true;
        return -1;
    }
    int32_t Node(ZCodeNode n) { return code.Add(n); }
    int32_t Const(const ZScriptValue& v);
    int32_t ListOf(const int32_t* items, int32_t n);
    void Name(ZCodeNode& n, const ZScriptToken& t);

    // Expressions at guard depth d (guards active before the part's own).
    int32_t EvaluateList(int32_t d, bool discard);
    int32_t Assign(int32_t d, bool discard = false);
    int32_t Conditional(int32_t d);
    int32_t Logical(int32_t d);
    int32_t Compare(int32_t d);
    int32_t Additive(int32_t d);
    int32_t Multiplicative(int32_t d);
    int32_t Unary(int32_t d);
    int32_t Postfix(int32_t d);
    int32_t Primary(int32_t d);
    int32_t Call(int32_t builtin, int32_t d);
    int32_t Condition(int32_t d);

    // Statements.
    int32_t StatementAt(int32_t d);
    int32_t BlockBody(int32_t d);
    int32_t If(int32_t d);
    int32_t While(int32_t d);
    int32_t Do(int32_t d);
    int32_t For(int32_t d);
    int32_t Switch(int32_t d);
    // Where the text walk's skips end (from the current token; the lexer is left there).
    void SkipBlock();
    void SkipStatement();
    void SkipParens();
    void Finish(ZCodeNode& n, int32_t reads0, int32_t lines0) const {
        n.cost = reads - reads0;
        n.lines = lex.line - lines0;
    }
    // A simple statement ends where the lexer stands now.
    int32_t Ended(ZCodeNode& n, int32_t reads0, int32_t lines0) {
        Finish(n, reads0, lines0);
        n.end = lex.tokenStart;
        return Node(n);
    }
    // A two-sided operator; pure when both sides are.
    int32_t Binary(uint8_t op, char sub, int32_t left, int32_t right);
    // The lexer budget a skip spends counts as reads.
    template <typename Skip> void Counted(Skip skip) {
        const int64_t before = lex.budget;
        skip();
        reads += static_cast<int32_t>(before - lex.budget);
    }

    // Counts one level of nesting for as long as it lives; past kMaxCompileDepth the
    // compilation fails.
    class Deeper {
      public:
        Deeper(ZScriptCompiler& c, int32_t d) : compiler(c) {
            compiler.maxDepth = compiler.maxDepth > d + 1 ? compiler.maxDepth : d + 1;
            if (++compiler.compileDepth > kMaxCompileDepth)
                compiler.Fail();
        }
        ~Deeper() { --compiler.compileDepth; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
        bool TooDeep() const { return compiler.compileDepth > kMaxCompileDepth; }

      private:
        ZScriptCompiler& compiler;
    };

    ZScriptLexer lex;
    ZScriptCode& code;
    IsFunction isFunction;
    void* context;
    bool failed = false;
    int32_t reads = 0;
    int32_t maxDepth = 0;
    int32_t compileDepth = 0;
};

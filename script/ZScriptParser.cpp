/*
 * Runs script code by recursive descent over the lexer's tokens. An expression enters at
 * EvaluateList or Assign and descends through Conditional, Logical, Compare, Additive,
 * Multiplicative, Unary and Postfix to Primary, which reads operands and starts calls; values come
 * back through the out parameters. Statements run as compiled code where a usable form exists,
 * otherwise token by token, and report break, continue and return through flow, which the
 * enclosing statement must check after each step. Lexer position, locals, argPool and result are
 * shared by nested calls, so each caller notes what it needs beforehand and puts the lexer back
 * with Jump.
 */
#include "script/ZScriptParser.h"

#include "script/ZScriptBuiltinTable.h"
#include "script/ZScriptCompare.h"

#include "foundation/ZText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Expression evaluation, statements and calls. The interpreter runs straight from the text: the
// current token is always the first token not yet consumed.

namespace {

bool IsOp2(const ZScriptToken& t, char a, char b) {
    return t.cls == ZTokOperator && t.length == 2 && t.text[0] == a && t.text[1] == b;
}

bool IsKeyword(const ZScriptToken& t, int32_t type) {
    return t.cls == ZTokKeyword && t.type == type;
}

// Building a text moves its bytes: every kTextBytesPerStep bytes of a joined string count as one
// step of the budget, as a token does, so that the budget bounds the time of a script that grows
// texts (the joins themselves stop at ZScriptValue::kMaxTextLength).
constexpr size_t kTextBytesPerStep = 64;

// Whole steps only: a 100-byte text costs one step and a text under 64 bytes costs none. Numbers,
// and a lexer without a limit, are never charged.
void ChargeText(ZScriptLexer& lex, const ZScriptValue& v) {
    if (lex.budget < 0 || v.kind != ZScriptValue::String || !v.text)
        return;
    const auto steps =
        static_cast<int64_t>(strnlen(v.text, ZScriptValue::kMaxTextLength) / kTextBytesPerStep);
    // Ends at 0 and not below, because a negative budget means unlimited: with 1 step left, a
    // charge of 3 leaves 0, not -2.
    lex.budget = steps < lex.budget ? lex.budget - steps : 0;
}

} // namespace

// ChargeText is local to this source file; this member makes the same charge reachable for code
// elsewhere that joins texts.
void ZScriptParser::BoundConcatenation(ZScriptValue& v) {
    // The join itself stops at the text limit; the bytes it moved count against the budget.
    ChargeText(lex, v);
}

namespace {

// Variable names hold 31 bytes; lookups compare the name cut the same way.
void CutName(char (&dst)[ZScriptValue::kNameCapacity], const char* src) {
    ZCopyText(dst, ZScriptValue::kNameCapacity, src);
}

} // namespace

// Bounds native recursion. Nested expressions and statements past the bound evaluate to nothing
// and are skipped.
struct NestGuard {
    // Refers to the parser's own counter, so guards in nested calls all count on the same number.
    int32_t& depth;
    bool ok;
    // The test uses the depth before this level is added, so exactly max levels can be open at
    // once. A refused guard raises overflow, which stays set until ExecuteStatement deals with it.
    NestGuard(int32_t& d, bool& overflow, int32_t max) : depth(d), ok(d < max) {
        if (ok)
            ++depth;
        else
            overflow = true;
    }
    // A refused guard added nothing, so it takes nothing away; otherwise the count would drift
    // below the real depth.
    ~NestGuard() {
        if (ok)
            --depth;
    }
};

// ---------------------------------------------------------------------------------------------
// Tables

int32_t ZScriptParser::FindFunction(const char* name) const {
    return FindFunction(name, ZNameHash(name, ZScriptValue::kNameCapacity));
}

// Gives an index into the current script's table, or -1 when there is no current script or no
// match. The search runs from the front, so of two entries with the same name the earlier one
// wins.
int32_t ZScriptParser::FindFunction(const char* name, uint32_t hash) const {
    if (!current)
        return -1;
    for (int32_t i = 0; i < current->functionCount; ++i) {
        const Function& f = current->functions[i];
        // The hash covers only the first 31 bytes with case folded, so it just rules entries out
        // quickly; the comparison of the names decides.
        if (f.hash == hash && ZEqualsNoCase(f.name, name))
            return i;
    }
    return -1;
}

void ZScriptParser::AddFunction(const char* name, int32_t position) {
    // With no current script or a full table the function is dropped silently, and later lookups
    // do not find it.
    if (!current || current->functionCount >= kMaxFunctions)
        return;
    // Moves only when an entry is really added; the early return above leaves it alone.
    ++functionVersion;
    Function& f = current->functions[current->functionCount++];
    ZCopyText(f.name, kFunctionNameCapacity, name);
    f.position = position;
    // Hashed from the stored copy, so that hash and name belong together even if the copy was cut.
    f.hash = ZNameHash(f.name, ZScriptValue::kNameCapacity);
}

ZScriptValue* ZScriptParser::LookupVariable(const char* name) {
    return LookupVariable(name, ZNameHash(name, ZScriptValue::kNameCapacity));
}

// Locals are asked first, so a local hides a global of the same name; null when neither has it.
// The hash must be the one ZNameHash gives for the name at kNameCapacity.
ZScriptValue* ZScriptParser::LookupVariable(const char* name, uint32_t hash) {
    char key[ZScriptValue::kNameCapacity];
    const char* k = name;
    // Only a name that does not fit with its terminator is copied: 31 bytes are used as they
    // stand, 32 bytes are cut to 31 to match the stored form.
    if (strnlen(name, sizeof key) >= sizeof key) {
        CutName(key, name);
        k = key;
    }
    if (ZScriptValue* v = locals.FindNewest(k, hash, FrameBase()))
        return v;
    return globals.Find(k, hash);
}

// Passes over the locals entirely, which static declarations rely on: a local of the same name
// must not be taken for the global.
ZScriptValue* ZScriptParser::FindGlobal(const char* name) {
    char key[ZScriptValue::kNameCapacity];
    CutName(key, name);
    return globals.Find(key, ZNameHash(key, ZScriptValue::kNameCapacity));
}

ZScriptValue* ZScriptParser::CreateGlobal(const char* name) {
    return globals.Create(name);
}

ZScriptValue* ZScriptParser::FindOrCreateGlobal(const char* name) {
    if (ZScriptValue* v = FindGlobal(name))
        return v;
    // Only names that start with '$' may come into being here; for another unknown name the caller
    // gets null.
    if (name && name[0] == '$')
        return CreateGlobal(name);
    return nullptr;
}

// A new $-name: a global while loading or in a static declaration, otherwise a local of the
// current call. A full table yields a scratch value that keeps nothing.
ZScriptValue* ZScriptParser::CreateVariable(const char* name, const char* stableKey) {
    ZScriptValue* v =
        (loading || staticDeclaration) ? globals.Create(name) : locals.Create(name, stableKey);
    if (!v) {
        // Cleared on each use, so a value written to it after an earlier failed creation does not
        // show up in this one.
        scratch.SetInt(0);
        v = &scratch;
    }
    return v;
}

namespace {

// Names and hashes of the parameters, built once so that a call need not format or hash them.
// Eight bytes are just enough for "Param10" and its terminator; a three-digit index would be cut.
// Entry 0 is there so that the index equals the number in the name.
struct ParamNames {
    char name[ZScriptParser::kMaxArguments + 1][8];
    uint32_t hash[ZScriptParser::kMaxArguments + 1];
    ParamNames() {
        for (int32_t i = 0; i <= ZScriptParser::kMaxArguments; ++i) {
            snprintf(name[i], sizeof name[i], "Param%d", static_cast<int>(i));
            hash[i] = ZNameHash(name[i], ZScriptValue::kNameCapacity);
        }
    }
};
const ParamNames kParams;

} // namespace

// The index is not checked; it must lie between 0 and kMaxArguments, as for Param.
const char* ZScriptParser::ParamName(int32_t index) {
    return kParams.name[index];
}

// Goes through the ordinary lookup, so for an argument that was not passed it yields a global of
// that name if there is one, else null.
ZScriptValue* ZScriptParser::Param(int32_t index) {
    return LookupVariable(kParams.name[index], kParams.hash[index]);
}

// The caller must have checked locals.Fits(count) first. With two arguments the pushes are Param2
// and then Param1, taken from argBase + 1 and argBase.
void ZScriptParser::PushArguments(int32_t argBase, int32_t count) {
    // Last argument first, so Param1 is the newest local. The pool's values are not needed after
    // the call, so their texts move over.
    for (int32_t i = count - 1; i >= 0; --i)
        locals.PushTaking(argPool[static_cast<size_t>(argBase + i)], kParams.name[i + 1],
                          kParams.hash[i + 1]);
}

void ZScriptParser::PopLocals(int32_t base) {
    locals.PopTo(base);
}

// ---------------------------------------------------------------------------------------------
// Expressions

ZScriptValue* ZScriptParser::AssignTarget(ZScriptValue* found, const char* name,
                                          const char* stableKey, bool isVariable, bool& skip) {
    // found: in a static declaration the global of that name, otherwise the visible variable.
    ZScriptValue* target = found;
    // When skip comes back true, the caller leaves the target's value alone but still uses it as
    // the value of the expression. The returned pointer is never null: a found or new variable,
    // the first global and finally scratch stand in for each other.
    skip = false;
    // A static declaration sets a global only when it creates it. With "static $n = 5" the first
    // run stores 5; later runs find $n and keep whatever it holds by then.
    if (staticDeclaration) {
        if (target)
            skip = true;
        else if (isVariable)
            target = CreateVariable(name, stableKey);
    } else {
        // While a script loads, a global that already exists keeps its value; locals are still
        // assigned.
        if (target)
            skip = loading && globals.Holds(target);
        else if (isVariable)
            target = CreateVariable(name, stableKey);
    }
    if (!target) {
        // A plain name that is nothing resolves to the first global.
        if ((target = globals.First())) {
            skip = skip || loading;
        } else {
            // With no globals at all the assignment lands in scratch and is lost.
            scratch.SetInt(0);
            target = &scratch;
        }
    }
    return target;
}

// Each item overwrites out, so the list has the value of its last item: "1, 2, 3" gives 3, with
// the earlier items run for their effects. The Stopped() test ends the list early when the run has
// to unwind.
void ZScriptParser::EvaluateList(ZScriptValue& out) {
    Assign(out);
    while (lex.token.IsOp(',') && !Stopped()) {
        Next();
        Assign(out);
    }
}

// The expression is given to the lexer without a token cache, so it is scanned afresh each time.
ZScriptValue ZScriptParser::Evaluate(const char* expression) {
    ZScriptValue out;
    Busy guard(this);
    int32_t base = locals.Count();
    lex.SetText(expression, 0);
    Next();
    EvaluateList(out);
    PopLocals(base); // $-names it made outside any call
    return out;
}

// Looks ahead for an assignment operator after a name and otherwise falls through to Conditional.
// The right side is again an Assign, so "$a = $b = 3" stores 3 in $b first and then in $a.
void ZScriptParser::Assign(ZScriptValue& out) {
    NestGuard guard(nesting, nestingOverflow, kMaxNesting);
    // Past the bound no token is consumed; the raised nestingOverflow makes ExecuteStatement drop
    // the rest of the statement.
    if (!guard.ok) {
        out.SetInt(0);
        return;
    }
    const ZScriptToken& t = lex.token;
    if (t.cls == ZTokIdentifier) {
        int32_t after = 0;
        char op = lex.AssignAhead(after);
        if (op) {
            // The name and the token's other facts are copied now, because the token's text is
            // valid only until the next token is read.
            char name[ZScriptToken::MaxText + 1];
            memcpy(name, t.text, static_cast<size_t>(t.length) + 1);
            uint32_t hash = t.hash;
            bool isVariable = t.type == ZTypeVariable;
            // AssignAhead has only looked at the raw text, so the lexer is moved behind the
            // operator by hand and the first token of the right side is read.
            lex.position = after;
            Next();
            ZScriptValue value;
            Assign(value);

            // The target is looked up only after the right side has run, because that may itself
            // have created the variable or called functions.
            bool skip = false;
            ZScriptValue* target =
                AssignTarget(staticDeclaration ? FindGlobal(name) : LookupVariable(name, hash),
                             name, nullptr, isVariable, skip);
            if (!skip) {
                switch (op) {
                    case '=':
                        target->CopyFrom(value);
                        break;
                    case '+':
                        target->AddAssign(value);
                        ChargeText(lex, *target);
                        break;
                    case '-':
                        target->SubtractAssign(value);
                        break;
                    case '*':
                        target->MultiplyAssign(value);
                        break;
                    case '/':
                        target->DivideAssign(value);
                        break;
                    case '%':
                        target->RemainderAssign(value);
                        break;
                }
            }
            // Taken from the target and not from the right side, so a skipped assignment yields
            // the old value: if the global $n holds 2, "static $n = 5" evaluates to 2.
            out.CopyFrom(*target);
            return;
        }
    }
    Conditional(out);
}

void ZScriptParser::Conditional(ZScriptValue& out) {
    Logical(out);
    if (!lex.token.IsOp('?'))
        return;
    Next();
    // Because both branches run here, "1 ? $a = 1 : $b = 2" sets both variables and gives 1.
    if (out.IsTrue()) {
        // Both branches run; the second is discarded.
        Assign(out);
        if (lex.token.IsOp(':')) {
            Next();
            ZScriptValue discarded;
            Assign(discarded);
        }
    } else {
        // The first branch is passed over token by token without being evaluated, up to the next
        // ':', so "0 ? $a = 1 : 2" leaves $a alone and gives 2. The end test stops the walk when
        // no ':' follows.
        while (!lex.token.IsOp(':') && !lex.token.IsEnd())
            Next();
        if (lex.token.IsOp(':'))
            Next();
        Assign(out);
    }
}

// "&&" and "||" have no precedence over each other. As the right side takes everything that
// follows, they group to the right: "0 && 0 || 1" is 0 && (0 || 1) and gives 0, where C would give
// 1.
void ZScriptParser::Logical(ZScriptValue& out) {
    Compare(out);
    for (;;) {
        const ZScriptToken& t = lex.token;
        bool isAnd = IsOp2(t, '&', '&');
        if (!isAnd && !IsOp2(t, '|', '|'))
            return;
        if (Stopped())
            return;
        Next();
        // Both sides are always evaluated; the right one is a whole assignment expression.
        ZScriptValue rhs;
        Assign(rhs);
        bool l = out.IsTrue();
        bool r = rhs.IsTrue();
        // Whatever kinds the operands had, the result is the integer 0 or 1.
        out.SetInt(isAnd ? (l && r) : (l || r));
    }
}

// Handles at most one comparison; a second comparison operator after the right side stays the
// current token for the caller.
void ZScriptParser::Compare(ZScriptValue& out) {
    Additive(out);
    const ZScriptToken& t = lex.token;
    // Relies on the values of ZCompareByte being consecutive, from ZCmpEqual to ZCmpGreater. A new
    // comparison must stay inside that range.
    if (t.cls != ZTokOperator || t.length != 1 || t.text[0] < ZCmpEqual || t.text[0] > ZCmpGreater)
        return;
    // Copied before Next(), since t refers to the lexer's current token, which Next() replaces.
    char op = t.text[0];
    Next();
    ZScriptValue rhs;
    Additive(rhs);
    // Two integers are compared directly; out is already an Int here, so writing intValue alone is
    // enough.
    if (out.kind == ZScriptValue::Int && rhs.kind == ZScriptValue::Int) {
        out.intValue = Holds<IntRules>(op, out.intValue, rhs.intValue) ? 1 : 0;
        return;
    }
    out.SetInt(Holds<ZScriptValue>(op, out, rhs) ? 1 : 0);
}

// Folds from left to right: "10 - 3 - 2" becomes 7 and then 5. Each operand is a whole product, so
// '*', '/' and '%' bind tighter.
void ZScriptParser::Additive(ZScriptValue& out) {
    Multiplicative(out);
    for (;;) {
        const ZScriptToken& t = lex.token;
        bool plus = t.IsOp('+');
        if (!plus && !t.IsOp('-'))
            return;
        Next();
        ZScriptValue rhs;
        Multiplicative(rhs);
        if (out.kind == ZScriptValue::Int && rhs.kind == ZScriptValue::Int) {
            // The common case without the scratch slots; wraps like the value operations do.
            uint32_t a = static_cast<uint32_t>(out.intValue);
            uint32_t b = static_cast<uint32_t>(rhs.intValue);
            // Computed unsigned because signed overflow is undefined in C++: 2147483647 + 1 gives
            // -2147483648.
            out.intValue = static_cast<int32_t>(plus ? a + b : a - b);
            continue;
        }
        // In place: the result is taken, not copied once more.
        if (plus)
            out.AddAssign(rhs);
        else
            out.SubtractAssign(rhs);
        // Charged on every round, so a long chain of joins pays for the growing text each time;
        // numeric results cost nothing.
        ChargeText(lex, out);
    }
}

void ZScriptParser::Multiplicative(ZScriptValue& out) {
    Unary(out);
    for (;;) {
        const ZScriptToken& t = lex.token;
        if (t.cls != ZTokOperator || t.length != 1)
            return;
        char op = t.text[0];
        if (op != '*' && op != '/' && op != '%')
            return;
        Next();
        ZScriptValue rhs;
        Unary(rhs);
        // The product keeps its low 32 bits, so 65536 * 65536 gives 0. Division and remainder go
        // through the ZScriptValue helpers, as the plain C++ operators are undefined for a zero
        // divisor.
        if (out.kind == ZScriptValue::Int && rhs.kind == ZScriptValue::Int) {
            // Integers without the scratch slots, with the value operations' rules.
            if (op == '*')
                out.intValue = static_cast<int32_t>(static_cast<uint32_t>(out.intValue) *
                                                    static_cast<uint32_t>(rhs.intValue));
            else if (op == '/')
                out.intValue = ZScriptValue::IntDivide(out.intValue, rhs.intValue);
            else
                out.intValue = ZScriptValue::IntRemainder(out.intValue, rhs.intValue);
            continue;
        }
        // The operations answer with a pointer to their result, so it is copied into out before
        // the next round runs another one.
        if (op == '*')
            out.CopyFrom(*ZScriptValue::Multiply(out, rhs));
        else if (op == '/')
            out.CopyFrom(*ZScriptValue::Divide(out, rhs));
        else
            out.CopyFrom(*ZScriptValue::Remainder(out, rhs));
    }
}

// Each prefix sign recurses and counts as a nesting level, so a long run of them is bounded too. A
// prefix "--" is simply two negations: "--$a" gives the value of $a and does not change it.
void ZScriptParser::Unary(ZScriptValue& out) {
    NestGuard guard(nesting, nestingOverflow, kMaxNesting);
    if (!guard.ok) {
        out.SetInt(0);
        return;
    }
    const ZScriptToken& t = lex.token;
    if (t.IsOp('!')) {
        Next();
        Unary(out);
        out.SetInt(out.IsTrue() ? 0 : 1);
    } else if (t.IsOp('-')) {
        Next();
        Unary(out);
        out.CopyFrom(*ZScriptValue::Negate(out));
    } else if (t.IsOp('+')) {
        Next();
        Unary(out);
    } else {
        Postfix(out);
    }
}

// Primary says whether the operand has storage. "$i++" with $i at 5 stores 6 and gives 6, not the
// old value as in C.
void ZScriptParser::Postfix(ZScriptValue& out) {
    ZScriptValue* variable = Primary(out);
    const ZScriptToken& t = lex.token;
    bool plus = t.IsOp('+');
    if (!plus && !t.IsOp('-'))
        return;
    // The first sign is already the current token, so the second is looked for in the raw text
    // behind it. Blanks and comments may stand between them.
    int32_t p = lex.SkipBlank(lex.position);
    if (lex.text[p] != t.text[0])
        return;
    // "++" or "--": the variable changes in place and the expression is its new value.
    lex.position = p + 1;
    Next();
    // Without a variable only the computed value changes: "5++" gives 6 and stores nothing.
    ZScriptValue* target = variable ? variable : &out;
    if (plus)
        target->Increment();
    else
        target->Decrement();
    if (variable)
        out.CopyFrom(*variable);
}

// Puts the operand's value in out and returns the variable behind it, so that Postfix can change
// it, or null when there is none. A token that cannot start an operand gives 0 and is not
// consumed, so callers that loop must see to their own progress.
ZScriptValue* ZScriptParser::Primary(ZScriptValue& out) {
    const ZScriptToken& t = lex.token;
    switch (t.cls) {
        case ZTokOperator:
            if (t.IsOp('(')) {
                Next();
                Assign(out);
                if (lex.token.IsOp(')'))
                    Next();
                // A parenthesised variable counts as a plain value, so a following "++" does not
                // reach the variable.
                return nullptr;
            }
            if (t.IsOp('\'')) {
                // A character literal is read from the raw text: quote, one byte, quote.
                unsigned char c = lex.Peek();
                out.SetInt(c);
                // At the end of the text the position stays put, so the terminator is not passed.
                // Otherwise 'A' gives 65, and a missing closing quote is tolerated.
                if (c) {
                    ++lex.position;
                    if (lex.Peek() == '\'')
                        ++lex.position;
                }
                Next();
                return nullptr;
            }
            out.SetInt(0);
            return nullptr;
        case ZTokString:
            out.SetString(t.text);
            Next();
            return nullptr;
        case ZTokInteger:
            out.SetInt(t.intValue);
            Next();
            return nullptr;
        case ZTokFloat:
            out.SetFloat(t.floatValue);
            Next();
            return nullptr;
        case ZTokVector:
            out.SetVector(t.text);
            Next();
            return nullptr;
        case ZTokIdentifier: {
            // Merely reading an unknown name of this type creates the variable, with
            // CreateVariable choosing between global and local.
            if (t.type == ZTypeVariable) {
                ZScriptValue* v = LookupVariable(t.text, t.hash);
                if (!v)
                    v = CreateVariable(t.text);
                out.CopyFrom(*v);
                Next();
                return v;
            }
            // Plain names are tried as builtin, then script function, then variable; a builtin
            // therefore hides a script function of the same name. CallByName consumes the name and
            // its arguments itself.
            int32_t builtin = ZScriptBuiltins::Find(t.text, t.hash);
            if (builtin >= 0) {
                CallByName(builtin, -1, out);
                return nullptr;
            }
            int32_t function = FindFunction(t.text, t.hash);
            if (function >= 0) {
                CallByName(-1, function, out);
                return nullptr;
            }
            // Parameters such as Param1 carry no '$' and are found here. An unknown plain name
            // reads the first global, matching what AssignTarget does for writes.
            ZScriptValue* v = LookupVariable(t.text, t.hash);
            if (!v)
                v = globals.First();
            if (v)
                out.CopyFrom(*v);
            else
                out.SetInt(0);
            Next();
            return v;
        }
        default:
            out.SetInt(0);
            return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Calls

void ZScriptParser::CallByName(int32_t builtin, int32_t function, ZScriptValue& out) {
    // The function is taken from the table now: an argument may change the current script.
    Text* text = current;
    // Exactly one of builtin and function is an index; the other is -1.
    int32_t position = function >= 0 ? current->functions[function].position : 0;
    Next();
    // Arguments are evaluated into a stack of values kept for reuse; the slots of calls nested
    // inside an argument lie above these.
    int32_t argBase = argTop;
    while (static_cast<int32_t>(argPool.size()) < argBase + kMaxArguments)
        argPool.emplace_back();
    // Raised before any argument is evaluated, which keeps nested calls off these slots. In "f(1,
    // g(2))" with ten slots per call, f started at 0 holds slots 0 to 9 and g works from 10.
    argTop = argBase + kMaxArguments;
    int32_t count = 0;
    int32_t resume;
    // The parentheses are optional: a bare name is a call without arguments.
    if (lex.token.IsOp('(')) {
        Next();
        if (!lex.token.IsOp(')')) {
            for (;;) {
                if (count < kMaxArguments) {
                    Assign(argPool[static_cast<size_t>(argBase + count++)]);
                } else {
                    ZScriptValue extra; // arguments past the tenth are evaluated and dropped
                    Assign(extra);
                }
                if (lex.token.IsOp(',') && !Stopped()) {
                    Next();
                    continue;
                }
                break;
            }
        }
        // Where the caller goes on: behind the ")", or at the first token that does not belong to
        // the call when ")" is missing.
        resume = lex.token.IsOp(')') ? lex.position : lex.tokenStart;
    } else {
        resume = lex.tokenStart;
    }
    // Kept with the position, because what runs below may leave the lexer in another text.
    const char* resumeText = lex.text;
    if (builtin >= 0) {
        // When the arguments do not fit among the locals the builtin is not run and the call gives
        // 0.
        if (locals.Fits(count)) {
            int32_t base = locals.Count();
            PushArguments(argBase, count);
            // Cleared first, so a builtin that sets no result gives 0 and not the value of an
            // earlier call.
            result.SetInt(0);
            RunBuiltin(builtin);
            out.CopyFrom(result);
            PopLocals(base);
        } else {
            out.SetInt(0);
        }
    } else {
        Invoke(text, position, argBase, count, out);
    }
    // Turns the used slots back into integers, so nothing of another kind stays in the pool
    // between calls, even when the call was refused and the arguments were not taken.
    for (int32_t i = 0; i < count; ++i) {
        ZScriptValue& a = argPool[static_cast<size_t>(argBase + i)];
        if (a.kind != ZScriptValue::Int)
            a.SetInt(0);
    }
    argTop = argBase;
    Jump(resumeText, resume);
}

// Runs one script function. Arguments come from argPool at argBase, or from ints when that is
// given. call, if not null, is the code node that made the call and remembers the compiled body
// for next time.
void ZScriptParser::Invoke(Text* text, int32_t position, int32_t argBase, int32_t count,
                           ZScriptValue& out, ZCodeNode* call, const int32_t* ints) {
    // A call past the frame or local bounds is not entered at all: running it anyway would let
    // deep recursion exhaust the native stack.
    if (frameDepth >= kMaxFrames || !locals.Fits(count)) {
        out.SetInt(0);
        return;
    }
    // Noted before the arguments are pushed, so popping back to this count removes both the
    // arguments and the locals the body creates.
    frames[frameDepth++] = locals.Count();
    if (ints) {
        for (int32_t i = count - 1; i >= 0; --i)
            locals.PushInt(ints[i], kParams.name[i + 1], kParams.hash[i + 1]);
    } else {
        PushArguments(argBase, count);
    }
    // A function called inside a static declaration, as in "static $x = f()", must create its own
    // $-names as locals, so the flag is off during the body and restored afterwards.
    bool savedStatic = staticDeclaration;
    staticDeclaration = false;
    flow = FlowNone;
    int32_t body = ZScriptCode::kRefused;
    if (Compiling()) {
        // The remembered body counts only for the same position in the same function table; an
        // equal position in another text is other code.
        if (call && call->bodyPosition == position && call->functionTable == text)
            body = call->body;
        else
            body = CompiledBody(text, position);
        if (call) {
            call->bodyPosition = position;
            call->body = body;
        }
    }
    // Compiled code is entered only if its full depth still fits above the current nesting. A
    // deeper body runs from the text instead, where the guards cut off just the parts past the
    // bound.
    if (body >= 0 &&
        nesting + text->code.nodes[static_cast<size_t>(body)].maxDepth <= kMaxNesting) {
        if (!lex.exhausted)
            RunCode(text->code, body);
    } else {
        // Starts at the function's stored position, passes the parameter list up to its ")" and
        // expects "{". Without a brace there is no body to run.
        lex.SetText(text->bytes, position, TokensOf(text));
        lex.SkipPastParen();
        Next();
        if (lex.token.IsBrace('{'))
            ExecuteBlock();
    }
    // A return, or a stray break, ends with the function and must not unwind the caller's
    // statements.
    flow = FlowNone;
    staticDeclaration = savedStatic;
    PopLocals(frames[--frameDepth]);
    // The state in which the body ended must not carry over into the caller.
    runState = kRunNormal;
    ZCopyScriptValue(out, result);
}

void ZScriptParser::CallFunction(const char* name) {
    int32_t f = FindFunction(name);
    if (f < 0)
        return;
    // An unknown name has already returned above with nothing changed. The call gets no arguments
    // and its value is dropped.
    Busy guard(this);
    ZScriptLexer::State saved;
    // Save also copies the token's text, since the nested run overwrites the lexer's buffer. The
    // step budget is not part of the saved state, so steps spent inside stay spent.
    lex.Save(saved);
    ZScriptValue out;
    Invoke(current, current->functions[f].position, 0, 0, out);
    lex.Restore(saved);
    runState = kRunNormal;
}

// ---------------------------------------------------------------------------------------------
// Statements

void ZScriptParser::Condition(ZScriptValue& out) {
    // Parentheses are optional, and inside them a comma list is allowed whose last value decides.
    if (lex.token.IsOp('(')) {
        Next();
        EvaluateList(out);
        if (lex.token.IsOp(')'))
            Next();
    } else {
        EvaluateList(out);
    }
}

void ZScriptParser::SkipBlock() {
    // Current token is "{"; leaves the token after the matching "}" current. Where the block
    // ends is remembered with the brace, so a block passed over again (a switch left by "break",
    // an if not taken in a loop) costs one step.
    ZTokenCache* tokens = lex.cache;
    // Taken before the walk, because lex.entry follows the current token and changes with it.
    int32_t brace = lex.entry;
    if (tokens && brace >= 0) {
        int32_t end = tokens->entries[static_cast<size_t>(brace)].blockEnd;
        if (end >= 0) {
            lex.position = end;
            Next();
            return;
        }
    }
    const ZTokenCache* before = lex.cache;
    int32_t end = lex.PassBlock();
    // Stored only when the matching brace was really found, not when the text or the budget ended
    // first. The entry is indexed anew because the walk can add entries, and a growing vector
    // moves them.
    if (end >= 0 && tokens && brace >= 0 && before == tokens && lex.cache == tokens)
        tokens->entries[static_cast<size_t>(brace)].blockEnd = end;
}

void ZScriptParser::SkipStatement() {
    // Blocks are handed back to SkipBlock, so they profit from the remembered ends.
    lex.PassStatement([this] { SkipBlock(); });
}

void ZScriptParser::SkipParens() {
    lex.PassParens();
}

// When a statement breaks, continues, returns or stops the run, this returns at once with the
// lexer still inside the block. Whoever handles the flow has to find the end of the block itself,
// as the loops do by jumping to the body and skipping it.
void ZScriptParser::ExecuteBlock() {
    Next();
    while (!lex.token.IsBrace('}') && !lex.token.IsEnd()) {
        ExecuteStatement();
        if (flow != FlowNone || Stopped())
            return;
    }
    if (lex.token.IsBrace('}'))
        Next();
}

void ZScriptParser::ExecuteStatement() {
    // A statement read through a cache with a code object may have a compiled form, which then
    // runs as a whole. If it is refused or too deep for the remaining nesting, the statement is
    // interpreted below.
    if (Compiling() && lex.cache && lex.cache->code && lex.entry >= 0) {
        ZScriptCode& code = *lex.cache->code;
        int32_t s = CompiledStatement(*lex.cache, lex.entry, lex.tokenStart);
        if (s >= 0 && nesting + code.nodes[static_cast<size_t>(s)].maxDepth <= kMaxNesting) {
            const char* text = lex.text;
            ZTokenCache* tokens = lex.cache;
            RunCode(code, s);
            // On from the end of the statement, in its own text (a script change may have
            // moved the lexer elsewhere).
            int32_t end = code.nodes[static_cast<size_t>(s)].end;
            lex.text = text;
            lex.cache = tokens;
            lex.position = end;
            lex.tokenStart = end;
            Next();
            return;
        }
    }
    // A statement past the bound is still consumed, so the surrounding loops keep moving forward.
    NestGuard guard(nesting, nestingOverflow, kMaxNesting);
    if (!guard.ok) {
        SkipStatement();
        return;
    }
    const ZScriptToken& t = lex.token;
    if (t.IsBrace('{')) {
        ExecuteBlock();
        return;
    }
    if (t.cls == ZTokKeyword) {
        switch (t.type) {
            case ZTypeIf:
                ExecuteIf();
                return;
            case ZTypeWhile:
                ExecuteWhile();
                return;
            case ZTypeDo:
                ExecuteDo();
                return;
            case ZTypeFor:
                ExecuteFor();
                return;
            case ZTypeSwitch:
                ExecuteSwitch();
                return;
            case ZTypeBreak:
                Next();
                // Every statement around this one returns as soon as flow is set, until the loop
                // or switch it belongs to clears it again.
                flow = FlowBreak;
                return;
            case ZTypeContinue:
                Next();
                flow = FlowContinue;
                return;
            case ZTypeReturn: {
                Next();
                // Evaluated into a value of its own, since calls inside the expression write to
                // result as well. A bare "return;" gives 0, because Primary answers 0 for the ';'.
                ZScriptValue value;
                EvaluateList(value);
                result.CopyFrom(value);
                flow = FlowReturn;
                return;
            }
            case ZTypeStatic: {
                Next();
                // Set only while the declarations are evaluated; Assign and CreateVariable read it
                // to aim at globals.
                staticDeclaration = true;
                ZScriptValue value;
                EvaluateList(value);
                staticDeclaration = false;
                if (lex.token.IsOp(';'))
                    Next();
                return;
            }
            default: // a stray "else", "case" or "default"
                Next();
                return;
        }
    }
    // A lone ';', the empty statement, ends up here as well. One token is always consumed, so the
    // enclosing loop cannot stand still.
    if (t.cls != ZTokIdentifier) {
        // Only names start expression statements; anything else is passed over.
        Next();
        return;
    }
    // Start position and text together show afterwards whether evaluation moved at all; an equal
    // offset in another text is not the same place.
    int32_t start = lex.tokenStart;
    const char* startText = lex.text;
    bool overflowBefore = nestingOverflow;
    // Cleared so that this statement sees only its own overflow; the earlier state is merged back
    // at the end, so an enclosing statement learns of both.
    nestingOverflow = false;
    ZScriptValue value;
    EvaluateList(value);
    if (nestingOverflow) {
        // Text nested past the bound is dropped up to the end of its statement.
        SkipStatement();
    } else if (lex.token.IsOp(';')) {
        Next();
    } else if (lex.tokenStart == start && lex.text == startText) {
        // Nothing was consumed, so one token is passed to keep the caller's loop from meeting the
        // same one forever.
        Next();
    }
    nestingOverflow = nestingOverflow || overflowBefore;
}

// An "else if" goes round the loop instead of recursing, so a long chain uses no extra nesting.
void ZScriptParser::ExecuteIf() {
    ZScriptValue c;
    for (;;) {
        Next(); // past "if"
        Condition(c);
        if (Stopped())
            return;
        if (c.IsTrue()) {
            ExecuteStatement();
            // The rest of the chain need not be passed here, since the statement that handles the
            // flow repositions the lexer.
            if (flow != FlowNone || Stopped())
                return;
            // Pass over the rest of the chain.
            while (IsKeyword(lex.token, ZTypeElse)) {
                Next();
                if (IsKeyword(lex.token, ZTypeIf)) {
                    // Conditions of branches not taken are passed over unevaluated, so they have
                    // no effects.
                    Next();
                    SkipParens();
                }
                SkipStatement();
            }
            return;
        }
        SkipStatement();
        if (!IsKeyword(lex.token, ZTypeElse))
            return;
        Next();
        if (!IsKeyword(lex.token, ZTypeIf)) {
            ExecuteStatement();
            return;
        }
    }
}

void ZScriptParser::ExecuteWhile() {
    const char* text = lex.text;
    // The position of the keyword itself: every pass jumps back here and reads the condition again
    // from the text.
    int32_t start = lex.tokenStart;
    ZScriptValue c;
    for (;;) {
        Next(); // past "while"
        Condition(c);
        if (Stopped())
            return;
        if (!c.IsTrue()) {
            SkipStatement();
            return;
        }
        // A loop whose text ends before its body has nothing to repeat.
        if (lex.token.IsEnd())
            return;
        int32_t body = lex.tokenStart;
        ExecuteStatement();
        const LoopStep next = AfterLoopBody();
        // A break leaves the lexer somewhere inside the body, so it goes back to the body's start
        // and passes over it whole to reach the statement behind the loop.
        if (next == kLoopBroken) {
            Jump(text, body);
            SkipStatement();
        }
        if (next != kLoopGoesOn)
            return;
        Jump(text, start);
    }
}

void ZScriptParser::ExecuteDo() {
    const char* text = lex.text;
    Next(); // past "do"
    // With no text left there is no body to repeat.
    if (lex.token.IsEnd())
        return;
    int32_t body = lex.tokenStart;
    ZScriptValue c;
    for (;;) {
        ExecuteStatement();
        // After a break the body is skipped from its start and the trailing "while (...)" is
        // passed without evaluating its condition.
        if (flow == FlowBreak) {
            flow = FlowNone;
            Jump(text, body);
            SkipStatement();
            if (IsKeyword(lex.token, ZTypeWhile)) {
                Next();
                SkipParens();
            }
            if (lex.token.IsOp(';'))
                Next();
            return;
        }
        if (flow == FlowContinue) {
            // "continue" runs the block again without testing the condition.
            flow = FlowNone;
            // Since the condition is not consulted on this path, this test is what ends an endless
            // "continue" when the run has to stop.
            if (Stopped())
                return;
            Jump(text, body);
            continue;
        }
        if (flow != FlowNone || Stopped())
            return;
        // Reset on each pass, so a block with no "while" behind it runs once and the loop ends.
        c.SetInt(0);
        if (IsKeyword(lex.token, ZTypeWhile)) {
            Next();
            Condition(c);
        }
        if (lex.token.IsOp(';'))
            Next();
        if (!c.IsTrue() || Stopped())
            return;
        Jump(text, body);
    }
}

void ZScriptParser::ExecuteFor() {
    const char* text = lex.text;
    Next(); // past "for"
    if (lex.token.IsOp('('))
        Next();
    ZScriptValue c;
    // An empty first clause is left alone; otherwise it is evaluated once, before the loop.
    if (!lex.token.IsOp(';'))
        EvaluateList(c);
    if (lex.token.IsOp(';'))
        Next();
    if (Stopped())
        return;
    // Find the step and the body once, passing over the condition and the step unevaluated.
    int32_t condition = lex.tokenStart;
    lex.PassClause(true);
    if (lex.token.IsOp(';'))
        Next();
    int32_t step = lex.tokenStart;
    lex.PassClause(false);
    if (lex.token.IsOp(')'))
        Next();
    // Condition, step and body are now known by position, and each pass jumps between them in the
    // order condition, body, step. All three belong to the text noted at the start.
    int32_t body = lex.tokenStart;
    if (lex.token.IsEnd())
        return;
    for (;;) {
        Jump(text, condition);
        // An empty condition evaluates to 0, so "for (;;)" skips its body, unlike in C.
        EvaluateList(c);
        if (Stopped())
            return;
        Jump(text, body);
        if (!c.IsTrue()) {
            SkipStatement();
            return;
        }
        ExecuteStatement();
        const LoopStep next = AfterLoopBody();
        if (next == kLoopBroken) {
            Jump(text, body);
            SkipStatement();
        }
        if (next != kLoopGoesOn)
            return;
        Jump(text, step);
        // An empty step leaves ")" current and there is nothing to evaluate.
        if (!lex.token.IsOp(')')) {
            ZScriptValue discarded;
            EvaluateList(discarded);
        }
        if (Stopped())
            return;
    }
}

void ZScriptParser::ExecuteSwitch() {
    const char* text = lex.text;
    Next(); // past "switch"
    ZScriptValue e;
    Condition(e);
    if (Stopped() || !lex.token.IsBrace('{'))
        return;
    // The opening brace is remembered so that the whole block can be passed over when the switch
    // is left early.
    int32_t body = lex.tokenStart;
    Next();
    bool running = false;
    bool leave = false;
    while (!lex.token.IsBrace('}') && !lex.token.IsEnd()) {
        if (Stopped())
            return;
        if (IsKeyword(lex.token, ZTypeCase)) {
            Next();
            ZScriptValue v;
            // The label is an expression and is evaluated even when an earlier case has already
            // matched.
            Assign(v);
            if (lex.token.IsOp(':'))
                Next();
            // A case matches when the inequality test says the values are not different.
            if (!running) {
                bool different = (e.kind == ZScriptValue::Int && v.kind == ZScriptValue::Int)
                                     ? e.intValue != v.intValue
                                     : ZScriptValue::NotEqual(e, v);
                running = !different;
            }
            if (!running) {
                // Passes over the one statement that belongs to the label.
                SkipStatement();
                continue;
            }
            // Each label runs a single statement, normally a block. Without a break, running stays
            // true and the next case runs too, whatever its value.
            ExecuteStatement();
            if (flow == FlowBreak) {
                flow = FlowNone;
                leave = true;
                break;
            }
            // A continue or return belongs to an enclosing loop or function, so it is passed on
            // with flow still set.
            if (flow != FlowNone || Stopped())
                return;
        } else if (IsKeyword(lex.token, ZTypeDefault)) {
            Next();
            if (lex.token.IsOp(':'))
                Next();
            // Runs whenever it is reached, whether or not a case matched before, and then ends the
            // switch: labels behind "default" are not looked at.
            ExecuteStatement();
            if (flow == FlowBreak)
                flow = FlowNone;
            if (flow != FlowNone || Stopped())
                return;
            leave = true;
            break;
        } else {
            Next();
        }
    }
    // The lexer may be anywhere inside the block, so it returns to the brace; SkipBlock then finds
    // the end, in one step if it is already known.
    if (leave) {
        Jump(text, body);
        SkipBlock();
        return;
    }
    if (lex.token.IsBrace('}'))
        Next();
}

/*
 * Executes compiled script statements by walking a tree of nodes that refer to each other by
 * index. RunCode handles statements and hands their expressions to Eval, Discard or the
 * integer-only path behind FastInt, while CallCode leads back into the interpreter for functions
 * and built-ins. Control travels through the shared flow field: a break, continue or return sets
 * it, blocks stop as soon as it is set, and the enclosing loop, switch or call deals with it.
 * Nodes remember the variables and functions they resolved, guarded by version numbers, so
 * whatever changes those tables must also change the versions. Token costs are charged in lumps,
 * and an exhausted budget unwinds everything through Stopped.
 */
#include <cstring>

#include "foundation/ZText.h"
#include "script/ZScriptBuiltinTable.h"
#include "script/ZScriptCompare.h"
#include "script/ZScriptCompiler.h"
#include "script/ZScriptParser.h"

// Running the compiled form. Every case does what the text walk does at the same place, in the
// same order, with the same checks of the run state; only the reading of tokens is gone.

namespace {

// An integer into a value that holds no text needs nothing freed.
inline void SetInt(ZScriptValue& v, int32_t n) {
    if (v.text) {
        v.SetInt(n);
        return;
    }
    v.kind = ZScriptValue::Int;
    v.intValue = n;
}

// to takes from's kind and value without copying its text; from is left an integer.
void MoveValue(ZScriptValue& to, ZScriptValue& from) {
    // Without this test, moving a value onto itself would free its text just below and then leave
    // it an integer.
    if (&to == &from)
        return;
    if (from.kind != ZScriptValue::String) {
        ZCopyScriptValue(to, from);
        return;
    }
    to.SetInt(0); // frees to's text
    to.kind = ZScriptValue::String;
    to.text = from.text;
    // The text now belongs to one value only. If from kept the pointer, both values would free it,
    // for instance when from is a Temp that is about to end.
    from.text = nullptr;
    from.kind = ZScriptValue::Int;
}

} // namespace

// A value of the interpreter's pool of temporaries, taken for one evaluation and handed back
// (without any text it took on) when it ends; reusing them saves building and freeing values.
struct ZScriptParser::Temp {
    // Temps end in the reverse order of their creation, which is what lets a single counter,
    // tempTop, say which slots are free.
    ZScriptParser& parser;
    ZScriptValue& value;
    explicit Temp(ZScriptParser& p) : parser(p), value(p.TakeTemp()) {}
    ~Temp() {
        // Only a text is cleared, so a slot can come back with the number of its last use. Code
        // that may read a Temp without evaluating into it has to set it first, as the do loop does
        // with its condition.
        if (value.text)
            value.SetInt(0);
        --parser.tempTop;
    }
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
};

// Blocks are separate heap arrays that are added and never moved here, so a reference to one
// temporary stays good while nested evaluations take more. With blocks of 64, index 130 is slot 2
// of block 2, and a third block is made if only two exist.
ZScriptValue& ZScriptParser::TakeTemp() {
    size_t i = static_cast<size_t>(tempTop++);
    if (i >= tempBlocks.size() * kTempBlock)
        tempBlocks.push_back(std::make_unique<ZScriptValue[]>(kTempBlock));
    return tempBlocks[i / kTempBlock][i % kTempBlock];
}

// Finds the variable a node names, trying the locals of the current frame before the globals, so a
// local hides a global of the same name. The answer is kept in the node, and so is a null answer;
// callers must handle null, by creating the variable, by falling back to the first global or by
// giving up the fast path.
inline ZScriptValue* ZScriptParser::Resolve(ZCodeNode& n) {
    int32_t base = FrameBase();
    // The frame base is compared as well as the versions because the same node in a recursive call
    // has to see the locals of its own frame.
    if (n.localsVersion == locals.Version() && n.globalsVersion == globals.Version() &&
        n.foundBase == base)
        return n.found;
    ZScriptValue* v = locals.FindNewest(n.key, n.hash, base);
    if (!v) {
        // A global found once is reached by its index from then on, which spares the name search
        // when only the locals changed. This relies on a global keeping its place in the table.
        if (n.global >= 0) {
            v = &globals.At(n.global);
        } else {
            v = globals.Find(n.key, n.hash);
            if (v)
                n.global = static_cast<int32_t>(v - &globals.At(0));
        }
    }
    n.found = v;
    n.localsVersion = locals.Version();
    n.globalsVersion = globals.Version();
    n.foundBase = base;
    return v;
}

// Takes the parser as an untyped pointer so that it fits the callback the compiler is given; the
// two functions that create a compiler pass this along with it.
bool ZScriptParser::IsFunctionOfCurrent(void* parser, const char* name, uint32_t hash) {
    return static_cast<ZScriptParser*>(parser)->FindFunction(name, hash) >= 0;
}

// Gives the node compiled for the statement that starts at a token entry, compiling it on first
// use. kRefused is remembered like any other answer, so a statement the compiler turned down is
// not tried again.
int32_t ZScriptParser::CompiledStatement(ZTokenCache& tokens, int32_t entry, int32_t position) {
    ZScriptCode& code = *tokens.code;
    size_t e = static_cast<size_t>(entry);
    if (code.statementAt.size() <= e)
        code.statementAt.resize(tokens.entries.size() + 1, ZScriptCode::kUnknown);
    if (code.statementAt[e] == ZScriptCode::kUnknown) {
        code.statementAt[e] = ZScriptCode::kRefused; // also while it compiles
        ZScriptCompiler compiler(lex.text, &tokens, code, IsFunctionOfCurrent, this);
        int32_t s = compiler.Statement(position);
        // The compiler works on this same code object, so the size is checked again before the
        // result is stored.
        if (code.statementAt.size() <= e)
            code.statementAt.resize(e + 1, ZScriptCode::kUnknown);
        code.statementAt[e] = s;
    }
    return code.statementAt[e];
}

// Like CompiledStatement, but for function bodies, which are looked up by text position in a short
// list of pairs.
int32_t ZScriptParser::CompiledBody(Text* text, int32_t position) {
    ZScriptCode& code = text->code;
    for (const auto& b : code.bodies)
        if (b.first == position)
            return b.second;
    // Entered as refused before compiling, so that a request for the same body in the meantime
    // gets an answer instead of starting a second compilation.
    code.bodies.emplace_back(position, ZScriptCode::kRefused);
    // An index rather than a reference, since the list may grow and move its elements before the
    // result is written.
    size_t at = code.bodies.size() - 1;
    ZScriptCompiler compiler(text->bytes, &text->tokens, code, IsFunctionOfCurrent, this);
    int32_t s = compiler.Body(position);
    code.bodies[at].second = s;
    return s;
}

// Takes the cost of a whole run of tokens at once and moves the line count on. A negative budget
// means unlimited and is left alone. With 5 steps left, a cost of 5 leaves 0 and scripts go on
// until the next charge above 0, while a cost of 8 sets exhausted at once.
void ZScriptParser::Charge(int32_t cost, int32_t lines) {
    lex.line += lines;
    if (lex.budget >= 0) {
        if (lex.budget < cost) {
            lex.budget = 0;
            lex.exhausted = true;
        } else {
            lex.budget -= cost;
        }
    }
}

// Keeps the function index in the node for as long as the same text is current and no function
// table has changed. A negative index, meaning no such function, is kept in the same way.
int32_t ZScriptParser::ResolveFunction(ZCodeNode& n) {
    if (n.functionTable == current && n.functionVersion == functionVersion)
        return n.function;
    n.function = FindFunction(n.text, n.hash);
    n.bodyPosition = -1; // the table changed, so may the text behind the pointer
    n.functionTable = current;
    n.functionVersion = functionVersion;
    return n.function;
}

void ZScriptParser::CallCode(ZScriptCode& code, ZCodeNode& n, ZScriptValue& out) {
    // Taken before any argument runs, as is the position below: an argument may change the current
    // script, and the position only has a meaning in this text.
    Text* text = current;
    int32_t function = n.builtin >= 0 ? -1 : ResolveFunction(n);
    if (n.builtin < 0 && function < 0) {
        // The name stopped being a function while the statement ran (a script change in an
        // earlier part of it): it reads as the variable, its arguments are not run.
        ZScriptValue* v = Resolve(n);
        if (!v)
            v = globals.First();
        if (v)
            out.CopyFrom(*v);
        else
            out.SetInt(0);
        return;
    }
    int32_t position = function >= 0 ? current->functions[function].position : 0;
    if (n.builtin < 0 && n.count <= kMaxArguments && !Stopped()) {
        // Arguments that are all integers, worked out without side effects, go straight to
        // the new frame.
        int32_t ints[kMaxArguments];
        int32_t k = 0;
        // FastInt changes nothing in the script's state when it fails, so the loop can be
        // abandoned halfway and every argument evaluated again from the first. For f(1, 2, "a") it
        // stops at k = 2 and all three go through the pool below.
        while (k < n.count && FastInt(code, code.lists[static_cast<size_t>(n.list + k)], ints[k]))
            ++k;
        if (k == n.count) {
            int32_t outer = nesting;
            // The compiled form has no native recursion per token level, so the depth recorded in
            // the node is added by hand for the duration of the call and the old value put back
            // afterwards.
            nesting += n.depth;
            Invoke(text, position, -1, k, out, &n, ints);
            nesting = outer;
            return;
        }
    }
    // Each call being evaluated owns a window of kMaxArguments pool slots. In f(g(1)), f holds
    // slots 0 to 9 and g takes 10 to 19, which is why argTop is raised before the arguments are
    // evaluated.
    int32_t argBase = argTop;
    // The pool is a deque because growing it at the end leaves references to its elements valid;
    // an outer call is still writing into its slot while an inner one adds more.
    while (static_cast<int32_t>(argPool.size()) < argBase + kMaxArguments)
        argPool.emplace_back();
    argTop = argBase + kMaxArguments;
    int32_t count = 0;
    for (int32_t i = 0; i < n.count; ++i) {
        // The first argument is evaluated even when the run has stopped; later ones are not.
        if (i > 0 && Stopped())
            break;
        int32_t arg = code.lists[static_cast<size_t>(n.list + i)];
        if (count < kMaxArguments) {
            Eval(code, arg, argPool[static_cast<size_t>(argBase + count++)]);
        } else {
            // Arguments beyond the tenth are still evaluated for their side effects, but their
            // values are dropped and they are not counted.
            ZScriptValue extra;
            Eval(code, arg, extra);
        }
    }
    int32_t outer = nesting;
    nesting += n.depth;
    if (n.builtin >= 0) {
        // A built-in reads its arguments as locals, which are pushed for the call and popped after
        // it. If the local table has no room, the built-in does not run and the call gives 0.
        if (locals.Fits(count)) {
            int32_t base = locals.Count();
            PushArguments(argBase, count);
            // Cleared first so that a built-in that sets no result gives 0 rather than the value
            // some earlier call left.
            result.SetInt(0);
            RunBuiltin(n.builtin);
            ZCopyScriptValue(out, result);
            PopLocals(base);
        } else {
            out.SetInt(0);
        }
    } else {
        Invoke(text, position, argBase, count, out, &n);
    }
    nesting = outer;
    // Gives up texts and other non-integer values now, so that the pool doesn't hold on to them
    // until the slots are used again.
    for (int32_t i = 0; i < count; ++i) {
        ZScriptValue& a = argPool[static_cast<size_t>(argBase + i)];
        if (a.kind != ZScriptValue::Int)
            a.SetInt(0);
    }
    argTop = argBase;
}

bool ZScriptParser::TryInt(ZScriptCode& code, int32_t node, int32_t& v) {
    return IntOf(code.nodes[static_cast<size_t>(node)], v);
}

// An integer operand: constants and variables, the most common ones, without a call.
inline bool ZScriptParser::OperandInt(ZCodeNode& n, int32_t& v) {
    // v is written even when the constant is not an integer, so callers may use it only after a
    // true return.
    if (n.op == ZCodeNode::kConst) {
        v = n.intValue;
        return n.intConstant;
    }
    if (n.op == ZCodeNode::kVar) {
        const ZScriptValue* x = Resolve(n);
        // A variable that does not exist yet also counts as a failure, which sends the caller to
        // Eval, where it is created.
        if (!x || x->kind != ZScriptValue::Int)
            return false;
        v = x->intValue;
        return true;
    }
    return IntOf(n, v);
}

// Works out a node as an integer without creating variables, calling functions or touching any
// value. A false return means only that this short way does not apply, and the caller must then
// evaluate the node in full.
bool ZScriptParser::IntOf(ZCodeNode& n, int32_t& v) {
    switch (n.op) {
        case ZCodeNode::kConst:
        case ZCodeNode::kVar:
            return OperandInt(n, v);
        case ZCodeNode::kName: {
            if (ResolveFunction(n) >= 0)
                return false; // a call: evaluated the long way
            const ZScriptValue* x = Resolve(n);
            if (!x)
                x = globals.First();
            if (!x || x->kind != ZScriptValue::Int)
                return false;
            v = x->intValue;
            return true;
        }
        case ZCodeNode::kParen:
            return OperandInt(*n.A, v);
        case ZCodeNode::kNeg:
            if (!OperandInt(*n.A, v))
                return false;
            // Negated as unsigned so that overflow wraps instead of being undefined: -2147483648
            // stays as it is.
            v = static_cast<int32_t>(0u - static_cast<uint32_t>(v));
            return true;
        case ZCodeNode::kNot:
            if (!OperandInt(*n.A, v))
                return false;
            v = v ? 0 : 1;
            return true;
        case ZCodeNode::kAdd:
        case ZCodeNode::kMul:
        case ZCodeNode::kCompare: {
            int32_t l, r;
            if (!OperandInt(*n.A, l) || !OperandInt(*n.B, r))
                return false;
            // Unsigned for the same reason: 2147483647 + 1 wraps to -2147483648. Division,
            // remainder and comparisons use the signed l and r.
            uint32_t a = static_cast<uint32_t>(l), b = static_cast<uint32_t>(r);
            switch (n.sub) {
                case '+':
                    v = static_cast<int32_t>(a + b);
                    return true;
                case '-':
                    v = static_cast<int32_t>(a - b);
                    return true;
                case '*':
                    v = static_cast<int32_t>(a * b);
                    return true;
                case '/':
                    v = ZScriptValue::IntDivide(l, r);
                    return true;
                case '%':
                    v = ZScriptValue::IntRemainder(l, r);
                    return true;
                case ZCmpEqual:
                    v = l == r;
                    return true;
                case ZCmpNotEqual:
                    v = l != r;
                    return true;
                case ZCmpLessEqual:
                    v = l <= r;
                    return true;
                case ZCmpLess:
                    v = l < r;
                    return true;
                case ZCmpGreaterEqual:
                    v = l >= r;
                    return true;
                case ZCmpGreater:
                    v = l > r;
                    return true;
            }
            return false;
        }
        default:
            return false;
    }
}

// The gate in front of IntOf. Once notInt is set, the node goes straight to full evaluation from
// then on, which costs speed but does not change the result.
inline bool ZScriptParser::FastInt(ZScriptCode& code, int32_t node, int32_t& v) {
    ZCodeNode& n = code.nodes[static_cast<size_t>(node)];
    if (!n.intSafe || n.notInt)
        return false;
    if (IntOf(n, v))
        return true;
    if (n.op != ZCodeNode::kVar && n.op != ZCodeNode::kConst && n.op != ZCodeNode::kName)
        n.notInt = true; // a variable may hold an integer next time; a sum of strings rarely
    return false;
}

// Tests a condition: an integer is true when it is not 0, and anything else is evaluated into a
// temporary and asked through IsTrue.
inline bool ZScriptParser::Truth(ZScriptCode& code, int32_t node) {
    int32_t v;
    if (FastInt(code, node, v))
        return v != 0;
    Temp c_(*this);
    ZScriptValue& c = c_.value;
    Eval(code, node, c);
    return c.IsTrue();
}

void ZScriptParser::AssignCode(ZScriptCode& code, ZCodeNode& n, ZScriptValue* out) {
    // The value first, then the target, as the text walk does; an integer needs no value.
    Temp slot(*this);
    ZScriptValue* value = &slot.value;
    int32_t iv = 0;
    bool isInt = FastInt(code, n.a, iv);
    if (!isInt)
        Eval(code, n.a, *value);
    bool skip = false;
    // A static declaration looks among the globals only, so a local of the same name is not taken
    // for its target.
    ZScriptValue* target = staticDeclaration ? globals.Find(n.key, n.hash) : Resolve(n);
    // AssignTarget picks or creates the target and may set skip, which leaves an existing global's
    // value standing while loading or in a static declaration.
    if (!target || staticDeclaration || loading) // else: an existing variable, stored into
        target = AssignTarget(target, n.key, n.key, n.isVariable, skip);
    if (!skip) {
        // With integers on both sides the target is changed in place, wrapping on overflow. Any
        // other pairing goes through the value operators, for which the integer is first put into
        // the temporary.
        if (isInt && target->kind == ZScriptValue::Int) {
            uint32_t a = static_cast<uint32_t>(target->intValue), b = static_cast<uint32_t>(iv);
            switch (n.sub) {
                case '=':
                    target->intValue = iv;
                    break;
                case '+':
                    target->intValue = static_cast<int32_t>(a + b);
                    break;
                case '-':
                    target->intValue = static_cast<int32_t>(a - b);
                    break;
                case '*':
                    target->intValue = static_cast<int32_t>(a * b);
                    break;
                case '/':
                    target->intValue = ZScriptValue::IntDivide(target->intValue, iv);
                    break;
                case '%':
                    target->intValue = ZScriptValue::IntRemainder(target->intValue, iv);
                    break;
            }
        } else {
            if (isInt)
                value->SetInt(iv);
            switch (n.sub) {
                case '=':
                    // The temporary is about to be dropped, so its text is handed over instead of
                    // copied.
                    MoveValue(*target, *value);
                    break;
                case '+':
                    target->AddAssign(*value);
                    BoundConcatenation(*target);
                    break;
                case '-':
                    target->SubtractAssign(*value);
                    break;
                case '*':
                    target->MultiplyAssign(*value);
                    break;
                case '/':
                    target->DivideAssign(*value);
                    break;
                case '%':
                    target->RemainderAssign(*value);
                    break;
            }
        }
    }
    // Happens even when the store was skipped, so the expression then gives the value the variable
    // already had.
    if (out)
        out->CopyFrom(*target);
}

void ZScriptParser::Discard(ZScriptCode& code, int32_t node) {
    ZCodeNode& n = code.nodes[static_cast<size_t>(node)];
    if (n.op == ZCodeNode::kAssign && n.discard) {
        AssignCode(code, n, nullptr);
        return;
    }
    if (n.op == ZCodeNode::kPostfix && n.A->op == ZCodeNode::kVar) {
        // Only the variable changes; the value of the expression is not wanted.
        ZScriptValue* v = Resolve(*n.A);
        // A missing or non-integer variable falls through to Eval, which can create it or step
        // other kinds.
        if (v && v->kind == ZScriptValue::Int) {
            // ~0u is -1 in wrapping arithmetic: 5 + 4294967295 gives 4.
            uint32_t step = n.sub == '+' ? 1u : ~0u;
            v->intValue = static_cast<int32_t>(static_cast<uint32_t>(v->intValue) + step);
            return;
        }
    }
    Temp dropped_(*this);
    ZScriptValue& dropped = dropped_.value;
    Eval(code, node, dropped);
}

// Gives a pointer to a constant or variable itself where it can, which saves copying long texts,
// and otherwise evaluates into tmp. The pointer is only good while nothing changes that variable,
// so callers check that the other operand is pure before they hold one.
const ZScriptValue* ZScriptParser::Ref(ZScriptCode& code, int32_t node, ZScriptValue& tmp) {
    ZCodeNode& n = code.nodes[static_cast<size_t>(node)];
    if (n.op == ZCodeNode::kConst)
        return n.constant;
    if (n.op == ZCodeNode::kVar)
        if (ZScriptValue* v = Resolve(n))
            return v;
    Eval(code, node, tmp);
    return &tmp;
}

// Puts the value of an expression into out. The return value is the variable the expression names,
// or null when it is not a plain variable; the postfix operators use it to know what to change.
ZScriptValue* ZScriptParser::Eval(ZScriptCode& code, int32_t node, ZScriptValue& out) {
    ZCodeNode& n = code.nodes[static_cast<size_t>(node)];
    // The range test depends on the order of the node kinds: those from kCompare to kParen are the
    // ones tried as integers first.
    if (n.intSafe && n.op >= ZCodeNode::kCompare && n.op <= ZCodeNode::kParen) {
        int32_t v;
        if (FastInt(code, node, v)) {
            SetInt(out, v);
            return nullptr;
        }
    }
    switch (n.op) {
        case ZCodeNode::kConst:
            if (n.constant->kind == ZScriptValue::Int)
                out.SetInt(n.constant->intValue);
            else
                out.CopyFrom(*n.constant);
            return nullptr;
        case ZCodeNode::kVar: {
            ZScriptValue* v = Resolve(n);
            if (!v)
                v = CreateVariable(n.key, n.key);
            ZCopyScriptValue(out, *v);
            return v;
        }
        case ZCodeNode::kName: {
            if (ResolveFunction(n) >= 0) {
                CallCode(code, n, out);
                return nullptr;
            }
            // A name that is neither a function nor a variable reads the first global, or 0 when
            // there are no globals. Unlike kVar, it creates nothing.
            ZScriptValue* v = Resolve(n);
            if (!v)
                v = globals.First();
            if (v)
                out.CopyFrom(*v);
            else
                out.SetInt(0);
            return v;
        }
        case ZCodeNode::kCall:
            CallCode(code, n, out);
            return nullptr;
        case ZCodeNode::kAssign:
            // An assignment marked discard leaves out untouched, so its value must not be read.
            AssignCode(code, n, n.discard ? nullptr : &out);
            return nullptr;
        // When the condition holds, n.b gives the value and n.c, if present, still runs for its
        // effects alone. Otherwise only n.d runs.
        case ZCodeNode::kCond:
            Eval(code, n.a, out);
            if (out.IsTrue()) {
                Eval(code, n.b, out);
                if (n.c >= 0)
                    Discard(code, n.c);
            } else {
                Eval(code, n.d, out);
            }
            return nullptr;
        // Both sides are evaluated whatever the left one gives, so in 0 && f() the function f is
        // still called. Only a stopped run skips the right side, and out then keeps the left
        // value.
        case ZCodeNode::kLogic: {
            Eval(code, n.a, out);
            if (Stopped())
                return nullptr;
            Temp rhs_(*this);
            ZScriptValue& rhs = rhs_.value;
            Eval(code, n.b, rhs);
            bool l = out.IsTrue();
            bool r = rhs.IsTrue();
            out.SetInt(n.sub == '&' ? (l && r) : (l || r));
            return nullptr;
        }
        case ZCodeNode::kCompare: {
            // The left side is read in place when nothing on the right can change it.
            Temp tmp_(*this);
            ZScriptValue& tmp = tmp_.value;
            const ZScriptValue* l;
            if (n.B->pure) {
                // The left side may use out as its storage and the right side uses tmp, so neither
                // overwrites the other. out gets the result only after both have been read.
                l = Ref(code, n.a, out);
            } else {
                Eval(code, n.a, out);
                l = &out;
            }
            const ZScriptValue* r = Ref(code, n.b, tmp);
            out.SetInt(ZHolds(n.sub, *l, *r) ? 1 : 0);
            return nullptr;
        }
        case ZCodeNode::kAdd:
        case ZCodeNode::kMul: {
            Temp tmp_(*this);
            ZScriptValue& tmp = tmp_.value;
            const ZScriptValue* l;
            if (n.B->pure) {
                l = Ref(code, n.a, out);
            } else {
                Eval(code, n.a, out);
                l = &out;
            }
            const ZScriptValue* r = Ref(code, n.b, tmp);
            if (l->kind == ZScriptValue::Int && r->kind == ZScriptValue::Int) {
                uint32_t a = static_cast<uint32_t>(l->intValue);
                uint32_t b = static_cast<uint32_t>(r->intValue);
                int32_t v;
                switch (n.sub) {
                    case '+':
                        v = static_cast<int32_t>(a + b);
                        break;
                    case '-':
                        v = static_cast<int32_t>(a - b);
                        break;
                    case '*':
                        v = static_cast<int32_t>(a * b);
                        break;
                    case '/':
                        v = ZScriptValue::IntDivide(l->intValue, r->intValue);
                        break;
                    default:
                        v = ZScriptValue::IntRemainder(l->intValue, r->intValue);
                        break;
                }
                SetInt(out, v);
                return nullptr;
            }
            ZScriptValue* v;
            switch (n.sub) {
                case '+':
                    v = ZScriptValue::Add(*l, *r);
                    break;
                case '-':
                    v = ZScriptValue::Subtract(*l, *r);
                    break;
                case '*':
                    v = ZScriptValue::Multiply(*l, *r);
                    break;
                case '/':
                    v = ZScriptValue::Divide(*l, *r);
                    break;
                default:
                    v = ZScriptValue::Remainder(*l, *r);
                    break;
            }
            out.CopyFrom(*v);
            if (n.op == ZCodeNode::kAdd)
                BoundConcatenation(out);
            return nullptr;
        }
        case ZCodeNode::kNot:
            Eval(code, n.a, out);
            out.SetInt(out.IsTrue() ? 0 : 1);
            return nullptr;
        case ZCodeNode::kNeg:
            Eval(code, n.a, out);
            out.CopyFrom(*ZScriptValue::Negate(out));
            return nullptr;
        case ZCodeNode::kParen:
            Eval(code, n.a, out);
            return nullptr;
        // The expression's value is the variable after the step: with i at 5, i++ leaves 6 in both
        // i and out.
        case ZCodeNode::kPostfix: {
            ZCodeNode& a = code.nodes[static_cast<size_t>(n.a)];
            if (a.op == ZCodeNode::kVar) {
                ZScriptValue* v = Resolve(a);
                if (v && v->kind == ZScriptValue::Int) {
                    uint32_t step = n.sub == '+' ? 1u : ~0u;
                    v->intValue = static_cast<int32_t>(static_cast<uint32_t>(v->intValue) + step);
                    SetInt(out, v->intValue);
                    return nullptr;
                }
            }
            ZScriptValue* v = Eval(code, n.a, out);
            // With no variable behind the operand, the step is applied to the computed value
            // itself, so (5)++ gives 6.
            ZScriptValue* target = v ? v : &out;
            if (n.sub == '+')
                target->Increment();
            else
                target->Decrement();
            if (v)
                out.CopyFrom(*v);
            return nullptr;
        }
        // Each part overwrites out, so the last one evaluated gives the value: 1, 2, 3 gives 3.
        case ZCodeNode::kList:
            for (int32_t i = 0; i < n.count; ++i) {
                if (i > 0 && Stopped())
                    break;
                Eval(code, code.lists[static_cast<size_t>(n.list + i)], out);
            }
            return nullptr;
        default:
            out.SetInt(0);
            return nullptr;
    }
}

// Runs one statement. The caller learns how it ended from flow and Stopped, and must check both
// before running whatever comes next.
void ZScriptParser::RunCode(ZScriptCode& code, int32_t node) {
    ZCodeNode& n = code.nodes[static_cast<size_t>(node)];
    switch (n.op) {
        case ZCodeNode::kBlock:
            Charge(n.cost, n.lines);
            for (int32_t i = 0; i < n.count; ++i) {
                RunCode(code, code.lists[static_cast<size_t>(n.list + i)]);
                if (flow != FlowNone || Stopped())
                    return;
            }
            return;
        case ZCodeNode::kExpr: {
            Charge(n.cost, n.lines);
            Discard(code, n.a);
            return;
        }
        case ZCodeNode::kStatic: {
            Charge(n.cost, n.lines);
            // AssignCode reads this flag to choose its target, so it must be set only while the
            // declaration's own expression is evaluated.
            staticDeclaration = true;
            Temp v_(*this);
            ZScriptValue& v = v_.value;
            Eval(code, n.a, v);
            staticDeclaration = false;
            return;
        }
        case ZCodeNode::kReturn: {
            Charge(n.cost, n.lines);
            int32_t iv;
            if (FastInt(code, n.a, iv)) {
                SetInt(result, iv);
                flow = FlowReturn;
                return;
            }
            // Evaluated into a temporary and not straight into result, because built-ins called
            // within the expression write result themselves.
            Temp v_(*this);
            ZScriptValue& v = v_.value;
            Eval(code, n.a, v);
            MoveValue(result, v);
            flow = FlowReturn;
            return;
        }
        case ZCodeNode::kBreak:
            Charge(n.cost, n.lines);
            flow = FlowBreak;
            return;
        case ZCodeNode::kContinue:
            Charge(n.cost, n.lines);
            flow = FlowContinue;
            return;
        case ZCodeNode::kStray:
            Charge(n.cost, n.lines);
            return;
        case ZCodeNode::kIf: {
            // The list holds pairs of condition and body: for k = 1 they are items 2 and 3. Each
            // condition tried is charged separately, and n.a is the else branch, negative when
            // there is none.
            for (int32_t k = 0; k < n.count; ++k) {
                Charge(n.cost, 0);
                bool c = Truth(code, code.lists[static_cast<size_t>(n.list + 2 * k)]);
                // Checked before c is used, so that a condition cut short by the budget doesn't
                // choose a branch.
                if (Stopped())
                    return;
                if (c) {
                    RunCode(code, code.lists[static_cast<size_t>(n.list + 2 * k + 1)]);
                    return;
                }
            }
            if (n.a >= 0)
                RunCode(code, n.a);
            return;
        }
        case ZCodeNode::kWhile: {
            for (;;) {
                // Charged on every pass, because the text walk reads the condition's tokens again
                // each time.
                Charge(n.cost, n.lines);
                bool c = Truth(code, n.a);
                if (Stopped() || !c)
                    return;
                RunCode(code, n.b);
                if (AfterLoopBody() != kLoopGoesOn)
                    return;
            }
        }
        case ZCodeNode::kDo: {
            Temp c_(*this);
            ZScriptValue& c = c_.value;
            for (;;) {
                RunCode(code, n.a);
                if (flow == FlowBreak) {
                    flow = FlowNone;
                    return;
                }
                // A continue goes back to the body without evaluating the condition, so here only
                // a stopped run ends the loop.
                if (flow == FlowContinue) {
                    flow = FlowNone;
                    if (Stopped())
                        return;
                    continue;
                }
                if (flow != FlowNone || Stopped())
                    return;
                Charge(n.cost, n.lines);
                // Clears what the last pass left. A loop without a condition therefore sees 0 and
                // ends after one pass.
                c.SetInt(0);
                if (n.b >= 0)
                    Eval(code, n.b, c);
                if (!c.IsTrue() || Stopped())
                    return;
            }
        }
        case ZCodeNode::kFor: {
            Charge(n.count, n.list); // the header
            Temp c_(*this);
            ZScriptValue& c = c_.value;
            if (n.a >= 0)
                Eval(code, n.a, c);
            if (Stopped())
                return;
            for (;;) {
                Charge(n.cost, n.lines);
                bool go = Truth(code, n.b);
                if (Stopped() || !go)
                    return;
                RunCode(code, n.d);
                if (AfterLoopBody() != kLoopGoesOn)
                    return;
                // The step runs after the body, and also after a continue, since AfterLoopBody
                // clears that and lets the loop go on.
                if (n.c >= 0)
                    Discard(code, n.c);
                if (Stopped())
                    return;
            }
        }
        case ZCodeNode::kSwitch: {
            Charge(n.cost, n.lines);
            Temp e_(*this);
            ZScriptValue& e = e_.value;
            int32_t ei;
            bool eInt = FastInt(code, n.a, ei);
            // The integer is stored in e as well, since a case whose value is not an integer
            // constant is compared with e.
            if (eInt)
                SetInt(e, ei);
            else
                Eval(code, n.a, e);
            if (Stopped())
                return;
            // Becomes true at the first matching case and stays true, so the cases after it run
            // without comparing until a break.
            bool running = false;
            for (int32_t i = 0; i < n.count; ++i) {
                if (Stopped())
                    return;
                ZCodeNode& item =
                    code.nodes[static_cast<size_t>(code.lists[static_cast<size_t>(n.list + i)])];
                Charge(item.cost, item.lines);
                if (item.op == ZCodeNode::kCase) {
                    ZCodeNode& value = code.nodes[static_cast<size_t>(item.a)];
                    if (eInt && value.op == ZCodeNode::kConst &&
                        value.constant->kind == ZScriptValue::Int) {
                        // An integer against an integer constant: nothing to evaluate.
                        running = running || ei == value.constant->intValue;
                        if (!running)
                            continue;
                    } else {
                        Temp tmp_(*this);
                        ZScriptValue& tmp = tmp_.value;
                        // Evaluated even when an earlier case already matched, so any side effects
                        // of the case value still happen.
                        const ZScriptValue* v = Ref(code, item.a, tmp);
                        if (!running) {
                            bool different =
                                (e.kind == ZScriptValue::Int && v->kind == ZScriptValue::Int)
                                    ? e.intValue != v->intValue
                                    : ZScriptValue::NotEqual(e, *v);
                            running = !different;
                        }
                        if (!running)
                            continue;
                    }
                    RunCode(code, item.b);
                    if (flow == FlowBreak) {
                        flow = FlowNone;
                        return;
                    }
                    if (flow != FlowNone || Stopped())
                        return;
                } else if (item.op == ZCodeNode::kDefault) {
                    // A default ends the switch once its body has run, so items listed after it
                    // are not reached. A break is used up here, while a continue or return stays
                    // set for the enclosing loop or call.
                    RunCode(code, item.b);
                    if (flow == FlowBreak)
                        flow = FlowNone;
                    return;
                }
            }
            return;
        }
        default:
            return;
    }
}

/*
 * Turns one statement or function body of script text into ZCodeNodes by recursive descent.
 * Statement and Body are the entry points; they go down through StatementAt to the expression
 * levels, Assign to Primary, and each level adds its nodes to the shared ZScriptCode and returns
 * an index. Where the text walk could either run a part or pass over it, several methods read it
 * both ways and set failed if the two end at different tokens, which refuses the whole statement.
 * The counts in reads and lex.line become the nodes' cost and lines.
 */
#include "script/ZScriptCompiler.h"

#include <algorithm>
#include <cstring>

#include "foundation/ZText.h"
#include "script/ZScriptBuiltinTable.h"
#include "script/ZScriptParser.h"

// Each function below mirrors the interpreter's function of the same name: it reads the same
// tokens in the same order and records what the walk would do with them.

namespace {

bool IsOp2(const ZScriptToken& t, char a, char b) {
    return t.cls == ZTokOperator && t.length == 2 && t.text[0] == a && t.text[1] == b;
}

bool IsKeyword(const ZScriptToken& t, int32_t type) {
    return t.cls == ZTokKeyword && t.type == type;
}

// A comparison is a single byte from ZCmpEqual to ZCmpGreater, so the range test needs those codes
// to stay contiguous and free of other operators.
bool IsCompare(const ZScriptToken& t) {
    return t.cls == ZTokOperator && t.length == 1 && t.text[0] >= ZCmpEqual &&
           t.text[0] <= ZCmpGreater;
}

} // namespace

ZScriptCompiler::ZScriptCompiler(const char* text, ZTokenCache* tokens, ZScriptCode& c,
                                 IsFunction f, void* ctx)
    : code(c), isFunction(f), context(ctx) {
    lex.SetText(text, 0, tokens);
    // Compiling must not run out of tokens, whatever budget a running script has; only differences
    // of this budget are used.
    lex.budget = INT64_MAX;
}

// Tokens are read through here so that a part's cost is a difference of two values of reads. Reads
// made on lex directly have to be added by hand, as For does for its clauses.
void ZScriptCompiler::Next() {
    ++reads;
    lex.NextToken();
}

int32_t ZScriptCompiler::Const(const ZScriptValue& v) {
    // The constants are in a deque, so the pointer kept in the node stays valid when more are
    // added at the end.
    code.constants.emplace_back();
    code.constants.back().CopyFrom(v);
    ZCodeNode n;
    n.op = ZCodeNode::kConst;
    n.pure = true;
    n.constant = &code.constants.back();
    n.intConstant = v.kind == ZScriptValue::Int;
    n.intValue = v.intValue;
    return Node(n);
}

// Copies finished child indices into one unbroken run and returns its start. Call it only after
// all the children are compiled: they append lists of their own, which would otherwise land in the
// middle. The start is an index because the vector may move as it grows.
int32_t ZScriptCompiler::ListOf(const int32_t* items, int32_t n) {
    int32_t at = static_cast<int32_t>(code.lists.size());
    code.lists.insert(code.lists.end(), items, items + n);
    return at;
}

void ZScriptCompiler::Name(ZCodeNode& n, const ZScriptToken& t) {
    // Callers pass the lexer's current token by reference, so Name has to run before Next()
    // replaces it. The strings are in a deque, which keeps the c_str() pointers valid.
    code.names.emplace_back(t.text, static_cast<size_t>(t.length));
    n.text = code.names.back().c_str();
    char key[ZScriptValue::kNameCapacity];
    ZCopyText(key, sizeof key, t.text);
    // One pointer per spelling, so that locals made by one part are found by another without
    // comparing text (the arguments' names are the interpreter's own).
    n.key = nullptr;
    for (int32_t i = 1; i <= 10 && !n.key; ++i)
        if (strcmp(key, ZScriptParser::ParamName(i)) == 0)
            n.key = ZScriptParser::ParamName(i);
    if (!n.key) {
        // The lookup uses the cut key, so two long names that differ only beyond kNameCapacity
        // share one pointer, just as they compare equal as variables.
        auto found = code.keys.find(key);
        if (found != code.keys.end()) {
            n.key = found->second;
        } else {
            code.names.emplace_back(key);
            n.key = code.names.back().c_str();
            code.keys.emplace(key, n.key);
        }
    }
    n.hash = t.hash;
}

// ---------------------------------------------------------------------------------------------
// Expressions

int32_t ZScriptCompiler::EvaluateList(int32_t d, bool discard) {
    // Takes up to 64 expressions; a 65th refuses the statement. "a, b, c" becomes a kList of 3,
    // while a single expression is returned as it is, without a list around it.
    int32_t items[64];
    int32_t n = 0;
    items[n++] = Assign(d, discard);
    while (lex.token.IsOp(',')) {
        Next();
        if (n == 64)
            return Fail();
        items[n++] = Assign(d, discard);
    }
    if (n == 1)
        return items[0];
    ZCodeNode node;
    node.op = ZCodeNode::kList;
    node.list = ListOf(items, n);
    node.count = n;
    return Node(node);
}

// An assignment is recognised by looking ahead from the name, before anything is read. The right
// side is an Assign again, so "a = b = 2" groups as a = (b = 2). Parts inside run at depth g, one
// deeper than d, which is what the interpreter's nesting guard would count.
int32_t ZScriptCompiler::Assign(int32_t d, bool discard) {
    const int32_t g = d + 1;
    Deeper deeper(*this, d);
    if (deeper.TooDeep())
        return -1;
    int32_t result;
    const ZScriptToken& t = lex.token;
    char op = 0;
    int32_t after = 0;
    if (t.cls == ZTokIdentifier)
        op = lex.AssignAhead(after);
    if (op) {
        ZCodeNode n;
        n.op = ZCodeNode::kAssign;
        n.sub = op;
        n.isVariable = t.type == ZTypeVariable;
        n.discard = discard;
        Name(n, t);
        // Continues behind the operator that AssignAhead found, so the next token is the first of
        // the right side. Name has to come first, because t changes with this read.
        lex.position = after;
        Next();
        n.a = Assign(g);
        result = Node(n);
    } else {
        result = Conditional(g);
    }
    return result;
}

// The last part is compiled twice, as c for the dropped evaluation and as d for the false way, so
// each way has nodes of its own.
int32_t ZScriptCompiler::Conditional(int32_t d) {
    int32_t l = Logical(d);
    if (!lex.token.IsOp('?'))
        return l;
    Next();
    Mark m = Here();
    int32_t reads0 = reads, lines0 = lex.line;
    // When the condition holds: the middle, then the last part evaluated and dropped.
    int32_t mid = Assign(d);
    int32_t dropped = -1;
    if (lex.token.IsOp(':')) {
        Next();
        dropped = Assign(d);
    }
    int32_t endTrue = lex.tokenStart;
    int32_t readsTrue = reads;
    // When it does not: the tokens up to ":" passed over, then the last part.
    Back(m);
    // Both ways start from the same counts; otherwise the second reading would be added to the
    // first.
    reads = reads0;
    lex.line = lines0;
    while (!lex.token.IsOp(':') && !lex.token.IsEnd())
        Next();
    if (lex.token.IsOp(':'))
        Next();
    int32_t last = Assign(d);
    // A conditional in the middle part makes the ways differ. In "a ? b ? 1 : 2 : 3" the true way
    // reads on past 3, while the false way stops at the first ":", takes 2 and ends before the
    // second ":", so the statement is refused.
    if (lex.tokenStart != endTrue)
        return Fail();
    // The cost counts the longer of the two ways.
    reads = std::max(reads, readsTrue);
    ZCodeNode n;
    n.op = ZCodeNode::kCond;
    n.a = l;
    n.b = mid;
    n.c = dropped;
    n.d = last;
    return Node(n);
}

int32_t ZScriptCompiler::Logical(int32_t d) {
    int32_t l = Compare(d);
    for (;;) {
        const ZScriptToken& t = lex.token;
        bool isAnd = IsOp2(t, '&', '&');
        if (!isAnd && !IsOp2(t, '|', '|'))
            return l;
        Next();
        ZCodeNode n;
        n.op = ZCodeNode::kLogic;
        n.sub = isAnd ? '&' : '|';
        n.a = l;
        // The right side is a whole Assign, not a Compare, so it takes everything that follows: "a
        // && b || c" groups as a && (b || c), and "a && b ? c : d" as a && (b ? c : d). Using
        // Compare here would change what scripts mean.
        n.b = Assign(d);
        l = Node(n);
    }
}

int32_t ZScriptCompiler::Binary(uint8_t op, char sub, int32_t left, int32_t right) {
    ZCodeNode n;
    n.op = op;
    n.sub = sub;
    n.a = left;
    n.b = right;
    // After a failure an operand may be -1, which must not be used as an index.
    if (!failed)
        n.pure = code.nodes[static_cast<size_t>(left)].pure &&
                 code.nodes[static_cast<size_t>(right)].pure;
    return Node(n);
}

// Takes one comparison and does not chain: "a < b < c" stops before the second "<" and leaves it
// to the caller.
int32_t ZScriptCompiler::Compare(int32_t d) {
    int32_t l = Additive(d);
    if (!IsCompare(lex.token))
        return l;
    char op = lex.token.text[0];
    Next();
    return Binary(ZCodeNode::kCompare, op, l, Additive(d));
}

// Groups from the left, because each result becomes the left operand of the next: "10 - 4 - 3" is
// (10 - 4) - 3, which is 3.
int32_t ZScriptCompiler::Additive(int32_t d) {
    int32_t l = Multiplicative(d);
    for (;;) {
        bool plus = lex.token.IsOp('+');
        if (!plus && !lex.token.IsOp('-'))
            return l;
        Next();
        l = Binary(ZCodeNode::kAdd, plus ? '+' : '-', l, Multiplicative(d));
    }
}

// The three operators share one level and group from the left: "8 / 4 * 2" is (8 / 4) * 2, which
// is 4.
int32_t ZScriptCompiler::Multiplicative(int32_t d) {
    int32_t l = Unary(d);
    for (;;) {
        const ZScriptToken& t = lex.token;
        if (t.cls != ZTokOperator || t.length != 1)
            return l;
        char op = t.text[0];
        if (op != '*' && op != '/' && op != '%')
            return l;
        Next();
        l = Binary(ZCodeNode::kMul, op, l, Unary(d));
    }
}

int32_t ZScriptCompiler::Unary(int32_t d) {
    const int32_t g = d + 1;
    Deeper deeper(*this, d);
    if (deeper.TooDeep())
        return -1;
    int32_t result;
    const ZScriptToken& t = lex.token;
    if (t.IsOp('!') || t.IsOp('-')) {
        ZCodeNode n;
        // The operator has to be picked before Next(), since t follows the lexer. The operand is a
        // Unary again, so signs can be stacked, as in "!!x".
        n.op = t.IsOp('!') ? ZCodeNode::kNot : ZCodeNode::kNeg;
        Next();
        n.a = Unary(g);
        if (!failed)
            n.pure = code.nodes[static_cast<size_t>(n.a)].pure;
        result = Node(n);
    } else if (t.IsOp('+')) {
        Next();
        ZCodeNode n;
        n.op = ZCodeNode::kParen; // the value without the variable
        n.a = Unary(g);
        if (!failed)
            n.pure = code.nodes[static_cast<size_t>(n.a)].pure;
        result = Node(n);
    } else {
        result = Postfix(g);
    }
    return result;
}

int32_t ZScriptCompiler::Postfix(int32_t d) {
    int32_t p = Primary(d);
    const ZScriptToken& t = lex.token;
    bool plus = t.IsOp('+');
    if (!plus && !t.IsOp('-'))
        return p;
    // The lexer's token is a single sign, so the second one is looked for in the text itself.
    // Blanks between them are allowed: "i + +" reads as "i++". The node stays impure, because it
    // changes its variable.
    int32_t q = lex.SkipBlank(lex.position);
    if (lex.text[q] != t.text[0])
        return p;
    lex.position = q + 1;
    Next();
    ZCodeNode n;
    n.op = ZCodeNode::kPostfix;
    n.sub = plus ? '+' : '-';
    n.a = p;
    return Node(n);
}

int32_t ZScriptCompiler::Primary(int32_t d) {
    const ZScriptToken& t = lex.token;
    ZScriptValue v;
    switch (t.cls) {
        case ZTokOperator:
            if (t.IsOp('(')) {
                Next();
                ZCodeNode n;
                n.op = ZCodeNode::kParen;
                // One expression, not a list: at a comma the reading stops there, and a missing
                // ")" is tolerated.
                n.a = Assign(d);
                if (lex.token.IsOp(')'))
                    Next();
                // This has to come before the lookup below, as n.a may be -1 after a failure.
                if (failed)
                    return -1;
                // Parentheses only hide a variable from "++" and "--"; around anything else
                // they are nothing.
                uint8_t inner = code.nodes[static_cast<size_t>(n.a)].op;
                if (inner != ZCodeNode::kVar && inner != ZCodeNode::kName)
                    return n.a;
                n.pure = code.nodes[static_cast<size_t>(n.a)].pure;
                return Node(n);
            }
            if (t.IsOp('\'')) {
                // The character is taken straight from the text behind the quote: 'A' gives 65.
                // The unsigned type keeps bytes above 127 positive. At the end of the text the
                // value is 0 and the position stays, so nothing beyond the end is read.
                unsigned char c = lex.Peek();
                v.SetInt(c);
                if (c) {
                    ++lex.position;
                    if (lex.Peek() == '\'')
                        ++lex.position;
                }
                Next();
                return Const(v);
            }
            // An operator that starts no expression counts as 0 and is left unread for the caller.
            // This is how an empty value, as in "return;", becomes 0.
            v.SetInt(0);
            return Const(v);
        case ZTokString:
            v.SetString(t.text);
            Next();
            return Const(v);
        case ZTokInteger:
            v.SetInt(t.intValue);
            Next();
            return Const(v);
        case ZTokFloat:
            v.SetFloat(t.floatValue);
            Next();
            return Const(v);
        case ZTokVector:
            v.SetVector(t.text);
            Next();
            return Const(v);
        case ZTokIdentifier: {
            if (t.type == ZTypeVariable) {
                ZCodeNode n;
                n.op = ZCodeNode::kVar;
                n.pure = true;
                Name(n, t);
                Next();
                return Node(n);
            }
            // Built-ins are looked up before script functions, so a script function of the same
            // name is not reached from here. A built-in is a call even without parentheses.
            int32_t builtin = ZScriptBuiltins::Find(t.text, t.hash);
            if (builtin >= 0)
                return Call(builtin, d);
            // Whether the name calls a function is known only when it runs; with "(" after it
            // the rest of the text reads differently either way, so only a name that is a
            // function now is compiled, and one that stops being one is handled at run time.
            int32_t after = lex.SkipBlank(lex.position);
            if (lex.text[after] == '(') {
                if (!isFunction(context, t.text, t.hash))
                    return Fail();
                return Call(-1, d);
            }
            ZCodeNode n;
            // Without "(" the choice between function and variable is left to run time; depth is
            // stored because the name may turn out to be a call.
            n.op = ZCodeNode::kName;
            n.depth = d;
            Name(n, t);
            Next();
            return Node(n);
        }
        default:
            v.SetInt(0);
            return Const(v);
    }
}

// Compiles a call from its name on. The parentheses may be absent, which gives no arguments, and a
// missing ")" is tolerated. More than 64 arguments refuse the statement.
int32_t ZScriptCompiler::Call(int32_t builtin, int32_t d) {
    ZCodeNode n;
    n.op = ZCodeNode::kCall;
    n.builtin = builtin;
    n.depth = d;
    Name(n, lex.token);
    Next();
    int32_t args[64];
    int32_t count = 0;
    if (lex.token.IsOp('(')) {
        Next();
        if (!lex.token.IsOp(')')) {
            for (;;) {
                if (count == 64)
                    return Fail();
                // An argument left blank becomes 0, since Primary answers 0 without reading:
                // "f(,1)" has the two arguments 0 and 1.
                args[count++] = Assign(d);
                if (lex.token.IsOp(',')) {
                    Next();
                    continue;
                }
                break;
            }
        }
        if (lex.token.IsOp(')'))
            Next();
    }
    n.list = ListOf(args, count);
    n.count = count;
    return Node(n);
}

// The outer parentheses are taken here and not by Primary, so the condition ends at the ")". In
// "if (a) -b;" the condition is a alone; read as an ordinary expression it would be a - b.
int32_t ZScriptCompiler::Condition(int32_t d) {
    if (lex.token.IsOp('(')) {
        Next();
        int32_t c = EvaluateList(d, false);
        if (lex.token.IsOp(')'))
            Next();
        return c;
    }
    return EvaluateList(d, false);
}

// ---------------------------------------------------------------------------------------------
// Skips, as the text walk does them

// The budget of the compiler's own lexer only counts the tokens the skips read.
void ZScriptCompiler::SkipBlock() {
    Counted([this] { lex.PassBlock(); });
}

void ZScriptCompiler::SkipStatement() {
    // The inner block is passed with lex.PassBlock, not SkipBlock: its tokens already fall within
    // this count and would otherwise be counted twice.
    Counted([this] { lex.PassStatement([this] { lex.PassBlock(); }); });
}

void ZScriptCompiler::SkipParens() {
    Counted([this] { lex.PassParens(); });
}

// ---------------------------------------------------------------------------------------------
// Statements

int32_t ZScriptCompiler::Statement(int32_t position) {
    // Both are kept per statement, so a refusal does not carry over to the next one. A refused
    // statement runs from the text.
    failed = false;
    maxDepth = 0;
    MoveTo(position);
    int32_t s = StatementAt(0);
    if (failed || s < 0)
        return ZScriptCode::kRefused;
    // The deepest nesting is stored on the outermost node alone, where it covers everything
    // inside.
    code.nodes[static_cast<size_t>(s)].maxDepth = maxDepth;
    return s;
}

// Compiles a function's block. The position has to lie before the ")" that ends the parameter
// list, and the next token after it must be "{". BlockBody is called directly, without
// StatementAt, so the function's own block adds no nesting level and its statements start from
// depth 0.
int32_t ZScriptCompiler::Body(int32_t position) {
    failed = false;
    maxDepth = 0;
    lex.position = position;
    lex.SkipPastParen();
    lex.tokenStart = lex.position;
    Next();
    if (!lex.token.IsBrace('{'))
        return ZScriptCode::kRefused;
    int32_t s = BlockBody(0);
    if (failed || s < 0)
        return ZScriptCode::kRefused;
    code.nodes[static_cast<size_t>(s)].maxDepth = maxDepth;
    return s;
}

int32_t ZScriptCompiler::BlockBody(int32_t d) {
    // Current token "{".
    int32_t reads0 = reads, lines0 = lex.line;
    Next();
    // Gathered here first, because nested blocks add their own runs to code.lists meanwhile. An
    // empty block is valid and has a count of 0.
    std::vector<int32_t> items;
    while (!lex.token.IsBrace('}') && !lex.token.IsEnd()) {
        items.push_back(StatementAt(d));
        if (failed)
            return -1;
    }
    // A block that the text ends inside is refused.
    if (lex.token.IsEnd())
        return Fail();
    Next();
    ZCodeNode n;
    n.op = ZCodeNode::kBlock;
    n.list = ListOf(items.data(), static_cast<int32_t>(items.size()));
    n.count = static_cast<int32_t>(items.size());
    n.end = lex.tokenStart;
    // The statements inside carry their own cost and lines, so counting them here too would charge
    // them twice.
    n.cost = 2; // the braces
    n.lines = 0;
    (void)reads0;
    (void)lines0;
    return Node(n);
}

int32_t ZScriptCompiler::StatementAt(int32_t d) {
    const int32_t g = d + 1;
    Deeper deeper(*this, d);
    if (deeper.TooDeep())
        return -1;
    int32_t reads0 = reads, lines0 = lex.line;
    int32_t result = -1;
    const ZScriptToken& t = lex.token;
    ZCodeNode n;
    if (t.IsBrace('{')) {
        result = BlockBody(g);
        // A block of one statement inside another statement is that statement (its end is
        // never asked for; only the outermost statement's is).
        if (result >= 0 && compileDepth > 1) {
            ZCodeNode& block = code.nodes[static_cast<size_t>(result)];
            if (block.count == 1) {
                int32_t only = code.lists[static_cast<size_t>(block.list)];
                // The braces are still charged after the block node is dropped: a statement of
                // cost 5 becomes 7.
                code.nodes[static_cast<size_t>(only)].cost += block.cost;
                result = only;
            }
        }
    } else if (t.cls == ZTokKeyword) {
        switch (t.type) {
            case ZTypeIf:
                result = If(g);
                break;
            case ZTypeWhile:
                result = While(g);
                break;
            case ZTypeDo:
                result = Do(g);
                break;
            case ZTypeFor:
                result = For(g);
                break;
            case ZTypeSwitch:
                result = Switch(g);
                break;
            case ZTypeBreak:
            case ZTypeContinue:
                // The ";" is not read here; inside a block it becomes a kStray statement of its
                // own. The same holds for "return", but "static" reads its ";".
                n.op = t.type == ZTypeBreak ? ZCodeNode::kBreak : ZCodeNode::kContinue;
                Next();
                result = Ended(n, reads0, lines0);
                break;
            case ZTypeReturn:
                n.op = ZCodeNode::kReturn;
                Next();
                n.a = EvaluateList(g, false);
                result = Ended(n, reads0, lines0);
                break;
            case ZTypeStatic:
                n.op = ZCodeNode::kStatic;
                Next();
                n.a = EvaluateList(g, false);
                if (lex.token.IsOp(';'))
                    Next();
                result = Ended(n, reads0, lines0);
                break;
            default:
                n.op = ZCodeNode::kStray;
                Next();
                result = Ended(n, reads0, lines0);
                break;
        }
    } else if (t.cls != ZTokIdentifier) {
        // An expression statement has to begin with an identifier; other tokens are passed over
        // one at a time. "(x);" therefore becomes four statements: a stray "(", the expression x,
        // a stray ")" and a stray ";".
        n.op = ZCodeNode::kStray;
        Next();
        result = Ended(n, reads0, lines0);
    } else {
        n.op = ZCodeNode::kExpr;
        int32_t start = lex.tokenStart;
        n.a = EvaluateList(g, true);
        // Ended by ";", or not moved at all (one token passed over), or ended at whatever
        // continues no expression, which the next statement then begins with.
        if (lex.token.IsOp(';') || lex.tokenStart == start)
            Next();
        result = Ended(n, reads0, lines0);
    }
    return failed ? -1 : result;
}

// Gives a list of condition and statement pairs with the last "else" in a: "if (a) x; else if (b)
// y; else z;" has the list a, x, b, y, a count of 2 and z in n.a.
int32_t ZScriptCompiler::If(int32_t d) {
    // The chain: conditions with their statements, then perhaps a last "else" statement. Every
    // way through it must end where the others do.
    int32_t reads0 = reads, lines0 = lex.line;
    std::vector<int32_t> parts; // condition, statement, ...
    int32_t elseStatement = -1;
    int32_t end = -1;
    // The first end reported is kept and each later one has to match it, since the node has room
    // for only one end.
    auto agree = [&](int32_t at) {
        if (end < 0)
            end = at;
        else if (end != at)
            Fail();
    };
    for (;;) {
        Next(); // past "if"
        int32_t c = Condition(d);
        Mark body = Here();
        int32_t s = StatementAt(d);
        if (failed)
            return -1;
        parts.push_back(c);
        parts.push_back(s);
        Mark after = Here();
        // Taken: the rest of the chain is passed over.
        while (IsKeyword(lex.token, ZTypeElse)) {
            Next();
            if (IsKeyword(lex.token, ZTypeIf)) {
                Next();
                SkipParens();
            }
            SkipStatement();
        }
        agree(lex.tokenStart);
        // Not taken: the statement is passed over.
        Back(body);
        SkipStatement();
        // Running the statement and passing over it must stop at the same token, or the rest of
        // the chain would depend on which one happened.
        if (lex.tokenStart != after.tokenStart)
            return Fail();
        if (!IsKeyword(lex.token, ZTypeElse)) {
            agree(lex.tokenStart);
            break;
        }
        Next();
        if (!IsKeyword(lex.token, ZTypeIf)) {
            elseStatement = StatementAt(d);
            agree(lex.tokenStart);
            break;
        }
    }
    if (failed)
        return -1;
    ZCodeNode n;
    n.op = ZCodeNode::kIf;
    n.list = ListOf(parts.data(), static_cast<int32_t>(parts.size()));
    n.count = static_cast<int32_t>(parts.size()) / 2;
    n.a = elseStatement;
    Finish(n, reads0, lines0);
    // A total of 25 over 2 conditions gives 12 for each one tested; the lower bound keeps the cost
    // from becoming 0.
    n.cost = std::max(1, n.cost / std::max(1, n.count)); // charged per condition tested
    n.lines = 0;
    MoveTo(end);
    n.end = end;
    return Node(n);
}

int32_t ZScriptCompiler::While(int32_t d) {
    int32_t reads0 = reads, lines0 = lex.line;
    Next(); // past "while"
    ZCodeNode n;
    n.op = ZCodeNode::kWhile;
    n.a = Condition(d);
    if (lex.token.IsEnd())
        return Fail();
    // Measured before the body is compiled, so that cost and lines cover only the head, which is
    // read again on every pass. The body has its own.
    int32_t headReads = reads - reads0;
    int32_t headLines = lex.line - lines0;
    Mark body = Here();
    n.b = StatementAt(d);
    if (failed)
        return -1;
    // The loop is left when the condition fails, with the body passed over, so that is where its
    // end is found. Where the compiled body stopped does not matter, as the loop returns to the
    // condition from there.
    Back(body);
    SkipStatement();
    n.cost = headReads;
    n.lines = headLines;
    n.end = lex.tokenStart;
    return Node(n);
}

int32_t ZScriptCompiler::Do(int32_t d) {
    int32_t reads0 = reads;
    Next(); // past "do"
    if (lex.token.IsEnd())
        return Fail();
    ZCodeNode n;
    n.op = ZCodeNode::kDo;
    Mark body = Here();
    n.a = StatementAt(d);
    if (failed)
        return -1;
    int32_t readsTail = reads;
    int32_t linesTail = lex.line;
    // Stays -1 when no "while" follows the body.
    n.b = -1;
    if (IsKeyword(lex.token, ZTypeWhile)) {
        Next();
        n.b = Condition(d);
    }
    if (lex.token.IsOp(';'))
        Next();
    int32_t end = lex.tokenStart;
    // Covers the condition, not the body. For "do x; while (a);" five tokens are read after the
    // body, up to the one behind the last ";", so the cost is 6.
    n.cost = std::max(1, reads - readsTail + 1);
    n.lines = lex.line - linesTail;
    // Left by "break": the body and the condition passed over.
    Back(body);
    SkipStatement();
    if (IsKeyword(lex.token, ZTypeWhile)) {
        Next();
        SkipParens();
    }
    if (lex.token.IsOp(';'))
        Next();
    // The way through the condition and the way out by "break" have to end at the same token.
    if (lex.tokenStart != end)
        return Fail();
    (void)reads0;
    n.end = end;
    return Node(n);
}

int32_t ZScriptCompiler::For(int32_t d) {
    int32_t reads0 = reads, lines0 = lex.line;
    Next(); // past "for"
    if (lex.token.IsOp('('))
        Next();
    ZCodeNode n;
    n.op = ZCodeNode::kFor;
    n.a = -1;
    if (!lex.token.IsOp(';'))
        n.a = EvaluateList(d, false);
    if (lex.token.IsOp(';'))
        Next();
    // The clauses run in another order than they are written, so the header is first passed over
    // to note where the condition, the step and the body start; each is then compiled from its own
    // position.
    int32_t condition = lex.tokenStart;
    int64_t before = lex.budget;
    lex.PassClause(true);
    if (lex.token.IsOp(';'))
        Next();
    int32_t step = lex.tokenStart;
    lex.PassClause(false);
    // PassClause reads on lex directly, past Next(), so its tokens are added from the change in
    // budget.
    reads += static_cast<int32_t>(before - lex.budget);
    if (lex.token.IsOp(')'))
        Next();
    int32_t body = lex.tokenStart;
    if (lex.token.IsEnd())
        return Fail();
    int32_t headReads = reads - reads0, headLines = lex.line - lines0;
    // Each pass: the condition, the body, the step, read from where they stand.
    int32_t r0 = reads, l0 = lex.line;
    MoveTo(condition);
    // An empty condition is not left out like the first clause and the step: it compiles to the
    // constant 0.
    n.b = EvaluateList(d, false);
    MoveTo(step);
    n.c = -1;
    // An empty step leaves c at -1. Otherwise its value is dropped, hence the discard.
    if (!lex.token.IsOp(')'))
        n.c = EvaluateList(d, true);
    // What one pass reads for condition and step; taken before the body is compiled, which has its
    // own cost.
    n.cost = std::max(1, reads - r0);
    n.lines = lex.line - l0;
    MoveTo(body);
    n.d = StatementAt(d);
    if (failed)
        return -1;
    MoveTo(body);
    SkipStatement();
    n.end = lex.tokenStart;
    // The header before the first pass.
    n.count = headReads;
    n.list = headLines;
    return Node(n);
}

int32_t ZScriptCompiler::Switch(int32_t d) {
    int32_t reads0 = reads, lines0 = lex.line;
    Next(); // past "switch"
    ZCodeNode n;
    n.op = ZCodeNode::kSwitch;
    n.a = Condition(d);
    if (!lex.token.IsBrace('{'))
        return Fail();
    Mark body = Here();
    Next();
    std::vector<int32_t> items;
    bool hasDefault = false;
    while (!lex.token.IsBrace('}') && !lex.token.IsEnd()) {
        int32_t r = reads, l = lex.line;
        ZCodeNode item;
        if (IsKeyword(lex.token, ZTypeCase)) {
            item.op = ZCodeNode::kCase;
            Next();
            // A single Assign, so a comma does not continue the case value.
            item.a = Assign(d);
            if (lex.token.IsOp(':'))
                Next();
            Mark s = Here();
            item.b = StatementAt(d);
            if (failed)
                return -1;
            // A case may run its statement or pass over it, and both must lead to the same next
            // item.
            int32_t ran = lex.tokenStart;
            Back(s);
            SkipStatement();
            if (lex.tokenStart != ran)
                return Fail();
        } else if (IsKeyword(lex.token, ZTypeDefault)) {
            item.op = ZCodeNode::kDefault;
            Next();
            if (lex.token.IsOp(':'))
                Next();
            item.b = StatementAt(d);
            hasDefault = true;
        } else {
            // A case owns one statement only, so what follows it is passed over here: "case 1: x =
            // 1; break;" gives a kCase, then a stray "break" and a stray ";".
            item.op = ZCodeNode::kStray;
            Next();
        }
        if (failed)
            return -1;
        item.cost = reads - r;
        item.lines = lex.line - l;
        items.push_back(Node(item));
        // Nothing after "default" is compiled. The closing brace has then not been reached, so
        // closed stays -1 and the end comes from SkipBlock alone.
        if (hasDefault)
            break;
    }
    if (lex.token.IsEnd() && !hasDefault)
        return Fail();
    int32_t closed = -1;
    if (!hasDefault) {
        Next();
        closed = lex.tokenStart;
    }
    Back(body);
    SkipBlock();
    // Without a "default" the items were read up to the "}", and that has to be the brace which
    // passing over the whole block finds.
    if (closed >= 0 && closed != lex.tokenStart)
        return Fail();
    n.list = ListOf(items.data(), static_cast<int32_t>(items.size()));
    n.count = static_cast<int32_t>(items.size());
    n.end = lex.tokenStart;
    Finish(n, reads0, lines0);
    // The items hold their own cost and lines, so the switch itself is charged 1.
    n.cost = 1;
    n.lines = 0;
    return Node(n);
}

#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "world/ZScriptValue.h"

// The compiled form of the statements of one text: what the interpreter would find walking the
// text, worked out once (jump targets, numbers, names, the nesting each part runs at) so that
// running it again reads no tokens. A statement that the text walk would read in a way that
// depends on more than the text (or that is malformed) is not compiled and runs from the text.
struct ZCodeNode {
    enum Op : uint8_t {
        // Expressions.
        kConst,   // constant value
        kVar,     // $-variable
        kName,    // plain name: a script function called without arguments, or a variable
        kCall,    // built-in or script function with arguments
        kAssign,  // sub: '=', '+', '-', '*', '/', '%'
        kCond,    // a ? b : c
        kLogic,   // sub: '&' or '|'
        kCompare, // sub: the comparison byte
        kAdd,     // sub: '+' or '-'
        kMul,     // sub: '*', '/' or '%'
        kNot,     // "!"
        kNeg,     // unary minus
        kParen,   // parenthesised expression (never names a variable)
        kPostfix, // sub: '+' or '-'
        kList,    // expressions separated by commas
        // Statements.
        kBlock,
        kExpr,
        kStatic,
        kIf,
        kWhile,
        kDo,
        kFor,
        kSwitch,
        kBreak,
        kContinue,
        kReturn,
        kStray, // a token passed over
        kCase,
        kDefault,
    };
    uint8_t op = kConst;
    char sub = 0;
    bool isVariable = false; // the assignment target is a $-name
    bool pure = false;       // evaluating it changes nothing
    // Its integer can be worked out without changing anything: made of constants, variables
    // and plain names (a name that turns out to call a function gives up first).
    bool intSafe = false;
    bool discard = false;     // the value of an assignment is not needed
    bool notInt = false;      // once seen giving something other than an integer
    bool intConstant = false; // a constant integer, held in intValue
    int32_t intValue = 0;
    int32_t a = -1, b = -1, c = -1, d = -1;
    ZCodeNode* A = nullptr; // nodes a and b themselves
    ZCodeNode* B = nullptr;
    int32_t list = -1, count = 0; // children in ZScriptCode::lists
    int32_t cost = 0;             // tokens the text walk would read for this part
    int32_t lines = 0;            // line ends those tokens pass
    int32_t depth = 0;            // nesting guards active where a call runs
    int32_t maxDepth = 0;         // deepest guard of a statement, itself counted
    int32_t end = 0;              // statements: where the next token starts
    int32_t builtin = -1;
    const char* text = nullptr; // name as written (functions)
    const char* key = nullptr;  // name cut as variables compare it
    uint32_t hash = 0;
    ZScriptValue* constant = nullptr;
    // Caches of run-time answers that stay true: the global a name found (globals are never
    // removed), and the function a name found in a function table of a given version.
    int32_t global = -1;
    // The variable a name found, while no variable is added or removed and the frame stays.
    ZScriptValue* found = nullptr;
    uint64_t localsVersion = ~0ull, globalsVersion = ~0ull;
    int32_t foundBase = -1;
    const void* functionTable = nullptr;
    uint64_t functionVersion = 0;
    int32_t function = -1;
    int32_t bodyPosition = -1; // the compiled body last entered from this call
    int32_t body = -1;
};

// Nodes in blocks that never move, indexed cheaply.
class ZCodeNodes {
  public:
    ZCodeNode& operator[](size_t i) { return blocks[i >> kShift][i & (kBlock - 1)]; }
    size_t size() const { return count; }
    void push_back(const ZCodeNode& n) {
        if ((count & (kBlock - 1)) == 0)
            blocks.push_back(std::make_unique<ZCodeNode[]>(kBlock));
        blocks[count >> kShift][count & (kBlock - 1)] = n;
        ++count;
    }

  private:
    static constexpr size_t kShift = 8;
    static constexpr size_t kBlock = size_t{1} << kShift;
    std::vector<std::unique_ptr<ZCodeNode[]>> blocks;
    size_t count = 0;
};

struct ZScriptCode {
    static constexpr int32_t kUnknown = -2;
    static constexpr int32_t kRefused = -1;
    ZCodeNodes nodes; // never move, so a running part keeps its references
    std::vector<int32_t> lists;
    std::deque<ZScriptValue> constants;
    std::deque<std::string> names;
    std::unordered_map<std::string, const char*> keys; // one pointer per spelling of a name
    std::vector<int32_t> statementAt;                  // by token cache entry
    std::vector<std::pair<int32_t, int32_t>> bodies;   // function position, block node

    int32_t Add(const ZCodeNode& n) {
        nodes.push_back(n);
        ZCodeNode& added = nodes[nodes.size() - 1];
        added.A = n.a >= 0 ? &nodes[static_cast<size_t>(n.a)] : nullptr;
        added.B = n.b >= 0 ? &nodes[static_cast<size_t>(n.b)] : nullptr;
        switch (added.op) {
            case ZCodeNode::kConst:
            case ZCodeNode::kVar:
            case ZCodeNode::kName:
                added.intSafe = true;
                break;
            case ZCodeNode::kAdd:
            case ZCodeNode::kMul:
            case ZCodeNode::kCompare:
                added.intSafe = added.A && added.B && added.A->intSafe && added.B->intSafe;
                break;
            case ZCodeNode::kNot:
            case ZCodeNode::kNeg:
            case ZCodeNode::kParen:
                added.intSafe = added.A && added.A->intSafe;
                break;
            default:
                break;
        }
        return static_cast<int32_t>(nodes.size()) - 1;
    }
};

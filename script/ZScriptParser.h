#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "script/ZRunState.h"
#include "script/ZScriptLexer.h"
#include "script/ZScriptTextCache.h"
#include "script/ZScriptVariableTable.h"
#include "world/ZObjBase.h"
#include "world/ZScriptValue.h"

class ZFile;
class ZWorld;

// The script interpreter object. It holds the game's scripts and runs them straight from their
// text: statements by walking the text, loops by moving the position back and skipped code by
// matching braces. One instance named "ScriptParser" loads the start script, runs its
// "ScriptMain" once and its "Process" on every update; game objects ask it to run functions of
// other script files on their behalf.
class ZScriptParser : public ZObjBase {
  public:
    static constexpr int32_t kMaxFunctions = ZScriptText::kMaxFunctions;
    static constexpr int32_t kFunctionNameCapacity = ZScriptFunction::kNameCapacity;
    static constexpr int32_t kMaxGlobals = 200;
    static constexpr int32_t kMaxLocals = 200;
    static constexpr int32_t kMaxFrames = 100;
    static constexpr int32_t kMaxArguments = 10;
    static constexpr int32_t kMaxFileList = 100;
    static constexpr int32_t kPathCapacity = ZScriptTextCache::kPathCapacity;
    static constexpr int32_t kCacheSlots = ZScriptTextCache::kSlots;
    static constexpr int32_t kMaxPoints = 101;
    // Native recursion bound for nested expressions and statements, so that hostile text like a
    // long run of "(" cannot exhaust the native stack.
    static constexpr int32_t kMaxNesting = 1000;
    // Longest text a string value may grow to by "+" (the size of a whole saved game).
    static constexpr size_t kMaxStringLength = ZScriptValue::kMaxTextLength;
    static constexpr const char* kStartScript = "data/script/_duskhall.scp";

    using Function = ZScriptFunction;
    using Text = ZScriptText;

    ZScriptParser();
    ~ZScriptParser() override;

    // Object slots.
    void OnAttach() override;
    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;

    // Loading and running.
    bool LoadScript(const char* name);
    // Makes a copy of text the current script, as LoadScript does with a file's content; the
    // tools and tests run scripts from memory this way.
    bool LoadText(const char* text, const char* workingFile);
    // A script file installed as the start script (ScriptMain runs), remembered so that a saved
    // game can install it again.
    bool LoadScriptFile(const char* path, const char* workingFile);
    // After a load: installs the script file again without running ScriptMain (the loaded
    // objects stand for what it made), so that its Process goes on. False for a path outside
    // the game's folders or a file that cannot be read.
    bool RestoreScript(const char* path);
    bool HasScript() const { return mainScript != nullptr; }
    // The file the running start script came from; empty for a text given from memory.
    const std::string& ScriptSource() const { return scriptSource; }
    void ScanText(bool reset);
    void CallFunction(const char* name);
    void RunScriptFunction(const char* functionText, ZObjBase* owner);

    // A file's whole content as a NUL-terminated text (malloc'd), or null when it cannot be opened.
    static char* ReadWholeFile(const char* path) { return ZScriptTextCache::ReadWholeFile(path); }

    // Tables.
    int32_t FindFunction(const char* name) const;
    ZScriptValue* LookupVariable(const char* name);
    ZScriptValue* FindGlobal(const char* name);
    ZScriptValue* FindOrCreateGlobal(const char* name);
    int32_t GlobalCount() const { return globals.Count(); }
    const ZScriptValue& Global(int32_t i) const { return globals.At(i); }
    int32_t FunctionCount() const { return current ? current->functionCount : 0; }
    int32_t LocalCount() const { return locals.Count(); }
    int32_t FrameDepth() const { return frameDepth; }
    const ZScriptValue& Result() const { return result; }
    int32_t PointCount() const { return pointCount; }
    const ZScriptValue& Point(int32_t i) const { return points[i]; }
    int32_t FileListCount() const { return fileListCount; }
    // The name built-ins and functions read argument index (1 to 10) under.
    static const char* ParamName(int32_t index);
    // Evaluates an expression list of the current text from the given text (tests, tools).
    ZScriptValue Evaluate(const char* expression);

    // Step budget for fuzzing and tools: each token read costs one step; when none are left every
    // running script unwinds and nothing more runs. Negative: unlimited.
    void SetStepBudget(int64_t steps) {
        lex.budget = steps;
        lex.exhausted = false;
    }
    bool StepBudgetExhausted() const { return lex.exhausted; }

    // Without the token cache every token is scanned from the text each time it is read, which
    // is slower and must behave exactly the same (the fuzzer compares the two).
    void SetTokenCacheEnabled(bool enabled) { tokenCacheEnabled = enabled; }
    // Without the compiled form statements run from the text (through the token cache when it
    // is on); the outcome must be the same (the fuzzer compares them).
    void SetCompiledEnabled(bool enabled) { compiledEnabled = enabled; }

    // Every command text the interpreter issues goes through here first (a tool prints them).
    using CommandObserver = void (*)(void* context, const char* text);
    void SetCommandObserver(CommandObserver observer, void* context) {
        commandObserver = observer;
        commandContext = context;
    }
    // Where GetKeyStatus reads an action's state (0 to 3) without the input-owner check. The
    // action map is one for the whole program, so its owner installs this once; with none
    // installed every action reads 0.
    using ActionStateSource = int32_t (*)(const char* action);
    static void SetActionStateSource(ActionStateSource source) { actionSource = source; }
    // Reads a level object file from an open stream (path only names it in diagnostics).
    void LoadZedFrom(ZFile* file, const char* path);
    // Elements of level object files that were refused (texts holding a double quote).
    int32_t ZedElementsRefused() const { return zedRefused; }
    float Delta() const { return delta; }

  private:
    enum Flow { FlowNone, FlowBreak, FlowContinue, FlowReturn };

    // Lexer shortcuts.
    void Next() { lex.NextToken(); }
    // Moves the lexer to a position of a text (keeping the token cache when the text stays).
    void MoveTo(const char* text, int32_t position) {
        if (text != lex.text)
            lex.cache = CacheFor(text);
        lex.text = text;
        lex.position = position;
        lex.tokenStart = position;
    }
    void Jump(const char* text, int32_t position) {
        MoveTo(text, position);
        lex.NextToken();
    }
    ZTokenCache* CacheFor(const char* text);
    ZTokenCache* TokensOf(Text* text) { return tokenCacheEnabled ? &text->tokens : nullptr; }
    bool Stopped() const { return runState == kRunStop || lex.exhausted; }
    // After a loop's body: a "break" is taken and cleared, a "continue" cleared; otherwise the
    // loop goes on unless a return or the budget stopped it.
    enum LoopStep { kLoopGoesOn, kLoopBroken, kLoopStopped };
    LoopStep AfterLoopBody() {
        if (flow == FlowBreak) {
            flow = FlowNone;
            return kLoopBroken;
        }
        if (flow == FlowContinue)
            flow = FlowNone;
        return flow != FlowNone || Stopped() ? kLoopStopped : kLoopGoesOn;
    }

    // Expressions, lowest precedence first. Each starts at the current token and leaves the
    // first token after the expression current.
    void EvaluateList(ZScriptValue& out);
    void Assign(ZScriptValue& out);
    void Conditional(ZScriptValue& out);
    void Logical(ZScriptValue& out);
    void Compare(ZScriptValue& out);
    void Additive(ZScriptValue& out);
    void Multiplicative(ZScriptValue& out);
    void Unary(ZScriptValue& out);
    void Postfix(ZScriptValue& out);
    ZScriptValue* Primary(ZScriptValue& out);
    void CallByName(int32_t builtin, int32_t function, ZScriptValue& out);
    void Condition(ZScriptValue& out);

    // Statements.
    void ExecuteStatement();
    void ExecuteBlock();
    void ExecuteIf();
    void ExecuteWhile();
    void ExecuteDo();
    void ExecuteFor();
    void ExecuteSwitch();
    void SkipBlock();
    void SkipStatement();
    void SkipParens();

    // Calls.
    // call: the compiled call that enters it, which keeps the body it found (or null).
    // ints: the arguments as integers, in place of the argument pool.
    void Invoke(Text* text, int32_t position, int32_t argBase, int32_t count, ZScriptValue& out,
                ZCodeNode* call = nullptr, const int32_t* ints = nullptr);
    void PushArguments(int32_t argBase, int32_t count);
    void PopLocals(int32_t base);
    int32_t FrameBase() const { return frameDepth > 0 ? frames[frameDepth - 1] : 0; }
    ZScriptValue* CreateVariable(const char* name, const char* stableKey = nullptr);
    // The variable an assignment stores into, given what the name found, and whether the store
    // is skipped (an existing global while loading or in a static declaration).
    ZScriptValue* AssignTarget(ZScriptValue* found, const char* name, const char* stableKey,
                               bool isVariable, bool& skip);
    ZScriptValue* LookupVariable(const char* name, uint32_t hash);
    int32_t FindFunction(const char* name, uint32_t hash) const;
    ZScriptValue* Param(int32_t index);

    // The compiled form (see ZScriptCode.h).
    bool Compiling() const { return tokenCacheEnabled && compiledEnabled; }
    int32_t CompiledStatement(ZTokenCache& tokens, int32_t entry, int32_t position);
    int32_t CompiledBody(Text* text, int32_t position);
    void RunCode(ZScriptCode& code, int32_t node);
    ZScriptValue* Eval(ZScriptCode& code, int32_t node, ZScriptValue& out);
    const ZScriptValue* Ref(ZScriptCode& code, int32_t node, ZScriptValue& scratchValue);
    void CallCode(ZScriptCode& code, ZCodeNode& n, ZScriptValue& out);
    void AssignCode(ZScriptCode& code, ZCodeNode& n, ZScriptValue* out);
    // Runs an expression whose value nobody reads.
    void Discard(ZScriptCode& code, int32_t node);
    // Integers without values: a part that changes nothing and gives an integer; false (and
    // nothing done) otherwise.
    bool TryInt(ZScriptCode& code, int32_t node, int32_t& v);
    bool IntOf(ZCodeNode& n, int32_t& v);
    bool OperandInt(ZCodeNode& n, int32_t& v);
    bool FastInt(ZScriptCode& code, int32_t node, int32_t& v);
    bool Truth(ZScriptCode& code, int32_t node);
    ZScriptValue* Resolve(ZCodeNode& n);
    int32_t ResolveFunction(ZCodeNode& n);
    void Charge(int32_t cost, int32_t lines);
    static bool IsFunctionOfCurrent(void* parser, const char* name, uint32_t hash);
    // The rule for a string grown by "+" (one place for the text walk and the compiled form).
    void BoundConcatenation(ZScriptValue& v);

    // Built-ins.
    void RunBuiltin(int32_t builtin);
    void IssueCommands(const char* text);
    void LoadZed(const char* path);
    struct LevelFileSink; // where the level file reader's elements go
    void BuiltinAddScriptFileList(ZScriptValue* p1);
    void BuiltinChangeScript(ZScriptValue* p1);
    void BuiltinLoadObject(ZScriptValue* p1);
    void BuiltinDeleteObject(ZScriptValue* p1);
    void BuiltinSendMessage(ZScriptValue* p1);
    void BuiltinFindPoint(ZScriptValue* p1);
    void BuiltinRandom();
    void BuiltinGetCameraInfo();
    void BuiltinGetObjPos();

    // Files.
    bool InstallScript(char* bytes, bool runMain = true);
    void Retire(Text* text);
    void ReleaseRetired();
    void SetWorkingFile(const char* value);
    void AddFunction(const char* name, int32_t position);
    ZScriptValue* CreateGlobal(const char* name);
    void SaveGlobals(ZSaveText& out, const char* name);
    void MessageEqual(const char* args);

    // Marks the interpreter running; texts retired meanwhile are freed when it is idle again.
    // Entries nest when scripts message objects that run scripts again; the bound keeps hostile
    // scripts from exhausting the native stack that way.
    static constexpr int32_t kMaxEntries = 64;
    struct Busy {
        ZScriptParser* parser;
        bool ok;
        explicit Busy(ZScriptParser* p) : parser(p), ok(p->busy < kMaxEntries) { ++parser->busy; }
        ~Busy() {
            if (--parser->busy == 0)
                parser->ReleaseRetired();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    };

    // Fields.
    char* fileList[kMaxFileList] = {};
    int32_t fileListCount = 0;
    Text* mainScript = nullptr;  // the loaded script (owned)
    std::string scriptSource;    // its file, when it came from one
    Text* current = nullptr;     // the text whose functions calls find
    ZScriptLexer lex;            // position and token
    Text* processText = nullptr; // where "Process" lives
    int32_t processPosition = -1;
    ZScriptValue result;
    float delta = 0.0f;
    uint8_t loading = 0;
    bool staticDeclaration = false;
    int32_t runState = kRunNormal;
    Flow flow = FlowNone;
    int32_t nesting = 0;
    bool nestingOverflow = false;
    int32_t loadDepth = 0;

    ZScriptVariableTable<kMaxGlobals> globals;
    ZScriptVariableTable<kMaxLocals> locals;
    int32_t frames[kMaxFrames] = {};
    int32_t frameDepth = 0;
    ZObjBase* owner = nullptr;

    ZScriptValue points[kMaxPoints];
    int32_t pointCount = 0;

    // The cached script files and the texts no longer current that an execution may still be
    // positioned in.
    ZScriptTextCache texts;
    int32_t busy = 0;
    ZScriptValue scratch;             // target of names that cannot be stored (a full table)
    std::deque<ZScriptValue> argPool; // argument values of the calls being evaluated
    struct Temp;
    ZScriptValue& TakeTemp();
    static constexpr size_t kTempBlock = 64;
    std::vector<std::unique_ptr<ZScriptValue[]>> tempBlocks;
    int32_t tempTop = 0;
    int32_t argTop = 0;

    CommandObserver commandObserver = nullptr;
    void* commandContext = nullptr;
    static inline ActionStateSource actionSource = nullptr;
    int32_t zedRefused = 0;
    bool tokenCacheEnabled = true;
    bool compiledEnabled = true;
    // Changes whenever a function table changes, so that a name's function can be kept.
    uint64_t functionVersion = 1;
};

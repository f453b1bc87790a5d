/*
 * Loads script texts into the interpreter, finds their functions and carries the interpreter's
 * globals through a saved game. The load paths read their bytes first and end in InstallScript,
 * which retires the old main text, scans the new one with ScanText and looks up the per-frame
 * function that Update then invokes. A scan is not passive: top-level variable statements run
 * during it, and they may load or scan other texts. RunScriptFunction therefore borrows the shared
 * lexer, current text and owner, and puts them back afterwards.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/ZDataName.h"
#include "foundation/ZFile.h"
#include "foundation/ZText.h"
#include "script/ZScriptParser.h"
#include "world/ZCommands.h"
#include "world/ZWorld.h"

// The interpreter object's life, its messages and saving, and the loading of script texts.

namespace {

// This code and the next must agree with what VerbCode returns, or Message passes over the verb
// silently.
constexpr int32_t kVerbInitialise = 41;
constexpr int32_t kVerbEqual = 77;
// Counts InstallScript calls nested in one another: sixteen may be running, and a seventeenth
// returns false.
constexpr int32_t kMaxLoadDepth = 16;
// Written into saves after the interpreter's create line; not a word of the verb table.
constexpr const char* kRestoreScriptWord = "restorescript";

} // namespace

ZScriptParser::ZScriptParser() = default;

ZScriptParser::~ZScriptParser() {
    for (char*& path : fileList) {
        free(path);
        path = nullptr;
    }
    // The slots and the main text are both retired first, so the single release below covers them
    // all, and the pointers are cleared before it so that no member still refers to a released
    // text.
    texts.RetireSlots();
    if (mainScript)
        Retire(mainScript);
    mainScript = current = processText = nullptr;
    busy = 0;
    ReleaseRetired();
}

void ZScriptParser::OnAttach() {
    if (ZScriptValue* v = FindOrCreateGlobal("$WorkingFile"))
        v->SetString("");
}

ZObjBase* ZScriptParser::Create(const char* args) {
    return new ZScriptParser();
}

// Enters the function found by InstallScript just past the "(" of its parameter list, with the
// lexer's state saved around the call. The delta changes only after the script has run, so during
// the call it still holds the earlier step.
void ZScriptParser::Update(float dt) {
    if (processText) {
        Busy guard(this);
        if (guard.ok) {
            ZScriptLexer::State saved;
            lex.Save(saved);
            ZScriptValue out;
            Invoke(processText, processPosition, 0, 0, out);
            lex.Restore(saved);
            runState = kRunNormal;
        }
    }
    delta = dt;
}

// Table verbs are told apart by code, the restore word by its text because VerbCode has no entry
// for it. The result is 0 whatever the verb. A start script that cannot be loaded asks "main" to
// exit, while a failed restore is only reported.
int32_t ZScriptParser::Message(const char* verb, const char* args) {
    int32_t code = VerbCode(verb ? verb : "");
    if (code == kVerbInitialise) {
        if (!LoadScript(nullptr) && world)
            world->SendMessage("main", "exit", "");
    } else if (code == kVerbEqual) {
        MessageEqual(args ? args : "");
    } else if (verb && strcmp(verb, kRestoreScriptWord) == 0) {
        if (!RestoreScript(args))
            fprintf(stderr, "duskhall: the saved game's script %s cannot be read\n",
                    args ? args : "");
    }
    return 0;
}

// Takes a name, a kind and then the rest of the line as the value, so "$Gold INT 25" stores the
// number 25 and "$Title STRING Old mill" keeps its inner blank. Blanks before the value are
// dropped.
void ZScriptParser::MessageEqual(const char* args) {
    char name[ZScriptToken::MaxText + 1];
    char kind[64];
    const char* p = NextWord(args, name);
    p = NextWord(p, kind);
    while (*p == ' ')
        ++p;
    ZScriptValue value;
    if (strcmp(kind, "STRING") == 0)
        value.SetString(p);
    else if (strcmp(kind, "INT") == 0)
        value.SetInt(ZScriptLexer::ToInt(p));
    ZScriptValue* g = FindGlobal(name);
    // An unknown name becomes a new global only if it starts with "$"; any other unknown name
    // writes to the first global.
    if (!g) {
        if (name[0] == '$')
            g = CreateGlobal(name);
        else
            g = globals.First();
    }
    if (g)
        g->CopyFrom(value);
}

namespace {

// A name that the reader of "equal" would not get back whole.
bool NameSurvivesSave(const char* name) {
    if (!name[0])
        return false;
    // Read as unsigned, since bytes of 128 and above would be negative in a signed char and be
    // refused as control characters. A blank would end the word early and a quote the whole
    // message.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p <= 32 || *p == '"')
            return false;
    return true;
}

} // namespace

void ZScriptParser::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZScriptParser \"\"%s%s\n", name ? " as " : "", name ? name : "");
    // The lines that follow are messages addressed by name, so an unnamed interpreter gets its
    // create line and nothing more.
    if (!name)
        return;
    // The script text comes back before the globals, so that its top-level statements do not
    // overwrite the saved values.
    if (mainScript && !scriptSource.empty() && NameSurvivesSave(scriptSource.c_str()))
        out.Format("Message %s \"%s %s\"\n", name, kRestoreScriptWord, scriptSource.c_str());
    SaveGlobals(out, name);
}

// Writes each value in the form MessageEqual reads: a global $Gold of 25 in an interpreter named
// sys gives Message sys "equal $Gold INT 25". Values of kinds other than String and Int are not
// saved.
void ZScriptParser::SaveGlobals(ZSaveText& out, const char* name) {
    for (int32_t i = 0; i < globals.Count(); ++i) {
        const ZScriptValue& g = globals.At(i);
        if (!NameSurvivesSave(g.name))
            continue;
        if (g.kind == ZScriptValue::String) {
            // The value is written between double quotes: a quote would end it early and the
            // rest would run as commands when the game is loaded, and the line ends of the text
            // would split it. Quotes become apostrophes and line ends blanks.
            std::string value = g.Text();
            for (char& c : value) {
                if (c == '"')
                    c = '\'';
                else if (c == '\n' || c == '\r')
                    c = ' ';
            }
            out.Format("Message %s \"equal %s %s %s\"\n", name, g.name, "STRING", value.c_str());
        } else if (g.kind == ZScriptValue::Int) {
            out.Format("Message %s \"equal %s %s %d\"\n", name, g.name, "INT", g.intValue);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Texts

ZTokenCache* ZScriptParser::CacheFor(const char* text) {
    // The match is by the address of the bytes, not by their content. With a null result the lexer
    // scans each token afresh.
    if (!tokenCacheEnabled)
        return nullptr;
    if (current && current->bytes == text)
        return &current->tokens;
    if (mainScript && mainScript->bytes == text)
        return &mainScript->tokens;
    return texts.TokensOf(text);
}

void ZScriptParser::Retire(Text* text) {
    texts.Retire(text);
}

void ZScriptParser::ReleaseRetired() {
    texts.ReleaseRetired(lex);
}

void ZScriptParser::SetWorkingFile(const char* value) {
    ZScriptValue* v = LookupVariable("$WorkingFile");
    if (!v)
        v = FindOrCreateGlobal("$WorkingFile");
    if (v)
        v->SetString(value);
}

// A null name means the start script. Otherwise the first listed path that contains the name wins,
// so "map1" also matches "map10.scp" if that is listed earlier. When no path matches or the file
// cannot be read, the old script stays installed.
bool ZScriptParser::LoadScript(const char* name) {
    const char* path = kStartScript;
    if (name) {
        path = nullptr;
        for (int32_t i = 0; i < fileListCount && !path; ++i)
            if (strstr(fileList[i], name))
                path = fileList[i];
        if (!path)
            return false;
    }
    char* bytes = ZScriptTextCache::ReadWholeFile(path);
    if (!bytes)
        return false;
    SetWorkingFile(name ? name : "DuskHall");
    // Copied before InstallScript runs script code, so that the recorded name does not depend on
    // the pointer outliving that run.
    const std::string source = path;
    const bool installed = InstallScript(bytes);
    if (installed)
        scriptSource = source;
    return installed;
}

bool ZScriptParser::LoadScriptFile(const char* path, const char* workingFile) {
    char* bytes = path ? ZScriptTextCache::ReadWholeFile(path) : nullptr;
    if (!bytes)
        return false;
    if (workingFile)
        SetWorkingFile(workingFile);
    const std::string source = path;
    const bool installed = InstallScript(bytes);
    if (installed)
        scriptSource = source;
    return installed;
}

bool ZScriptParser::RestoreScript(const char* path) {
    // The path comes from a saved file: only names inside the game's folders are read.
    if (!path || !ZIsContainedName(path))
        return false;
    char* bytes = ZScriptTextCache::ReadWholeFile(path);
    if (!bytes)
        return false;
    const std::string source = path;
    // The false leaves ScriptMain uncalled: a restored game needs the functions and top-level
    // statements, not a fresh start.
    if (!InstallScript(bytes, false))
        return false;
    scriptSource = source;
    return true;
}

bool ZScriptParser::LoadText(const char* text, const char* workingFile) {
    if (workingFile)
        SetWorkingFile(workingFile);
    // The text is duplicated because InstallScript takes ownership of its bytes. With no file to
    // read again, the source is cleared and Save writes no restore line.
    const bool installed = InstallScript(strdup(text ? text : ""));
    if (installed)
        scriptSource.clear();
    return installed;
}

// Owns bytes from the call on: they are freed on refusal and otherwise belong to the new text. The
// new text must be current before ScanText, which reads whatever is current.
bool ZScriptParser::InstallScript(char* bytes, bool runMain) {
    Busy guard(this);
    if (!guard.ok || loadDepth >= kMaxLoadDepth) {
        // A script that loads itself from its own top level would otherwise recurse forever.
        free(bytes);
        return false;
    }
    ++loadDepth;
    Text* t = ZScriptTextCache::NewText(bytes);
    t->isMain = true;
    Retire(mainScript);
    mainScript = current = t;
    ScanText(true);
    if (runMain)
        CallFunction("ScriptMain");
    // Looked up after ScriptMain, which may itself have installed another script; the text and the
    // position are then both taken from whichever text is current now, since the position is an
    // offset into that text.
    int32_t f = FindFunction("Process");
    if (f >= 0) {
        processText = current;
        processPosition = current->functions[f].position;
        SetFlags(kFlagUpdate, 1);
    } else {
        processText = nullptr;
        processPosition = -1;
        SetFlags(~kFlagUpdate, 3);
    }
    --loadDepth;
    return true;
}

// Walks the top level of the current text, recording names followed by "(" as functions and
// running statements that start with a "$" variable. For "$n = 3; Foo(a) { }" the assignment runs
// first, then Foo is recorded with the position of its "a". With reset, the function table starts
// empty.
void ZScriptParser::ScanText(bool reset) {
    // Held locally because a statement run during the scan may change current, while functions
    // must still go into the text being scanned.
    Text* scanning = current;
    if (!scanning)
        return;
    Busy guard(this);
    if (!guard.ok)
        return;
    // A scan may start inside another one (a top-level statement that messages an object which
    // runs a sub-script); the outer scan must still be loading when the inner one ends.
    uint8_t outerLoading = loading;
    loading = 1;
    if (reset)
        scanning->functionCount = 0;
    ++functionVersion;
    lex.SetText(scanning->bytes, 0, TokensOf(scanning));
    Next();
    int32_t depth = 0;
    while (!lex.token.IsEnd()) {
        const ZScriptToken& t = lex.token;
        // Braces are counted as tokens, so one inside a string or a comment does not upset the
        // depth.
        if (depth > 0) {
            if (t.IsBrace('{'))
                ++depth;
            else if (t.IsBrace('}'))
                --depth;
            Next();
            continue;
        }
        if (t.cls == ZTokIdentifier && t.type == ZTypeVariable) {
            // A top-level variable statement runs now.
            int32_t start = lex.tokenStart;
            // Compared along with the offset below: if the statement moved the lexer to another
            // text, an equal offset would not mean that it stood still.
            const char* startText = lex.text;
            nestingOverflow = false;
            ZScriptValue v;
            EvaluateList(v);
            // An evaluation given up for depth leaves the rest of its statement unread, so that is
            // skipped. One that consumed nothing is stepped over by a token, or the loop would
            // never end.
            if (nestingOverflow)
                SkipStatement();
            else if (lex.tokenStart == start && lex.text == startText)
                Next();
            nestingOverflow = false;
            continue;
        }
        if (t.cls == ZTokIdentifier) {
            // Copied out because t refers to the lexer's token, which Next overwrites.
            char name[kFunctionNameCapacity];
            ZCopyText(name, kFunctionNameCapacity, t.text);
            Next();
            if (lex.token.IsOp('(')) {
                // Functions past the limit are not recorded, but their parameter lists are still
                // passed over.
                if (scanning->functionCount < kMaxFunctions) {
                    Function& f = scanning->functions[scanning->functionCount++];
                    memcpy(f.name, name, sizeof name);
                    f.position = lex.position;
                    f.hash = ZNameHash(f.name, ZScriptValue::kNameCapacity);
                    ++functionVersion;
                }
                // This moves only the raw position, so Next is needed to load the token behind the
                // list, normally the "{" of the body.
                lex.SkipPastParen();
                Next();
            }
            continue;
        }
        if (t.IsBrace('{'))
            depth = 1;
        Next();
    }
    // Leaves the lexer at the parameter list of ScriptMain, unless a top-level statement has made
    // another text current.
    if (reset && scanning == current) {
        int32_t f = FindFunction("ScriptMain");
        if (f >= 0)
            lex.SetText(scanning->bytes, scanning->functions[f].position, TokensOf(scanning));
    }
    loading = outerLoading;
}

// The text names a file and a function: with $ScriptFolder set to "Script/", "door.Open" reads
// Script/door.scp and calls Open. The folder is put in front as it stands, so it must bring its
// own separator. Without a dot the whole text is the file name.
void ZScriptParser::RunScriptFunction(const char* functionText, ZObjBase* forObject) {
    if (!functionText)
        return;
    Busy guard(this);
    if (!guard.ok)
        return;
    ZScriptLexer::State saved;
    lex.Save(saved);
    Text* savedCurrent = current;
    ZObjBase* savedOwner = owner;
    owner = forObject;

    if (world && owner) {
        ZObjBase* player = world->FindObject("유저");
        // The target gets its own copy of UserItem for the script to read; no copy is needed when
        // the target is that same object.
        if (player && player != owner)
            if (ZScriptValue* item = player->GetVariable("UserItem"))
                owner->SetVariable("UserItem", *item);
    }

    const char* dot = strchr(functionText, '.');
    size_t fileLength = dot ? static_cast<size_t>(dot - functionText) : strlen(functionText);
    std::string file(functionText, fileLength);
    SetWorkingFile(file.c_str());
    ZScriptValue* folder = LookupVariable("$ScriptFolder");
    std::string path = (folder && folder->kind == ZScriptValue::String) ? folder->Text() : "";
    path += file;
    path += ".scp";

    if (Text* t = texts.Find(path.c_str())) {
        current = t;
        // The text is scanned again on each run, so its top-level statements take effect anew
        // before the function is called.
        ScanText(true);
        CallFunction(dot ? dot + 1 : "");
    }

    lex.Restore(saved);
    // A script change inside the sub-script leaves the new script current, not the old one.
    current = (savedCurrent && savedCurrent->isMain) ? mainScript : savedCurrent;
    owner = savedOwner;
}

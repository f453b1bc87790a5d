#pragma once

#include <string>
#include <vector>

#include "world/ZObjBase.h"
#include "world/ZWorld.h"

namespace dusk::test {

// A shared journal of what test objects were asked to do, in order.
struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    bool Has(const std::string& s) const {
        for (const std::string& l : lines)
            if (l == s)
                return true;
        return false;
    }
    int Count(const std::string& s) const {
        int n = 0;
        for (const std::string& l : lines)
            n += l == s;
        return n;
    }
};

// An object class for world tests: configured by "*tag %s *flags %d", it writes every call into
// the journal under its tag.
class TestObj : public ZObjBase {
  public:
    TestObj(Journal* journal_, const std::string& tag_) : journal(journal_), tag(tag_) {}
    ~TestObj() override {
        if (journal)
            journal->Add(tag + ".destroyed");
    }

    ZObjBase* Create(const char* args) override {
        char t[32] = "obj";
        int32_t f = 0;
        GetArg(args, "*tag", "%s", t);
        TestObj* o = new TestObj(journal, t);
        if (GetArg(args, "*flags", "%d", &f))
            o->SetFlags(f, 0);
        o->lastArgs = args;
        return o;
    }
    void OnAttach() override { journal->Add(tag + ".attach"); }
    int32_t Message(const char* verb, const char* args) override {
        journal->Add(tag + ".message " + verb + "|" + args);
        return 7;
    }
    void Update(float dt) override {
        journal->Add(tag + ".update");
        if (onUpdate)
            onUpdate(this);
    }
    void Draw(ZView*) override { journal->Add(tag + ".draw"); }
    void DrawOverlay(ZView*) override { journal->Add(tag + ".overlay"); }

    // Spatial answers a test may set.
    float traceAnswer = 1.0f;
    float lineAnswer = 1.0f;
    float Trace(const float*, const float* move, ZHitPlane*, ZObjBase**, float) override {
        journal->Add(tag + ".trace");
        lastMove[0] = move[0];
        return traceAnswer;
    }
    float LineTest(const float*, const float* v) override {
        journal->Add(tag + ".line");
        lastMove[0] = v[0];
        return lineAnswer;
    }

    Journal* journal;
    std::string tag;
    std::string lastArgs;
    float lastMove[3] = {};
    void (*onUpdate)(TestObj*) = nullptr;
};

// A stand-in level: area = floor(x / 100) for x >= 0, -1 otherwise; every area is visible unless
// listed as hidden; near areas are a fixed list.
class TestSpace : public ZObjBase {
  public:
    explicit TestSpace(Journal* journal_) : journal(journal_) { SetFlags(kFlagSpace, 0); }
    int32_t AreaAt(const float* p) override {
        return p[0] < 0 ? -1 : static_cast<int32_t>(p[0] / 100.0f);
    }
    bool IsAreaVisible(int32_t a) override { return a != hidden; }
    const int32_t* AreasNear(int32_t a) override {
        near[0] = a;
        near[1] = -1;
        return fixedNear ? fixedNear : near;
    }
    int32_t AreaMaterial(int32_t a) override { return a + 100; }
    int32_t PrepareFrame(int32_t v) override { return v + 1; }
    int32_t AreaState(int32_t a, int32_t current) override { return state; }

    Journal* journal;
    int32_t hidden = -2;
    int32_t near[2] = {-1, -1};
    const int32_t* fixedNear = nullptr;
    int32_t state = 0;
};

} // namespace dusk::test

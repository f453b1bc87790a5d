// The hook list and the window procedure that walks it.
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "app/ZApp.h"
#include "app/ZHookList.h"
#include "devices/ZDeviceBase.h"
#include "platform/ZMessageLoop.h"
#include "platform/ZMessages.h"

namespace {

struct Call {
    int hook;
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    bool operator==(const Call&) const = default;
};

// Logs each call into a vector shared by several hooks, so the order between hooks shows as well
// as the arguments. The vector must outlive the hooks.
class RecordingHook : public ZMessageHook {
  public:
    RecordingHook(int id, std::vector<Call>* calls, int32_t answer = 0)
        : id(id), calls(calls), answer(answer) {}
    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override {
        calls->push_back(Call{id, message, wParam, lParam});
        // Leaves the list from inside its own call, after logging it. Unregistering does not
        // destroy the hook, so its answer can still be read.
        if (leaveOnCall)
            Unregister();
        return answer;
    }
    int id;
    std::vector<Call>* calls;
    int32_t answer;
    bool leaveOnCall = false;
};

class HookDevice : public ZDeviceBase {
  public:
    explicit HookDevice(ZMessageHook* hook) : hook(hook) {}
    ZMessageHook* GetMessageHook() override { return hook; }
    ZMessageHook* hook;
};

class IdleApp : public ZApp {
  public:
    int32_t Init() override { return 1; }
    void Shutdown() override {}
    ZScene* CreateScene() override { return nullptr; }
};

// Next takes no argument, so the position is kept outside this function: counting in the middle of
// another First/Next walk would disturb that walk.
int HookCount() {
    int n = 0;
    for (void* v = ZHookList().First(); v; v = ZHookList().Next())
        ++n;
    return n;
}

} // namespace

TEST(ZHookList, EveryHookSeesEveryMessageInRegistrationOrder) {
    std::vector<Call> calls;
    IdleApp app;
    RecordingHook first(1, &calls, 1), second(2, &calls, 0);
    HookDevice withHook(&first), alsoWithHook(&second), without(nullptr);
    // Four calls but two entries: a device whose hook is null and a null device both add nothing.
    app.AddMessageHook(&withHook);
    app.AddMessageHook(&without);
    app.AddMessageHook(&alsoWithHook);
    app.AddMessageHook(nullptr);
    EXPECT_EQ(HookCount(), 2);
    EXPECT_EQ(first.HookList(), &ZHookList());

    // The first hook handles it; the second still sees it.
    EXPECT_EQ(ZEngineWindowProc(nullptr, ZMsg::KeyDown, 0x41, 7), 0);
    EXPECT_EQ(calls, (std::vector<Call>{{1, ZMsg::KeyDown, 0x41, 7}, {2, ZMsg::KeyDown, 0x41, 7}}));
}

TEST(ZHookList, DestroyedHookLeavesTheList) {
    std::vector<Call> calls;
    {
        // The inner scope destroys the hook while it is still registered. Were it left in the
        // list, the message sent afterwards would reach a dead object.
        RecordingHook hook(1, &calls);
        hook.RegisterIn(&ZHookList(), nullptr);
        EXPECT_EQ(HookCount(), 1);
    }
    EXPECT_EQ(HookCount(), 0);
    ZEngineWindowProc(nullptr, ZMsg::Paint, 0, 0);
    EXPECT_TRUE(calls.empty());
}

TEST(ZHookList, HookLeavingDuringTheWalkDoesNotDisturbIt) {
    std::vector<Call> calls;
    RecordingHook a(1, &calls), b(2, &calls), c(3, &calls);
    a.RegisterIn(&ZHookList(), nullptr);
    b.RegisterIn(&ZHookList(), nullptr);
    c.RegisterIn(&ZHookList(), nullptr);
    a.leaveOnCall = true;
    ZEngineWindowProc(nullptr, ZMsg::Paint, 0, 0);
    // a left after its call; b, now in its place, is still called.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].hook, 1);
    EXPECT_EQ(calls[1].hook, 2);
    EXPECT_EQ(calls[2].hook, 3);
    EXPECT_EQ(HookCount(), 2);
}

struct AppMessageCase {
    uint32_t message;
    uint32_t wParam;
    int32_t handled;
    bool activeAfter;
};

std::ostream& operator<<(std::ostream& out, const AppMessageCase& c) {
    return out << "message " << c.message << " wParam " << c.wParam;
}

class ZAppMessages : public testing::TestWithParam<AppMessageCase> {};

// Activation is sent first because the active flag is static and shared by all applications; each
// case then starts from true whatever ran before. The case with wParam 5 shows that activation
// takes values other than 1.
TEST_P(ZAppMessages, ApplicationHandlesActivationAndDestroy) {
    IdleApp app;
    app.OnMessage(ZMsg::ActivateApp, 1, 0);
    const AppMessageCase c = GetParam();
    EXPECT_EQ(app.OnMessage(c.message, c.wParam, 0), c.handled);
    EXPECT_EQ(ZApp::Active(), c.activeAfter);
    // Destroy posts the quit message with code 0.
    ZMessage m;
    bool quit = c.message == ZMsg::Destroy;
    // For messages other than Destroy this also checks that handling them leaves nothing in the
    // queue.
    EXPECT_EQ(ZPeekMessage(), quit);
    if (quit) {
        // ZGetMessage answers false for the quit message yet still fills m. Reading it also
        // empties the queue, which the later cases rely on when they peek.
        EXPECT_FALSE(ZGetMessage(&m));
        EXPECT_EQ(m.message, ZMsg::Quit);
        EXPECT_EQ(m.wParam, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, ZAppMessages,
                         testing::Values(AppMessageCase{ZMsg::ActivateApp, 0, 1, false},
                                         AppMessageCase{ZMsg::ActivateApp, 5, 1, true},
                                         AppMessageCase{ZMsg::Destroy, 0, 1, true},
                                         AppMessageCase{ZMsg::Paint, 0, 0, true},
                                         AppMessageCase{ZMsg::KeyDown, 0x1B, 0, true}));

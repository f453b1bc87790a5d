/*
 * Polls a condition against a steady clock, which wall-clock changes do not move. The condition is
 * tested before the deadline, so it runs at least once even with a zero deadline.
 */
#include <chrono>
#include <thread>

#include "tests/support/TestSupport.h"

namespace dusk::test {

bool WaitUntil(const std::function<bool()>& done, double deadlineSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace dusk::test

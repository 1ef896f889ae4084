// Runs every registered test and prints one line per test and a summary line
// "N passed, N failed"; the exit code is 1 when any test failed.
#include <cstdio>
#include <exception>

#include "check.h"

namespace check {
namespace {
int g_failures = 0;
}

std::vector<Case> &cases()
{
    static std::vector<Case> all;
    return all;
}

void fail(const char *file, int line, const std::string &what)
{
    ++g_failures;
    std::printf("    %s:%d: %s\n", file, line, what.c_str());
}

} // namespace check

int main(int argc, char **argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    int passed = 0;
    int failed = 0;
    for (const check::Case &c : check::cases()) {
        if (!only.empty() && only != c.name)
            continue;
        const int before = check::g_failures;
        try {
            c.run();
        } catch (const std::exception &e) {
            check::fail(__FILE__, __LINE__, std::string("exception: ") + e.what());
        } catch (...) {
            check::fail(__FILE__, __LINE__, "unknown exception");
        }
        const bool ok = check::g_failures == before;
        std::printf("%s %s\n", ok ? "PASS" : "FAIL", c.name);
        std::fflush(stdout);
        (ok ? passed : failed)++;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}

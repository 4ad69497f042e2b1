#include "support/window/window_test_main.h"

#include <cstdio>
#include <map>
#include <string>

namespace chisq::test {
namespace {

// Made on first use: the files register their classes while statics are made, in no set order.
std::map<std::string, WindowTestMain>& registeredTests() {
    static std::map<std::string, WindowTestMain> tests;
    return tests;
}

} // namespace

bool registerWindowTest(const char* name, WindowTestMain main) {
    registeredTests().emplace(name, main);
    return true;
}

} // namespace chisq::test

int main(int argc, char** argv) {
    const auto& tests = chisq::test::registeredTests();
    const auto test = argc >= 2 ? tests.find(argv[1]) : tests.end();
    if (test == tests.end()) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test arguments]\nTEST is one of:\n", argv[0]);
        for (const auto& [name, main] : tests) {
            std::fprintf(stderr, "  %s\n", name.c_str());
        }
        return 2;
    }
    // Qt Test reads the rest as the arguments of a program of the test's own.
    argv[1] = argv[0];
    return test->second(argc - 1, argv + 1);
}

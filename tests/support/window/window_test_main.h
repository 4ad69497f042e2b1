#pragma once

// The window tests are one program, so that Qt is linked and its meta-objects are generated once
// rather than for each file: `window_tests NAME [Qt Test arguments]` runs the test class that the
// file NAME.cpp registers with CHISQ_WINDOW_TEST(NAME, Class), as QTEST_MAIN would run it in a
// program of its own.

#include <QApplication>
#include <QTest>

namespace chisq::test {

using WindowTestMain = int (*)(int argc, char** argv);

// The title the program takes from the name of its file, as the message boxes show it.
inline QString windowTestsTitle() {
    return QStringLiteral("window_tests");
}

// Returns true, so that a file registers its class as its statics are made.
bool registerWindowTest(const char* name, WindowTestMain main);

template <class TestClass> int windowTestMain(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace chisq::test

#define CHISQ_WINDOW_TEST(name, TestClass)                                                         \
    namespace {                                                                                    \
    [[maybe_unused]] const bool name##Registered =                                                 \
        chisq::test::registerWindowTest(#name, &chisq::test::windowTestMain<TestClass>);           \
    }

#pragma once
// The main() of a test program that holds several QtTest classes. Each function
// named on the command line ("function" or "function:tag") goes only to the
// classes that have it, and only those classes run; with no name every class runs,
// in the order given. "-functions" lists every class's functions and "-datatags"
// every class's data tags. A name that no class has goes to the first class, which
// fails it with QtTest's own "Function not found". QtTest's options (-v2, -o,
// -maxwarnings...) reach every class that runs; with several classes, "-o file"
// gets each class's log in turn. VD_TEST_CLASS=<class name> runs that class alone;
// "-classes", the only argument, lists the class names one a line (CTest makes
// an entry of each: tests/CMakeLists.txt).
//
// A class is made only when it runs, just before, and destroyed right after.
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <initializer_list>
#include <memory>

namespace vd_test {

struct TestClass
{
    const QMetaObject *meta; // its test functions, without making one
    std::function<std::unique_ptr<QObject>()> make;
};

// A class made with `args` (kept by reference: they must outlive run()).
template <class T, class... Args>
TestClass test_class(Args &...args)
{
    return {&T::staticMetaObject, [&args...] { return std::unique_ptr<QObject>(new T(args...)); }};
}

// QTest::qExec for each class that runs; nonzero when any failed.
int run(int argc, char **argv, std::initializer_list<TestClass> classes);

} // namespace vd_test

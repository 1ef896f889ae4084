/*
 * Each TEST defines a static Register object, whose constructor adds the test's name and function
 * to the list behind cases() before main starts. Inside a running test the CHECK macros evaluate
 * their arguments and, on a failure, hand the place and a text to fail(); the show overloads turn
 * compared values into that text. The test then goes on, so any later step that depends on a
 * checked condition needs its own if.
 */
#pragma once
// A small test runner for the Win32 core (no Qt under Wine): TEST(name)
// registers a function; CHECK and CHECK_EQ record failures and go on.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/error.h"

namespace check {

struct Case
{
    // Only the pointer is kept, so the text must outlive the list; TEST passes a string literal,
    // which does.
    const char *name;
    void (*run)();
};

// A function and not a global vector, because Register constructors in different source files run
// in no fixed order and could reach a global before it is built.
std::vector<Case> &cases();
void fail(const char *file, int line, const std::string &what);

struct Register
{
    Register(const char *name, void (*run)()) { cases().push_back({name, run}); }
};

inline std::string show(const std::wstring &s)
{
    return '"' + platform::win32::to_utf8(s) + '"';
}
inline std::string show(const std::string &s)
{
    return '"' + s + '"';
}
inline std::string show(const char *s)
{
    return show(std::string(s));
}
inline std::string show(const wchar_t *s)
{
    return show(std::wstring(s));
}
// Without this overload a bool would print as 1 or 0. Pointers and integers still go to the
// template, which matches them without a conversion.
inline std::string show(bool b)
{
    return b ? "true" : "false";
}
template <class T>
std::string show(const T &v)
{
    // Decided at compile time, so CHECK_EQ also accepts types that have == but no stream output,
    // such as a scoped enum, shown as "(value)".
    if constexpr (requires(std::ostream & o) { o << v; }) {
        std::ostringstream out;
        out << v;
        return out.str();
    } else {
        return "(value)";
    }
}

} // namespace check

// The function is declared first so that the Register object can take its address; the last line
// is left open for the test's body. TEST(a) makes a function a and an object a_registered, both
// static, so a name must be unique only within its source file.
#define TEST(name)                                                                                                     \
    static void name();                                                                                                \
    static const check::Register name##_registered(#name, &name);                                                      \
    static void name()

#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            check::fail(__FILE__, __LINE__, "CHECK(" #cond ")");                                                       \
    } while (0)

// Each argument is bound to a reference once, so a call with side effects runs a single time even
// when its value is printed as well.
#define CHECK_EQ(actual, expected)                                                                                     \
    do {                                                                                                               \
        const auto &a_ = (actual);                                                                                     \
        const auto &e_ = (expected);                                                                                   \
        if (!(a_ == e_))                                                                                               \
            check::fail(__FILE__, __LINE__,                                                                            \
                        #actual " == " #expected ": got " + check::show(a_) + ", expected " + check::show(e_));        \
    } while (0)

// A WinResult that must be ok; its error text goes into the failure.
#define CHECK_OK(result)                                                                                               \
    do {                                                                                                               \
        const auto &r_ = (result);                                                                                     \
        if (!r_.ok())                                                                                                  \
            check::fail(__FILE__, __LINE__,                                                                            \
                        #result ": error " + std::to_string(r_.error().code) + " " + check::show(r_.error().message)); \
    } while (0)

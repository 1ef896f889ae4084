#pragma once
#include <QString>

#include <source_location>
#include <stdexcept>
#include <utility>
#include <variant>

// What reading the value of a failed result throws. Its text is the
// result's own error, so a message built from a caught exception names the
// file and the reason, never the standard library's words.
class ResultUnwrapError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace result_detail {

// Logs the read as a failed check at the caller's line, then throws
// ResultUnwrapError with `error`.
[[noreturn]] void wrong_unwrap(const QString &error, const std::source_location &where);

} // namespace result_detail

// A value or an error text. Errors name the file and the reason. The value
// is read with value() (or ->, which is value()) after ok() said there is
// one: reading it from a failed result is the caller's fault, logged as a
// failed check and thrown as ResultUnwrapError.
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_data(std::move(value)) {}
    static Result failure(QString error) { return Result(Error{std::move(error)}); }

    bool ok() const { return std::holds_alternative<T>(m_data); }
    explicit operator bool() const { return ok(); }
    const T &value(const std::source_location &where = std::source_location::current()) const &
    {
        return *unwrap(*this, where);
    }
    T &value(const std::source_location &where = std::source_location::current()) & { return *unwrap(*this, where); }
    T &&value(const std::source_location &where = std::source_location::current()) &&
    {
        return std::move(*unwrap(*this, where));
    }
    const T *operator->() const { return &value(); }
    QString error() const { return ok() ? QString() : std::get<Error>(m_data).text; }

private:
    struct Error
    {
        QString text;
    };
    explicit Result(Error e) : m_data(std::move(e)) {}

    // The one way to the value: every reader above goes through here.
    template <typename Self>
    static auto *unwrap(Self &self, const std::source_location &where)
    {
        auto *value = std::get_if<T>(&self.m_data);
        if (!value) [[unlikely]]
            result_detail::wrong_unwrap(std::get<Error>(self.m_data).text, where);
        return value;
    }

    std::variant<T, Error> m_data;
};

struct Done
{
};
using VoidResult = Result<Done>;
inline VoidResult success()
{
    return VoidResult(Done{});
}

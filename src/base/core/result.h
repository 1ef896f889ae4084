#pragma once
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// A value or an error text. Errors name the file and the reason.
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_data(std::move(value)) {}
    static Result failure(QString error) { return Result(Error{std::move(error)}); }

    bool ok() const { return std::holds_alternative<T>(m_data); }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<T>(m_data); }
    T &value() & { return std::get<T>(m_data); }
    T &&value() && { return std::get<T>(std::move(m_data)); }
    const T *operator->() const { return &value(); }
    QString error() const { return ok() ? QString() : std::get<Error>(m_data).text; }

private:
    struct Error
    {
        QString text;
    };
    explicit Result(Error e) : m_data(std::move(e)) {}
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

#pragma once

#include <QString>

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace acs {

// A failure while reading or writing a character file. The message is fit to
// show the user as it stands: "ACS: <what was wrong> (offset N)".
class Error
{
public:
    static Error at(const QString &what, qint64 offset)
    {
        return Error(QStringLiteral("ACS: %1 (offset %2)").arg(what).arg(offset));
    }
    static Error plain(const QString &what) { return Error(QStringLiteral("ACS: ") + what); }

    const QString &message() const { return m_message; }

private:
    explicit Error(QString message) : m_message(std::move(message)) {}

    QString m_message;
};

// A value or the error that prevented it.
template<typename T>
class [[nodiscard]] ErrorOr
{
public:
    ErrorOr(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool hasValue() const { return m_state.index() == 0; }
    bool isError() const { return !hasValue(); }
    explicit operator bool() const { return hasValue(); }

    T &value() &
    {
        assert(hasValue());
        return std::get<0>(m_state);
    }
    const T &value() const &
    {
        assert(hasValue());
        return std::get<0>(m_state);
    }
    T &&value() &&
    {
        assert(hasValue());
        return std::get<0>(std::move(m_state));
    }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }

    const Error &error() const
    {
        assert(isError());
        return std::get<1>(m_state);
    }
    QString errorMessage() const { return isError() ? error().message() : QString(); }

private:
    std::variant<T, Error> m_state;
};

// Success or the error that prevented it.
template<>
class [[nodiscard]] ErrorOr<void>
{
public:
    ErrorOr() = default;
    ErrorOr(Error error) : m_error(std::move(error)) {}

    bool hasValue() const { return !m_error.has_value(); }
    bool isError() const { return m_error.has_value(); }
    explicit operator bool() const { return hasValue(); }

    const Error &error() const
    {
        assert(isError());
        return *m_error;
    }
    QString errorMessage() const { return isError() ? m_error->message() : QString(); }

private:
    std::optional<Error> m_error;
};

} // namespace acs

// Propagates an error from an expression of type ErrorOr<T>, else yields its value.
// A GNU statement expression, which both GCC and Clang accept; it keeps every
// parser step on one line.
#define ACS_TRY(expression)                                                                        \
    ({                                                                                             \
        auto _acsResult = (expression);                                                            \
        if (_acsResult.isError())                                                                  \
            return _acsResult.error();                                                             \
        std::move(_acsResult).value();                                                             \
    })

#define ACS_CHECK(expression)                                                                      \
    do {                                                                                           \
        auto _acsResult = (expression);                                                            \
        if (_acsResult.isError())                                                                  \
            return _acsResult.error();                                                             \
    } while (false)

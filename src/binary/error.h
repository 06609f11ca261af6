#pragma once

#include <QString>

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace binary {

// A failure to read or write a file. The message is fit to show the user as it
// stands and starts with what was being read: a format ("ACS: ...") or a file
// name ("bank.mdb: ...").
class Error
{
public:
    explicit Error(QString message, std::optional<qint64> offset = std::nullopt)
        : m_message(std::move(message)), m_offset(offset)
    {
    }

    // "<source>: <what> (offset N)"
    static Error at(const QString &source, const QString &what, qint64 offset)
    {
        return Error(QStringLiteral("%1: %2 (offset %3)").arg(source, what).arg(offset), offset);
    }
    // "<source>: <what>"
    static Error plain(const QString &source, const QString &what)
    {
        return Error(QStringLiteral("%1: %2").arg(source, what));
    }

    const QString &message() const { return m_message; }
    // Where in the file the fault lies, when it lies in one place.
    std::optional<qint64> offset() const { return m_offset; }

private:
    QString m_message;
    std::optional<qint64> m_offset;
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

} // namespace binary

// Parsers are long runs of reads that can each fail. These two macros keep each
// step on one line in standard C++: on an error they return it from the
// enclosing function.
//
// RETURN_IF_ERROR(expression): for an ErrorOr whose value is not needed.
// TRY_ASSIGN(target, expression): declares or assigns 'target' from the value,
//   as in TRY_ASSIGN(const quint32 size, reader.u32("size")) or
//   TRY_ASSIGN(header.size, reader.u32("size")). It expands to several
//   statements, so it stands alone in a braced block, at most once a line.
#define RETURN_IF_ERROR(expression)                                                                \
    do {                                                                                           \
        auto binaryResult_ = (expression);                                                         \
        if (binaryResult_.isError())                                                               \
            return binaryResult_.error();                                                          \
    } while (false)

#define BINARY_JOIN_(a, b) a##b
#define BINARY_JOIN(a, b) BINARY_JOIN_(a, b)
#define BINARY_RESULT_ BINARY_JOIN(binaryResult_, __LINE__)

#define TRY_ASSIGN(target, expression)                                                             \
    auto BINARY_RESULT_ = (expression);                                                            \
    if (BINARY_RESULT_.isError())                                                                  \
        return BINARY_RESULT_.error();                                                             \
    target = std::move(BINARY_RESULT_).value()

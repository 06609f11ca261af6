#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace jet {

// The outcome of an operation on a Jet database: success, or a failure with a
// description that is fit to show the user as it stands.
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(); }
    static Status failure(QString description) { return Status(std::move(description)); }

    bool isOk() const { return !m_description.has_value(); }
    explicit operator bool() const { return isOk(); }
    QString description() const { return m_description.value_or(QString()); }

private:
    Status() = default;
    explicit Status(QString description) : m_description(std::move(description)) {}

    std::optional<QString> m_description;
};

// A value, or the failure that kept it from being made.
template<typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    // Only a failure may stand in for a value.
    Result(Status failure) : m_status(std::move(failure)) { Q_ASSERT(!m_status.isOk()); }

    bool isOk() const { return m_value.has_value(); }
    explicit operator bool() const { return isOk(); }
    Status status() const { return m_status; }
    QString description() const { return m_status.description(); }

    T &value() & { return *m_value; }
    const T &value() const & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }
    T &operator*() & { return *m_value; }
    const T &operator*() const & { return *m_value; }

private:
    std::optional<T> m_value;
    Status m_status = Status::success();
};

} // namespace jet

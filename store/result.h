#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace velmora {

// What went wrong: its kind, so that callers and tests can tell the
// conditions apart, and one sentence for the user.
template<typename Kind>
struct Error
{
    Kind kind{};
    QString message;
};

// The value of a call that may fail, or why it failed. A call that has no
// value to give returns Result<void, Kind>.
template<typename T, typename Kind>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) { }
    Result(Error<Kind> error) : m_state(std::in_place_index<1>, std::move(error)) { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    T value_or(T otherwise) const & { return ok() ? value() : std::move(otherwise); }

    // Why the call failed; only when not ok().
    const Error<Kind> &error() const { return std::get<1>(m_state); }
    // The kind of failure, Kind{} when the call succeeded.
    Kind failure() const { return ok() ? Kind{} : error().kind; }
    // The sentence for the user, empty when the call succeeded.
    QString message() const { return ok() ? QString() : error().message; }

private:
    std::variant<T, Error<Kind>> m_state;
};

template<typename Kind>
class [[nodiscard]] Result<void, Kind>
{
public:
    Result() = default;
    Result(Error<Kind> error) : m_error(std::move(error)) { }

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }

    const Error<Kind> &error() const { return *m_error; }
    Kind failure() const { return ok() ? Kind{} : m_error->kind; }
    QString message() const { return ok() ? QString() : m_error->message; }

private:
    std::optional<Error<Kind>> m_error;
};

} // namespace velmora

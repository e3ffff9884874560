#pragma once
#include "core/util/Error.h"

#include <optional>
#include <utility>
#include <variant>

namespace hestal {

// A value or the error that stood in its way. Used where a return reads better than a throw:
// the HTTP transport's answer, the API client's calls, the callbacks of the window's
// background work.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return m_state.index() == 0; }
    // The value; a failed result throws its error instead.
    const T &value() const &
    {
        throwIfFailed();
        return std::get<0>(m_state);
    }
    T &value() &
    {
        throwIfFailed();
        return std::get<0>(m_state);
    }
    T value() &&
    {
        throwIfFailed();
        return std::get<0>(std::move(m_state));
    }
    // The error of a failed result (std::bad_variant_access on a good one).
    const Error &error() const { return std::get<1>(m_state); }

private:
    void throwIfFailed() const
    {
        if (!ok())
            throw std::get<1>(m_state);
    }
    std::variant<T, Error> m_state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const noexcept { return !m_error.has_value(); }
    // Nothing for a good result; a failed one throws its error.
    void value() const
    {
        if (m_error)
            throw *m_error;
    }
    // The error of a failed result (std::bad_optional_access on a good one).
    const Error &error() const { return m_error.value(); }

private:
    std::optional<Error> m_error;
};

} // namespace hestal

/*
 * Carries either a call's value or its APIError, so callers test ok() before they read one side.
 * Both converting constructors are implicit, which lets a function return a bare value or a bare
 * error.
 */
#pragma once

#include "api_error.h"

#include <optional>
#include <utility>
#include <variant>

// The outcome of a REST call: a value, or the APIError it failed with.
template<typename T> class APIResult
{
public:
    APIResult(T value)
        : m_outcome(std::in_place_index<0>, std::move(value))
    { }
    APIResult(APIError error)
        : m_outcome(std::in_place_index<1>, std::move(error))
    { }

    bool ok() const { return m_outcome.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Reading the side that is not held throws std::bad_variant_access, here and in error().
    const T &value() const & { return std::get<0>(m_outcome); }
    T &value() & { return std::get<0>(m_outcome); }
    T &&value() && { return std::get<0>(std::move(m_outcome)); }
    const T *operator->() const { return &std::get<0>(m_outcome); }
    const T &operator*() const & { return std::get<0>(m_outcome); }

    const APIError &error() const { return std::get<1>(m_outcome); }

private:
    std::variant<T, APIError> m_outcome;
};

template<> class APIResult<void>
{
public:
    APIResult() = default;
    APIResult(APIError error)
        : m_error(std::move(error))
    { }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    // Valid only when ok() is false: the optional is read without a check.
    const APIError &error() const { return *m_error; }

private:
    std::optional<APIError> m_error;
};

#pragma once

#include "foundation/assertion.h"

#include <functional>
#include <type_traits>
#include <utility>

template<typename Signature> class Hook;
template<typename Signature> class Required;

// A collaborator slot that is never empty: it calls its default until the owner of the
// collaborator installs one, and again once that is taken away (an empty callback installed).
// Callers just call it. The default is the callback the hook is made with; made without one, a
// hook (or one made with an empty callback) does nothing and answers an empty value (false, none,
// an empty list). A hook answering a coroutine's task always takes its default, as an empty task
// cannot be awaited.
//
//     Hook<bool()> isOnline {[] { return true; }};
//     isOnline = [store] { return store->isOnline(); };
//     if (isOnline()) ...
template<typename Result, typename... Args> class Hook<Result(Args...)>
{
public:
    using Callback = std::function<Result(Args...)>;

    Hook()
        requires(std::is_void_v<Result>
                 || (std::is_default_constructible_v<Result>
                     && !requires { typename Result::promise_type; }))
        : m_default([](Args...) { return Result(); })
    { }
    // The own-type test comes first: asking whether a hook converts to a callback of a result
    // type only declared here would need that type complete.
    template<typename Fallback>
    requires(!std::is_same_v<std::remove_cvref_t<Fallback>,
                             Hook> && std::is_constructible_v<Callback, Fallback>)
        Hook(Fallback &&fallback)
        : m_default(std::forward<Fallback>(fallback))
    {
        if constexpr (std::is_void_v<Result>) {
            if (!m_default)
                m_default = [](Args...) {};
        } else if constexpr (std::is_default_constructible_v<Result> && !requires {
                                 typename Result::promise_type;
                             }) {
            if (!m_default)
                m_default = [](Args...) { return Result(); };
        }
    }

    // Installs the callback; an empty one puts the default back.
    template<typename Installed>
    requires(!std::is_same_v<std::remove_cvref_t<Installed>,
                             Hook> && std::is_constructible_v<Callback, Installed>) Hook &
    operator=(Installed &&callback)
    {
        m_installed = std::forward<Installed>(callback);
        return *this;
    }
    void reset() { m_installed = nullptr; }

    Result operator()(Args... args) const { return active()(std::forward<Args>(args)...); }

    // Whether a callback other than the default is installed: what the composition test probes.
    // Callers never need to ask.
    bool isInstalled() const { return static_cast<bool>(m_installed); }

private:
    const Callback &active() const { return m_installed ? m_installed : m_default; }

    Callback m_default;
    Callback m_installed;
};

// A callback its owner must be given when it is made: it has no default constructor, so a
// `Services` aggregate or constructor call that leaves it out fails to compile, where a `Hook`
// left out would quietly keep its default. One given empty (an empty `std::function`, a null
// function pointer) is a broken assertion where it is given. Callers just call it.
//
//     struct Services { Required<bool()> isOnline; };
//     Widget widget {Services {.isOnline = [store] { return store->isOnline(); }}};
template<typename Result, typename... Args> class Required<Result(Args...)>
{
public:
    using Callback = std::function<Result(Args...)>;

    // As for a hook, the own-type test comes first.
    template<typename Given>
    requires(
        !std::is_same_v<
            std::remove_cvref_t<Given>,
            Required> && !std::is_null_pointer_v<std::remove_cvref_t<Given>> && std::is_constructible_v<Callback, Given>)
        Required(Given &&callback)
        : m_callback(std::forward<Given>(callback))
    {
        // Called, an empty callback would only throw, far from whoever left it out.
        TALLOWIN_ASSERT(static_cast<bool>(m_callback), return );
    }

    Result operator()(Args... args) const { return m_callback(std::forward<Args>(args)...); }

private:
    Callback m_callback;
};

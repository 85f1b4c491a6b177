#pragma once

#include "app/app_context.h"

#include <QString>

#include <functional>

namespace TestSupport {

// Watches a context's bootstrap steps while it lives, and gives the observer back as it goes: a
// bootstrap may still step while the program goes, after the test frame whose values the
// observer writes has ended. Declare it after what the observer writes.
class BootstrapWatch
{
public:
    BootstrapWatch(AppContext &context, std::function<void(const QString &step)> observer)
        : m_context(context)
    {
        m_context.setBootstrapObserver(std::move(observer));
    }
    ~BootstrapWatch() { m_context.setBootstrapObserver({}); }
    BootstrapWatch(const BootstrapWatch &) = delete;
    BootstrapWatch &operator=(const BootstrapWatch &) = delete;

private:
    AppContext &m_context;
};

} // namespace TestSupport

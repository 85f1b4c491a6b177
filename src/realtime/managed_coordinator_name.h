#pragma once

#include <QMutex>
#include <QString>

#include <optional>

// The live display name of the workspace-hosted coordinator, written by the roster and read by
// the persona library from any thread. The composition root makes the one instance.
class ManagedCoordinatorName
{
public:
    std::optional<QString> get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_name;
    }
    void set(std::optional<QString> name)
    {
        QMutexLocker lock(&m_mutex);
        m_name = std::move(name);
    }

private:
    mutable QMutex m_mutex;
    std::optional<QString> m_name;
};

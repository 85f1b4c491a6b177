#include "app_context.h"

#include "shell_logging.h"

#include <QPointer>

namespace {
const QString appManagedDeliveryKey = QStringLiteral("tallowin.prefs.appManagedDelivery");
}

AppContext::AppContext(Environment environment)
    : m_info(std::move(environment.info))
{ }

AppContext::~AppContext() = default;

std::unique_ptr<AppContext> AppContext::makeDefault(Environment environment)
{
    const QString defaultsPath = environment.userDefaultsPath;
    std::unique_ptr<AppContext> context(new AppContext(std::move(environment)));
    AppContext &c = *context;

    // Shared plumbing every service below may take.
    c.m_clock = std::make_unique<TallowinKit::SystemClock>();
    c.built(QStringLiteral("SystemClock"));
    c.m_defaults = defaultsPath.isEmpty() ? std::make_unique<UserDefaults>()
                                          : std::make_unique<UserDefaults>(defaultsPath);
    // Registration never overrides a value the user stored.
    c.m_defaults->registerDefaults({{appManagedDeliveryKey, true}});
    c.built(QStringLiteral("UserDefaults"));
    c.m_hub = std::make_unique<ShellNotificationHub>();
    c.built(QStringLiteral("ShellNotificationHub"));
    c.built(QStringLiteral("RoomOpenQuestions"));

    return context;
}

std::unique_ptr<AppContext> AppContext::makeDefault()
{
    return makeDefault(Environment {});
}

std::optional<QString> AppContext::authPublishableKey() const
{
    return m_info.trimmedValue(ApplicationInfo::clerkPublishableKeyKey);
}

std::optional<QString> AppContext::selectedWorkspaceId() const
{
    return m_selection ? m_selection() : std::nullopt;
}

QCoro::Task<> AppContext::refresh()
{
    const auto selected = selectedWorkspaceId();
    if (!selected)
        co_return;
    QPointer<AppContext> self = this;
    const QString id = *selected;
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    SingleFlight::Body body = [self, id]() -> QCoro::Task<> {
        return self && self->m_workspaceRefresh ? self->m_workspaceRefresh(id)
                                                : []() -> QCoro::Task<> { co_return; }();
    };
    co_await m_refreshes.run(id, std::move(body));
}

void AppContext::setLastSyncedAt(const QDateTime &at)
{
    if (m_lastSyncedAt == at)
        return;
    m_lastSyncedAt = at;
    Q_EMIT lastSyncedAtChanged();
}

void AppContext::requestSearchFocus()
{
    ++m_focusSearchToken;
    Q_EMIT focusSearchTokenChanged();
}

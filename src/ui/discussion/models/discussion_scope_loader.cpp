#include "ui/discussion/models/discussion_scope_loader.h"

#include "ui/discussion/models/discussion_screen_scope.h"

#include "discussion/discussion_view_model.h"

#include <QPointer>

DiscussionScopeLoader::DiscussionScopeLoader(const DiscussionScreenScope &scope)
    : m_scope(scope)
{ }

void DiscussionScopeLoader::start()
{
    if (m_started)
        return;
    m_started = true;
    run();
}

void DiscussionScopeLoader::scopeReplaced()
{
    if (m_started)
        run();
}

void DiscussionScopeLoader::setFeedEpoch(int epoch)
{
    if (epoch == m_feedEpoch)
        return;
    m_feedEpoch = epoch;
    if (m_started)
        run();
}

QString DiscussionScopeLoader::feedKey() const
{
    const QString epoch = u'#' + QString::number(m_feedEpoch);
    const DiscussionMode &mode = m_scope.inputs().mode;
    switch (mode.kind()) {
    case DiscussionMode::Kind::Object:
        return QStringLiteral("obj:") + *mode.scopeId() + epoch;
    case DiscussionMode::Kind::Discussion:
        return *mode.scopeId() + epoch;
    case DiscussionMode::Kind::Workspace:
        break;
    }
    return QStringLiteral("general") + epoch;
}

void DiscussionScopeLoader::run()
{
    load(++m_generation);
}

QCoro::Task<> DiscussionScopeLoader::load(int generation)
{
    // Everything before the reload happens at once, so the composer and pills show the new
    // scope while its feed loads.
    Q_EMIT beginning();
    DiscussionViewModel &model = m_scope.model();
    if (!model.followingTail()) {
        model.setFollowingTail(true);
        model.trimWindow(false);
    }
    m_scope.handOver(false);
    Q_EMIT scopeChanged();

    QPointer<DiscussionScopeLoader> self(this);
    co_await model.load();
    if (!self || generation != m_generation)
        co_return;
    Q_EMIT loaded();
}

void DiscussionScopeLoader::reload()
{
    m_scope.model().load();
}

void DiscussionScopeLoader::leave()
{
    DiscussionViewModel &model = m_scope.model();
    model.stopPolling();
    model.resetPagedOlderCount();
    model.trimWindow(true);
    model.dropNewer();
}

void DiscussionScopeLoader::followTailChanged(bool followTail)
{
    // Loading older messages stopped following on purpose: the feed settling at its old bottom
    // before the page is in is not the reader coming back, and must not trim the page away.
    DiscussionViewModel &model = m_scope.model();
    if (followTail == model.followingTail() || (followTail && model.loadingOlder()))
        return;
    model.setFollowingTail(followTail);
    if (followTail)
        model.trimWindow(false);
}

#pragma once

#include "api/list_records.h"
#include "memory/collections/activity_feed.h"
#include "memory/feature_load_state.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>

class APIClient;

// The Activity page's model: the workspace's objects (at most `maxEntries`), relationships and
// source activity, asked for together and merged into one newest-first list of at most
// `maxEntries`. The objects decide the outcome; the other two count as empty when they fail.
// Every load starts from the loading state; cancel() ends the loads in flight (their objects
// request answers `cancelled`, and the page shows loading again). Main thread.
class ActivityViewModel final : public QObject
{
    Q_OBJECT
public:
    ActivityViewModel(APIClient &api, QString workspaceId, int maxEntries,
                      const TallowinKit::Clock &clock, QObject *parent = nullptr);

    APIClient &api() const { return m_api; }
    const QString &workspaceId() const { return m_workspaceId; }
    int maxEntries() const { return m_maxEntries; }
    const QList<ActivityEntry> &entries() const { return m_entries; }
    const FeatureLoadState &state() const { return m_state; }

    QCoro::Task<> load();
    void cancel();

    // The objects a load reads: the first `maxEntries`.
    static RecordsReading objectsReading(const QString &workspaceId, int maxEntries);

Q_SIGNALS:
    void entriesChanged();
    void stateChanged();

private:
    void setState(const FeatureLoadState &state);

    APIClient &m_api;
    const QString m_workspaceId;
    const int m_maxEntries;
    const TallowinKit::Clock &m_clock;
    QList<ActivityEntry> m_entries;
    FeatureLoadState m_state;
    QList<TallowinKit::CancellationToken> m_inFlight;
};

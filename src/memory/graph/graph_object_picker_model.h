#pragma once

#include "api/list_records.h"
#include "foundation/hook.h"
#include "memory/memory_records.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class APIClient;

// The object a picker handed back: its id, its display title and its wire type as sent.
struct PickedObject
{
    QString id;
    QString title;
    QString typeSlug;
    bool operator==(const PickedObject &) const = default;
};

// The object picker's model: every object of the workspace (read 100 a page, the server's
// order), filtered on this computer by the search text (display title or type label), leaving
// out the ids it was told to. Overlapping loads each apply their own answer. Main thread.
class GraphObjectPickerModel final : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Loading, Ready, Failed };
    static constexpr int pageSize = 100;
    // The objects a load reads: all of them, `pageSize` a page.
    static RecordsReading objectsReading(const QString &workspaceId);

    GraphObjectPickerModel(APIClient &api, QString workspaceId, QSet<QString> excluding,
                           QObject *parent = nullptr);

    const QString &workspaceId() const { return m_workspaceId; }
    const QSet<QString> &excluding() const { return m_excluding; }
    Phase phase() const { return m_phase; }
    const QList<MemoryObjectDTO> &objects() const { return m_objects; }
    const QString &query() const { return m_query; }
    // The search field's text, as typed.
    void setQuery(const QString &query);

    // The objects to list: not excluded, and, for a query that is not blank, whose lower-cased
    // title or kind (as the picker shows them) holds it trimmed and lower-cased; in the server's
    // order.
    QList<MemoryObjectDTO> filteredObjects() const;

    // How the picker names an object and its kind; by default its display title and type label.
    Hook<QString(const MemoryObjectDTO &)> titleOf {
        [](const MemoryObjectDTO &object) { return object.displayTitle(); }};
    Hook<QString(const MemoryObjectDTO &)> kindOf {[](const MemoryObjectDTO &object) {
        return object.type.isEmpty() ? QString() : MemoryObjectDTO::typeLabel(object.type);
    }};

    // Every failure, whatever its kind, is Failed; the objects of an earlier load stay.
    QCoro::Task<> load();

Q_SIGNALS:
    void phaseChanged();
    void objectsChanged();
    void queryChanged();

private:
    void setPhase(Phase phase);

    APIClient &m_api;
    const QString m_workspaceId;
    const QSet<QString> m_excluding;
    Phase m_phase = Phase::Loading;
    QList<MemoryObjectDTO> m_objects;
    QString m_query;
};

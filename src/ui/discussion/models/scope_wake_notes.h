#pragma once

#include "discussion/wake_notes.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

class DiscussionScreenScope;

// The coordinator's wake notes of the scope on show: retired for good within the scope,
// withheld for now, or resolved in place (a note keeps its first resolution). Resolved again
// after each scope load and when the events, the roster or the room's board state change; a new
// scope starts with none. Main thread.
class ScopeWakeNotes : public QObject
{
    Q_OBJECT
public:
    explicit ScopeWakeNotes(const DiscussionScreenScope &scope);

    void resolve();
    // A new scope: everything is forgotten, without a signal.
    void clear();

    const QSet<QString> &retired() const { return m_retired; }
    const QSet<QString> &withheld() const { return m_withheld; }
    const QHash<QString, DiscussionWakeNotes::Resolution> &resolved() const { return m_resolved; }
    // The notes the feed leaves out.
    QSet<QString> hidden() const { return m_retired + m_withheld; }
    // "Resolved — replied 42s later" under a note resolved in place.
    std::optional<QString> resolutionCaption(const QString &eventId) const;

Q_SIGNALS:
    // The notes hidden or resolved in place changed.
    void changed();

private:
    const DiscussionScreenScope &m_scope;
    QSet<QString> m_retired;
    QSet<QString> m_withheld;
    QHash<QString, DiscussionWakeNotes::Resolution> m_resolved;
};

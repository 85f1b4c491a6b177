#pragma once

#include "discussion/discussion_agent.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class PersonaReading;

// The agents that belong to something (a room's cards) as overlapping round avatars, at most
// `limit` of them, with a "+N" badge for the ids left over: those beyond the limit, and those
// the roster does not know or names blank. The row is one accessible element naming every
// agent it resolved, or "No agents".
class AgentAvatarStack : public QWidget
{
    Q_OBJECT
public:
    // Each avatar overlaps the one before it by this much.
    static constexpr int overlap = 6;

    struct Entry
    {
        QString id; // the roster agent's own id
        QString name; // trimmed of spaces and tabs
        std::optional<QString> colorHex;
        bool online = false;
        bool operator==(const Entry &) const = default;
    };

    // One entry per id the roster resolves to an agent with a name, in order, repeats kept.
    static QList<Entry> entries(const QStringList &agentIDs, const QList<DiscussionAgent> &roster);
    // The names of every entry joined by ", ", else "No agents".
    static QString spokenLabel(const QList<Entry> &entries);

    AgentAvatarStack(int limit, int size, const PersonaReading *recipes = nullptr,
                     QWidget *parent = nullptr);

    void setAgents(QStringList agentIDs, const QList<DiscussionAgent> &roster);
    const QList<Entry> &shown() const { return m_shown; }
    // The number on the badge, 0 without one.
    int overflow() const { return m_overflow; }
    QSize sizeHint() const override;

private:
    void rebuild();

    const int m_limit;
    const int m_size;
    const PersonaReading *m_recipes;
    QList<Entry> m_entries;
    QList<Entry> m_shown;
    int m_overflow = 0;
    QList<QWidget *> m_children;
};

#pragma once

#include "ui/kit/kit_text.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class AgentUsageRegistry;
class TaskTokenAttribution;

// "· ~12.3k tokens": what the board's cards cost, from the agents' own logs turn by turn, else
// the claim-to-done estimate. Hidden while no card has a figure. Follows the attribution and
// every usage reading. Main thread.
class BoardTokensCaption final : public TWText
{
    Q_OBJECT
public:
    BoardTokensCaption(const TaskTokenAttribution &attribution, const AgentUsageRegistry &usage,
                       QWidget *parent = nullptr);

    // The board's cards.
    void setTaskIDs(const QStringList &taskIDs);
    const QStringList &taskIDs() const { return m_taskIDs; }

    std::optional<qint64> loggedTokens(const QString &cardID) const;
    std::optional<qint64> total() const;
    static QString format(qint64 tokens);

private:
    void refresh();

    const TaskTokenAttribution &m_attribution;
    const AgentUsageRegistry &m_usage;
    QStringList m_taskIDs;
};

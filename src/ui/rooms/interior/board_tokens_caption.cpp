/*
 * Keeps a caption in step with the token total of a list of cards. A change in either source or in
 * the list leads to refresh, which reads the total anew and sets visibility, text and accessible
 * name together.
 */
#include "ui/rooms/interior/board_tokens_caption.h"

#include "rooms/setup/task_token_attribution.h"
#include "ui/kit/tokens.h"
#include "usage/agent_usage_registry.h"

BoardTokensCaption::BoardTokensCaption(const TaskTokenAttribution &attribution,
                                       const AgentUsageRegistry &usage, QWidget *parent)
    : TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, parent)
    , m_attribution(attribution)
    , m_usage(usage)
{
    setObjectName(QStringLiteral("room.board.tokens"));
    setToolTip(BoardTokens::toolTip());
    connect(&attribution, &TaskTokenAttribution::estimateChanged, this,
            &BoardTokensCaption::refresh);
    connect(&usage, &AgentUsageRegistry::changed, this, &BoardTokensCaption::refresh);
    // Sets the first state through the same path as later changes, with no cards listed yet.
    refresh();
}

void BoardTokensCaption::setTaskIDs(const QStringList &taskIDs)
{
    // The comparison includes order, so the same cards in another order count as a change.
    if (m_taskIDs == taskIDs)
        return;
    m_taskIDs = taskIDs;
    refresh();
}

std::optional<qint64> BoardTokensCaption::loggedTokens(const QString &cardID) const
{
    return BoardTokens::loggedTokens(cardID, m_usage.byAgent());
}

std::optional<qint64> BoardTokensCaption::total() const
{
    return BoardTokens::total(m_taskIDs, m_attribution.estimate(), m_usage.byAgent());
}

QString BoardTokensCaption::format(qint64 tokens)
{
    return BoardTokens::format(tokens);
}

void BoardTokensCaption::refresh()
{
    const std::optional<qint64> tokens = total();
    // A missing total hides the caption and empties both texts; a total of 0 would still count as
    // a figure and show.
    setVisible(tokens.has_value());
    setText(tokens ? BoardTokens::captionText(*tokens) : QString());
    setAccessibleName(tokens ? BoardTokens::accessibleText(*tokens) : QString());
}

/*
 * Turns the laid-out height of a message body into an overflow flag and an estimate of hidden
 * lines, and words the fold control from the folded flag.
 */
#include "message_fold_model.h"

#include "ui/kit/accessibility_ids.h"

#include <cmath>

void MessageFoldModel::measure(double height)
{
    // A height of 290 is above 248 and hides (290 - 200) / 18 = 5 lines; a height that fits leaves
    // the earlier count as it was.
    m_bodyOverflows = std::isfinite(height) && height > overflowThreshold;
    if (m_bodyOverflows)
        m_hiddenLines = int(std::lround((height - foldedHeight) / lineHeight));
}

QString MessageFoldModel::controlObjectName() const
{
    return QStringLiteral("chat.messageFold.") + accessibilitySlug(m_messageId);
}

QString MessageFoldModel::controlAccessibleName() const
{
    return m_folded ? QStringLiteral("Show the whole message") : QStringLiteral("Fold the message");
}

QString MessageFoldModel::controlTitle() const
{
    return m_folded ? QStringLiteral("Show more") : QStringLiteral("Show less");
}

QString MessageFoldModel::hiddenLinesText() const
{
    if (!m_folded)
        return {};
    return QStringLiteral("\u00B7 about %1 more line%2")
        .arg(m_hiddenLines)
        .arg(m_hiddenLines == 1 ? QString() : QStringLiteral("s"));
}

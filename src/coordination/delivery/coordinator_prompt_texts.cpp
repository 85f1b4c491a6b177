#include "coordinator_prompt_texts.h"

#include "foundation/text_trimming.h"
#include "tallowin_kit/text_rules.h"

#include <QRegularExpression>

#include <cmath>

QString oneLineForm(const QString &text)
{
    static const QRegularExpression cuts(QStringLiteral("[\\n\\r\\t]"));
    return trimSpacesAndTabs(text.split(cuts, Qt::SkipEmptyParts).join(u' '));
}

QString clippedOneLine(const QString &text, qsizetype limit)
{
    const QString line = oneLineForm(text);
    if (TallowinKit::TextRules::graphemeCount(line) <= limit)
        return line;
    return TallowinKit::TextRules::graphemePrefix(line, limit) + u'…';
}

QString freshnessText(const std::optional<QDateTime> &readAt, const QDateTime &now)
{
    if (!readAt)
        return QStringLiteral("age unknown — not fetched this session");
    const double age = double(readAt->msecsTo(now)) / 1000.0;
    if (std::isnan(age) || age < 10)
        return QStringLiteral("read just now");
    if (age < 120)
        return QStringLiteral("read %1s ago").arg(qint64(age));
    return QStringLiteral("read %1m ago").arg(qint64(age / 60));
}

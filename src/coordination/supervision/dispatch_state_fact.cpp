#include "dispatch_state_fact.h"

#include "coordinator_briefing_texts.h"
#include "tallowin_kit/iso8601_date_parser.h"
#include "tallowin_kit/text_rules.h"

QString singleLine(const QString &text)
{
    QString flattened;
    flattened.reserve(text.size());
    for (const char32_t scalar : text.toUcs4()) {
        switch (QChar::category(scalar)) {
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
            flattened.append(u' ');
            break;
        case QChar::Other_Format:
            break;
        default:
            flattened.append(QString::fromUcs4(&scalar, 1));
        }
    }
    return flattened.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

QString DispatchStateFact::Outstanding::line(const QDateTime &now) const
{
    QString who
        = singleLine((waitingOn.isEmpty() ? targets : waitingOn).join(QStringLiteral(", ")));
    if (who.isEmpty())
        who = QStringLiteral("A teammate");
    QString text = who;
    if (const QString flat = singleLine(ask.value_or(QString())); ask && !flat.isEmpty()) {
        const QString shown = TallowinKit::TextRules::graphemeCount(flat) > 160
            ? TallowinKit::TextRules::graphemePrefix(flat, 159) + u'…'
            : flat;
        text += QStringLiteral(" — \"") + shown + u'"';
    }
    if (taskId && !taskId->isEmpty())
        text += QStringLiteral(" (card ") + *taskId + u')';
    qint64 minutes = ageMin;
    if (const std::optional<QDateTime> asked = TallowinKit::ISO8601DateParser::parse(since))
        minutes = std::max<qint64>(0, asked->secsTo(now) / 60);
    text += QStringLiteral(", waiting %1m").arg(minutes);
    if (const std::optional<QDateTime> due = TallowinKit::ISO8601DateParser::parse(deadline)) {
        text += QStringLiteral(", ") + CoordinatorBriefing::dueText(*due, now);
        if (const QString name = singleLine(declaredBy.value_or(QString())); !name.isEmpty())
            text += QStringLiteral(" (") + name + QStringLiteral("'s estimate)");
    }
    return text;
}

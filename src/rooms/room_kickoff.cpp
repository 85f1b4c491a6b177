/*
 * Builds the checklist a room shows before it starts and the question that goes with it. The
 * personas' needs are merged into item lines, the lines are joined into one sentence, and that
 * sentence can be passed as the question of the readiness object. Item lines and the room title go
 * through the same one-line clean-up, except the lead line, which is taken as given.
 */
#include "rooms/room_kickoff.h"

#include "tallowin_kit/coordination_contract.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

constexpr int longestNeed = 80;
constexpr int shownLines = 6;

// The first `count` user-perceived characters of a text, and whether it had more.
QString firstCharacters(const QString &text, int count, bool *more)
{
    // Counting by grapheme keeps a combined emoji or accented letter from being cut in half.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype cut = 0;
    while (finder.toNextBoundary() != -1) {
        ++seen;
        if (seen == count)
            cut = finder.position();
        // The cut is remembered at the last allowed character, but only one more character proves
        // the text too long: with a count of 80, 80 characters come back whole and 81 come back as
        // the first 80.
        if (seen > count) {
            *more = true;
            return text.left(cut);
        }
    }
    *more = false;
    return text;
}

bool isSpace(QChar c)
{
    // Tabs and line breaks are control characters outside this category; oneLine has already split
    // on them before it trims with this.
    return c == u' ' || c.category() == QChar::Separator_Space;
}

} // namespace

QString RoomKickoff::oneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\t]"));
    // Skipping empty parts turns a run of breaks into one space, so "a\r\n\tb" becomes "a b".
    // Spaces already in the text are kept, and those at the ends are trimmed below.
    const QString joined = text.split(breaks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
    qsizetype begin = 0;
    qsizetype end = joined.size();
    while (begin < end && isSpace(joined.at(begin)))
        ++begin;
    while (end > begin && isSpace(joined.at(end - 1)))
        --end;
    return joined.mid(begin, end - begin);
}

QStringList kickoffChecklistItems(const QList<AgentRecipe> &personas,
                                  const std::optional<QString> &leadLine)
{
    QStringList lines;
    if (leadLine && !leadLine->isEmpty())
        lines << *leadLine;
    struct Need
    {
        QString key;
        QString text;
        QStringList names;
    };
    QList<Need> needs;
    for (const AgentRecipe &persona : personas) {
        for (const QString &need : persona.needs.value_or(QStringList {})) {
            const QString text = RoomKickoff::oneLine(need);
            if (text.isEmpty())
                continue;
            // Needs differing only in case share an entry, which keeps the first spelling and its
            // place in the list. A persona that repeats a need is named once.
            const QString key = text.toLower();
            const auto known = std::find_if(needs.begin(), needs.end(),
                                            [&](const Need &entry) { return entry.key == key; });
            if (known == needs.end())
                needs.append({key, text, {persona.name}});
            else if (!known->names.contains(persona.name))
                known->names << persona.name;
        }
    }
    for (const Need &need : std::as_const(needs)) {
        bool more = false;
        QString text = firstCharacters(need.text, longestNeed, &more);
        if (more) {
            bool ignored = false;
            // Cuts the full text again one character shorter to make room for the ellipsis: 81
            // characters become 79 plus the ellipsis, 80 in all. The names added below are not
            // counted.
            text = firstCharacters(need.text, longestNeed - 1, &ignored) + QChar(0x2026);
        }
        lines << text + QStringLiteral(" (for ") + need.names.join(QStringLiteral(", "))
                + QLatin1Char(')');
    }
    return lines;
}

std::optional<QString> kickoffChecklistText(const QString &roomTitle, const QStringList &items)
{
    if (items.isEmpty())
        return std::nullopt;
    QString shown = items.mid(0, shownLines).join(QStringLiteral("; "));
    // The lead line, when present, is one of the six shown; eight items give six and then "; +2
    // more".
    if (items.size() > shownLines)
        shown += QStringLiteral("; +") + QString::number(items.size() - shownLines)
            + QStringLiteral(" more");
    return QStringLiteral("Before \u201C") + RoomKickoff::oneLine(roomTitle)
        + QStringLiteral("\u201D starts, check these are ready: ") + shown + QLatin1Char('.')
        + QStringLiteral(" Set them up where each agent reads them \u2014 never paste a secret "
                         "into the chat.");
}

QJsonObject kickoffReadiness(const QString &roomID, const QString &question, const QString &agentID)
{
    namespace Contract = TallowinKit::CoordinationContract;
    const QJsonArray options {
        QJsonObject {
            {QStringLiteral("id"), Contract::readyAnswer},
            {QStringLiteral("label"), QStringLiteral("Everything's ready")},
            {QStringLiteral("detail"),
             QStringLiteral("Start the room; the coordinator hands out the first cards.")}},
        QJsonObject {{QStringLiteral("id"), Contract::holdAnswer},
                     {QStringLiteral("label"), QStringLiteral("Hold the room")},
                     {QStringLiteral("detail"),
                      QStringLiteral("Nobody is asked to start until you resume the board.")}}};
    // The id is built from the room id alone, so asking again for the same room gives the same id
    // whatever the question or agent.
    return {{QStringLiteral("id"), Contract::kickoffKeyPrefix + roomID},
            {QStringLiteral("question"), question},
            {QStringLiteral("agent_id"), agentID},
            {QStringLiteral("needs"), QStringLiteral("access")},
            {QStringLiteral("options"), options}};
}

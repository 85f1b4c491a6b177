#include "agents/terminal/terminal_attention.h"

#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_text.h"

#include <QRegularExpression>

namespace TerminalAttention {

namespace {
const QStringList &phrases()
{
    static const QStringList all {"(y/n)",
                                  "[y/n]",
                                  "(y/n/a)",
                                  "[y/n/a]",
                                  "(yes/no)",
                                  "[yes/no]",
                                  "y/n]",
                                  "(y/n",
                                  "yes/no?",
                                  "press enter to continue",
                                  "press any key to continue",
                                  "press enter to",
                                  "run this command?",
                                  "not in allowlist",
                                  "to allowlist?",
                                  "run (once)",
                                  "(esc or n)",
                                  "allow command?",
                                  "allow once",
                                  "new mcp server found",
                                  "use this mcp server",
                                  "tool calls require approval",
                                  "continue without using",
                                  "do you trust the files"};
    return all;
}
} // namespace

bool detect(const QString &text)
{
    static const QRegularExpression csi(QStringLiteral("\\x1b\\[[0-9;?]*[ -/]*[@-~]"));
    static const QRegularExpression osc(QStringLiteral("\\x1b\\][^\\x07]*\\x07"));
    static const QRegularExpression twoChar(QStringLiteral("\\x1b[@-_]"));
    QString plain = text;
    plain.remove(csi).remove(osc).remove(twoChar).remove(QLatin1Char('\r'));
    const QString tail = TerminalText::tail(plain, 900).toLower();
    if (tail.isEmpty())
        return false;
    for (const QString &phrase : phrases()) {
        if (tail.contains(phrase))
            return true;
    }
    if (TerminalStallDiagnosis::blockingPromptLabel(text))
        return true;
    return TerminalStallDiagnosis::looksLikeChoiceMenu(tail)
        || TerminalStallDiagnosis::looksLikeSelectionMenu(plain);
}

Need need(const QString &screen)
{
    const std::optional<QString> label = TerminalStallDiagnosis::blockingPromptLabel(screen);
    if (!label)
        return Need::Answer;
    if (*label == TerminalStallDiagnosis::signInLabel())
        return Need::SignIn;
    return TerminalStallDiagnosis::isTrustLabel(*label) ? Need::FolderTrust : Need::Answer;
}

bool ScreenMark::changedBeyondStatus(const QStringList &rows,
                                     const std::function<bool(const QString &)> &isStatusRow)
{
    const std::optional<QStringList> seen = std::exchange(m_rows, rows);
    if (!seen || seen->size() != rows.size())
        return true;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QString &before = seen->at(r);
        const QString &after = rows.at(r);
        if (before != after && !(isStatusRow(before) && isStatusRow(after)))
            return true;
    }
    return false;
}

bool ScreenReading::detect(const QString &screen,
                           const std::function<bool(const QString &)> &isStatusRow)
{
    if (m_mark.changedBeyondStatus(screen.split(QLatin1Char('\n')), isStatusRow)) {
        m_asks = TerminalAttention::detect(screen);
        ++m_runs;
    }
    return m_asks;
}

} // namespace TerminalAttention

TerminalAttentionCenter::TerminalAttentionCenter(std::function<bool()> isAppActive, QObject *parent)
    : QObject(parent)
    , m_isAppActive(std::move(isAppActive))
{ }

void TerminalAttentionCenter::update(const QString &paneID, bool needsAttention)
{
    const bool appActive = m_isAppActive();
    const bool wasActive = m_active.contains(paneID);
    if (needsAttention)
        m_active.insert(paneID);
    else
        m_active.remove(paneID);
    const bool newlyRaised = needsAttention && !wasActive && !appActive;
    const int count = static_cast<int>(m_active.size());
    if (count != m_pendingCount) {
        m_pendingCount = count;
        Q_EMIT pendingCountChanged(count);
    }
    if (newlyRaised)
        m_onNew(paneID);
}

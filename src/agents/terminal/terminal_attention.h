#pragma once

#include "foundation/hook.h"
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace TerminalAttention {

enum class AttentionSource { Heuristic, External };

// What a pane that asks the human waits for: an answer of any kind, a sign-in to its coding
// tool, the trust of the folder it runs in, or its input line emptied (it holds text the typing
// could not clear, so no work is typed into it).
enum class Need { Answer, SignIn, FolderTrust, InputLine };

// Whether a pane's recent output or screen asks the human something.
bool detect(const QString &text);
// The text as that test reads it: without CSI and OSC sequences, without what is left of a cut
// one (ESC and one character in @.._), and without carriage returns.
QString plainText(const QString &text);
// What a screen that asks waits for.
Need need(const QString &screen);
// Whether `after` is `before` drawn again with other numbers or another spinner glyph in place
// (a symbol that is no option's cursor mark, or a middle dot): a spinner's or a timer's next
// frame, which asks nothing the line did not ask before.
bool sameLineAnotherFrame(QStringView before, QStringView after);

// The rows a pane's attention test last read. A CLI at work redraws its status line (a spinner,
// a timer) several times a second and nothing else; what that line says asks nobody anything,
// so the test is due again only once another row changed. A row the CLI's status test does not
// know counts as a status line while it changes from frame to frame (`sameLineAnotherFrame`).
class ScreenMark
{
public:
    // How rows differ from the mark: not at all, only in rows that are status rows both before
    // and after or were drawn as another frame of themselves, or beyond them (a changed row count,
    // the first call and the first after reset() count as beyond).
    enum class Change { None, StatusLine, BeyondStatus };

    // The mark moves to `rows` either way.
    Change compare(const QStringList &rows,
                   const std::function<bool(const QString &)> &isStatusRow);
    bool changedBeyondStatus(const QStringList &rows,
                             const std::function<bool(const QString &)> &isStatusRow)
    {
        return compare(rows, isStatusRow) == Change::BeyondStatus;
    }
    void reset() { m_rows.reset(); }

private:
    std::optional<QStringList> m_rows;
    // Per marked row whether it is a status row: 1 or 0, -1 not asked yet.
    QList<signed char> m_status;
};

// A pane's screen-wide attention test, run again only once a row beyond the status line changed.
class ScreenReading
{
public:
    bool detect(const QString &screen, const std::function<bool(const QString &)> &isStatusRow);
    void reset() { m_mark.reset(); }
    // How many times the test itself ran (a reading that kept the last answer counts none).
    int runs() const { return m_runs; }

private:
    ScreenMark m_mark;
    bool m_asks = false;
    int m_runs = 0;
};

} // namespace TerminalAttention

// Which panes need the human now. The composition root makes one and hands it out.
class TerminalAttentionCenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
public:
    // `isAppActive` is required.
    explicit TerminalAttentionCenter(std::function<bool()> isAppActive, QObject *parent = nullptr);

    int pendingCount() const { return m_pendingCount; }
    // Called for every change of a pane's attention mark.
    void update(const QString &paneID, bool needsAttention);
    // Fires when a pane newly needs the human while the application is in the background.
    void setOnNewAttention(std::function<void(const QString &)> hook) { m_onNew = std::move(hook); }
    bool hasNewAttentionHook() const { return m_onNew.isInstalled(); }

Q_SIGNALS:
    void pendingCountChanged(int count);

private:
    std::function<bool()> m_isAppActive;
    Hook<void(const QString &)> m_onNew;
    QSet<QString> m_active;
    int m_pendingCount = 0;
};

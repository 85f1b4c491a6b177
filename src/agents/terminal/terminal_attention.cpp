/*
 * Decides whether a pane's screen is asking a person something, and counts the panes that are. The
 * detection strips terminal control sequences, then looks for known phrases, blocking prompts and
 * menus. ScreenReading repeats that work only after ScreenMark reports a change beyond the status
 * line, and otherwise returns its last answer. TerminalAttentionCenter takes the resulting yes or
 * no for each pane, keeps the set of asking panes and announces changes.
 */
#include "agents/terminal/terminal_attention.h"

#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_text.h"

namespace TerminalAttention {

namespace {
// Entries must be lower case, since they are searched for in lowered text. Some are fragments on
// purpose: "(y/n" also finds "(y/n/always)".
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
constexpr char16_t esc = 0x1B;
constexpr char16_t bel = 0x07;

bool within(QChar c, char16_t low, char16_t high)
{
    return c.unicode() >= low && c.unicode() <= high;
}

// One left-to-right pass per kind of sequence, each removing what its pattern matches
// (leftmost, without overlap), then the carriage returns: CSI "ESC [ [0-9;?]* [ -/]* [@-~]",
// OSC "ESC ] [^BEL]* BEL", then ESC followed by one character in @.._ (the rest of a cut one).
QString withoutCsi(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) == esc && i + 1 < n && text.at(i + 1) == u'[') {
            qsizetype j = i + 2;
            while (j < n
                   && (within(text.at(j), u'0', u'9') || text.at(j) == u';' || text.at(j) == u'?'))
                ++j;
            while (j < n && within(text.at(j), 0x20, 0x2F))
                ++j;
            // Only a sequence with its final character is dropped. In ESC "[1;31m" the scan passes
            // "1;31" and ends on "m"; the loop's own step then moves past it. A cut sequence is
            // copied as it stands.
            if (j < n && within(text.at(j), 0x40, 0x7E)) {
                i = j;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QString withoutOsc(const QString &text)
{
    if (!text.contains(QChar(bel)))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) == esc && i + 1 < n && text.at(i + 1) == u']') {
            const qsizetype end = text.indexOf(QChar(bel), i + 2);
            // With no BEL ahead, no later OSC can be complete either, so the rest is kept and the
            // pass ends.
            if (end < 0) {
                out += QStringView(text).mid(i);
                break;
            }
            i = end;
            continue;
        }
        out += text.at(i);
    }
    return out;
}

QString withoutEscPairsAndReturns(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // The range includes "[" and "]", so this pass must run after the CSI and OSC ones. Run
        // first, it would take the ESC and bracket from each sequence and leave remains such as
        // "1;31m" in the text.
        if (c == esc && i + 1 < n && within(text.at(i + 1), 0x40, 0x5F)) {
            ++i;
            continue;
        }
        out += c;
    }
    out.remove(QLatin1Char('\r'));
    return out;
}

// A spinner's glyph: a symbol that is no option's cursor mark, or the middle dot among them.
bool isSpinnerGlyph(QChar c)
{
    // The middle dot is punctuation in Unicode, so the category test below would miss it.
    if (c == u'\u00B7')
        return true;
    return c.category() == QChar::Symbol_Other && c != u'\u276F' && c != u'\u25B6';
}

} // namespace

// Compares two rows while treating a run of digits as equal to another run of any length, and one
// spinner glyph as equal to another. "✳ 9s" and "✶ 10s" are the same line; "9s" and "9m" are not.
// Both rows must be used up together, so added text counts as a difference.
bool sameLineAnotherFrame(QStringView before, QStringView after)
{
    const qsizetype n = before.size();
    const qsizetype m = after.size();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n && j < m) {
        const QChar b = before.at(i);
        const QChar a = after.at(j);
        if (b.isDigit() && a.isDigit()) {
            while (i < n && before.at(i).isDigit())
                ++i;
            while (j < m && after.at(j).isDigit())
                ++j;
            continue;
        }
        if (b != a && !(isSpinnerGlyph(b) && isSpinnerGlyph(a)))
            return false;
        ++i;
        ++j;
    }
    return i == n && j == m;
}

QString plainText(const QString &text)
{
    if (!text.contains(QChar(esc))) {
        QString plain = text;
        return plain.remove(QLatin1Char('\r'));
    }
    // CSI goes first, then OSC, and the bare ESC pairs last, since they would break up the longer
    // sequences.
    return withoutEscPairsAndReturns(withoutOsc(withoutCsi(text)));
}

bool detect(const QString &text)
{
    const QString plain = plainText(text);
    // Phrases and numbered menus are sought in the last 900 characters only, so that a question
    // further up, already answered, does not count.
    const QString tail = TerminalText::tail(plain, 900).toLower();
    if (tail.isEmpty())
        return false;
    for (const QString &phrase : phrases()) {
        if (tail.contains(phrase))
            return true;
    }
    // This gets the text as it came and cuts its own, longer tail.
    if (TerminalStallDiagnosis::blockingPromptLabel(text))
        return true;
    // The selection test gets the plain text rather than the short tail, so a menu taller than 900
    // characters can still be seen. It also relies on the carriage returns being gone, as they
    // would put empty lines between options.
    return TerminalStallDiagnosis::looksLikeChoiceMenu(tail)
        || TerminalStallDiagnosis::looksLikeSelectionMenu(plain);
}

// Says what kind of answer is due, not whether one is: a screen that asks nothing also gives
// Answer.
Need need(const QString &screen)
{
    const std::optional<QString> label = TerminalStallDiagnosis::blockingPromptLabel(screen);
    if (!label)
        return Need::Answer;
    if (*label == TerminalStallDiagnosis::signInLabel())
        return Need::SignIn;
    return TerminalStallDiagnosis::isTrustLabel(*label) ? Need::FolderTrust : Need::Answer;
}

ScreenMark::Change ScreenMark::compare(const QStringList &rows,
                                       const std::function<bool(const QString &)> &isStatusRow)
{
    // A first screen or a new row count leaves nothing to compare row by row. The mark is taken
    // anew, each row's status is set to unknown (-1), and the change counts as beyond the status
    // line.
    if (!m_rows || m_rows->size() != rows.size()) {
        m_rows = rows;
        m_status = QList<signed char>(rows.size(), -1);
        return Change::BeyondStatus;
    }
    // The same list the mark was taken from, not written since.
    if (m_rows->constData() == rows.constData())
        return Change::None;
    // The mark moves row by row in a list of its own: one it shared with the caller would be
    // copied whole each time the caller writes a row of its list in place.
    QString *marked = nullptr;
    // Can rise from None to StatusLine to BeyondStatus but never falls back, so one real change
    // outweighs any number of spinner turns.
    Change change = Change::None;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QString &after = rows.at(r);
        if (m_rows->at(r) == after)
            continue;
        if (!marked)
            marked = m_rows->data();
        QString &before = marked[r];
        // The result is settled, so the remaining rows are only copied. Their status is forgotten,
        // not tested, which saves calls to isStatusRow.
        if (change == Change::BeyondStatus) {
            m_status[r] = -1;
        } else {
            // The old row is tested only when its status is unknown; 1 means a status row and 0
            // means not.
            if (m_status.at(r) < 0)
                m_status[r] = isStatusRow(before) ? 1 : 0;
            const bool wasStatus = m_status.at(r) == 1;
            // Both the old and the new row must pass. A status row replaced by a question is thus
            // a change beyond the status line.
            const bool isStatus = wasStatus && isStatusRow(after);
            if (!isStatus && sameLineAnotherFrame(before, after)) {
                // A counter or a glyph turned in a row the CLI's status test does not know: a
                // spinner of its own. Nothing that asks is drawn by a glyph or a digit alone.
                m_status[r] = wasStatus ? -1 : 0;
                change = Change::StatusLine;
            } else {
                // If the old row was no status row, the new one was never tested, so its status
                // goes back to unknown.
                m_status[r] = wasStatus ? (isStatus ? 1 : 0) : -1;
                change = isStatus ? Change::StatusLine : Change::BeyondStatus;
            }
        }
        // Done for every changed row, even after the result is settled, so that the next
        // comparison starts from this screen.
        before = after;
    }
    return change;
}

bool ScreenReading::detect(const QString &screen,
                           const std::function<bool(const QString &)> &isStatusRow)
{
    // The remembered rows and answer belong to one series of screens, so each pane needs a reading
    // of its own. The first screen always runs the detection.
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

// Safe to repeat: raising the same pane twice leaves the count at 1 and reports it once. A pane
// raised while the app is active is counted but not passed to m_onNew, and later calls stay silent
// too until it is cleared and raised again.
void TerminalAttentionCenter::update(const QString &paneID, bool needsAttention)
{
    const bool appActive = m_isAppActive();
    // Must be read before the set changes, or a newly raised pane would look like an old one.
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
    // Comes after the signal, so m_pendingCount already includes this pane when m_onNew runs.
    if (newlyRaised)
        m_onNew(paneID);
}

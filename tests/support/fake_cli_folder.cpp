/*
 * Installs the fake CLI as links in a bin folder under the test home, points the environment at
 * it, and reads back the log each persona leaves. The constructor must run before the code under
 * test looks up a CLI, since it is what changes PATH. All the queries go through log(), which
 * reads and parses the whole file anew, so two queries in a row may see different amounts of it.
 */
#include "fake_cli_folder.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>

namespace TestSupport {

namespace {

QByteArray unescapeLog(const QByteArray &text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
        } else if (text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
            out += static_cast<char>(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

const QStringList &FakeCliFolder::personas()
{
    // Built on first use, so it is ready when the constructor's default argument asks for it.
    static const QStringList all {"claude", "codex", "cursor-agent", "agy", "ollama"};
    return all;
}

FakeCliFolder::FakeCliFolder(const QStringList &installed)
    : m_root(testHome() + QStringLiteral("/fake-cli"))
    , m_bin(m_root + QStringLiteral("/bin"))
{
    // Creates m_root as well, being its parent; the scenario files and logs live there.
    QDir().mkpath(m_bin);
    for (const QString &persona : installed)
        QFile::link(buildTreePath(QStringLiteral(TALLOWIN_FAKE_CLI_PROGRAM)), programPath(persona));
    setTestEnv("FAKE_CLI_HOME", m_root);
    // Our folder goes first so that the fake is found before a real CLI of the same name.
    setTestEnv("PATH", m_bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    // Login shells reset PATH from /etc/profile, then read the home's .profile.
    QFile profile(testHome() + QStringLiteral("/.profile"));
    if (profile.open(QIODevice::Append))
        profile.write(QStringLiteral("PATH=\"%1:$PATH\"\nexport PATH\n").arg(m_bin).toUtf8());
}

QString FakeCliFolder::programPath(const QString &persona) const
{
    return m_bin + QLatin1Char('/') + persona;
}

// Truncating drops the whole earlier scenario, so keys set by a previous call do not carry over.
void FakeCliFolder::setScenario(const QString &persona, const QString &scenario) const
{
    QFile file(m_root + QLatin1Char('/') + persona + QStringLiteral(".scenario"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(scenario.toUtf8());
}

QList<FakeCliFolder::LogEntry> FakeCliFolder::log(const QString &persona) const
{
    QList<LogEntry> entries;
    QFile file(m_root + QLatin1Char('/') + persona + QStringLiteral(".log"));
    // A persona that has not written a log yet reads as one with no entries.
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QList<QByteArray> lines = file.readAll().split('\n');
    // The fake may be writing its newest line as we read: only whole lines count.
    lines.removeLast();
    for (const QByteArray &line : lines) {
        // A line is the time, the kind and the payload, parted by the first two spaces; later
        // spaces belong to the payload. "120 in a b" gives 120, "in" and "a b".
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = line.indexOf(' ', first + 1);
        if (first < 0 || second < 0)
            continue;
        entries.append({line.left(first).toLongLong(),
                        QString::fromUtf8(line.mid(first + 1, second - first - 1)),
                        unescapeLog(line.mid(second + 1))});
    }
    return entries;
}

QByteArray FakeCliFolder::received(const QString &persona) const
{
    QByteArray all;
    for (const LogEntry &entry : log(persona)) {
        if (entry.kind == QLatin1String("in"))
            all += entry.payload;
    }
    return all;
}

qsizetype FakeCliFolder::entersAfterSubmission(const QString &persona) const
{
    qsizetype enters = 0;
    bool submitted = false;
    for (const LogEntry &entry : log(persona)) {
        // Set before the count, but a submit entry is not itself input, so counting begins with
        // the next "in" entry. After a submit, an input of two carriage returns counts as 2.
        submitted = submitted || entry.kind == QLatin1String("submit");
        if (submitted && entry.kind == QLatin1String("in"))
            enters += entry.payload.count('\r');
    }
    return enters;
}

// An empty result means either that the event is absent or that no input followed it; hasEvent
// tells the two apart. Later events with the same prefix do not restart the collection.
QByteArray FakeCliFolder::receivedAfterEvent(const QString &persona, const QByteArray &event) const
{
    QByteArray after;
    bool seen = false;
    for (const LogEntry &entry : log(persona)) {
        if (entry.kind == QLatin1String("event") && entry.payload.startsWith(event))
            seen = true;
        else if (seen && entry.kind == QLatin1String("in"))
            after += entry.payload;
    }
    return after;
}

bool FakeCliFolder::hasEvent(const QString &persona, const QByteArray &event) const
{
    for (const LogEntry &entry : log(persona)) {
        if (entry.kind == QLatin1String("event") && entry.payload.startsWith(event))
            return true;
    }
    return false;
}

} // namespace TestSupport

/*
 * Manages the desktop autostart entry that starts the application as a background host. The file
 * on disk is the source of the status: it is parsed, its Exec line is split back into arguments,
 * and the result is compared with what a hosting start needs. Switching the item on or off reads
 * the status, writes or removes the file if needed, then reads the status again. The free
 * functions that build and split an Exec value are inverses and must change together, since an
 * entry written here is later judged by the same parser.
 */
#include "login_item_service.h"

#include "hosting_launch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// One of these in an argument puts the whole argument in quotes. The percent sign is not among
// them, as it is doubled separately with or without quotes.
const QString reservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

bool needsQuotes(const QString &argument)
{
    // Without quotes an empty argument would vanish between the separating spaces.
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reservedCharacters.contains(c))
            return true;
    }
    return false;
}

QString quoted(const QString &argument)
{
    QString out;
    out.reserve(argument.size() + 2);
    out += u'"';
    for (const QChar c : argument) {
        // These four keep a special meaning inside double quotes, so each gets a backslash; the
        // other reserved characters are harmless once quoted.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// The string-value escapes, applied after the quoting.
QString escapedStringValue(const QString &text)
{
    // A backslash is thus doubled twice on its way to the file: a\b is quoted as "a\\b" and stored
    // as "a\\\\b". Reading must undo the two layers in reverse order.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString unescapedStringValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else {
            // Not a string escape: left for the quoting rules.
            out += c;
            // Both characters are kept, so \" reaches the argument parser still escaped and does
            // not close the quotes.
            out += next;
        }
        ++i;
    }
    return out;
}

// The keys of the "[Desktop Entry]" group; none when the file has no such group.
std::optional<QHash<QString, QString>> desktopEntryGroup(const QByteArray &bytes)
{
    QHash<QString, QString> keys;
    bool inGroup = false;
    bool found = false;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Another group's header ends the reading, so an Exec line of a later group can't replace
        // the main one.
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            found = found || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines without "=" and lines whose key is empty, where "=" stands at position 0.
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first value of a repeated key wins.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return found ? std::optional(keys) : std::nullopt;
}

bool programRuns(const QString &program)
{
    // An absolute path must be an executable file, as a folder can carry the executable bit too;
    // anything else is searched for in the PATH.
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace

QString loginItemStatusText(LoginItemStatus status)
{
    switch (status) {
    case LoginItemStatus::Enabled:
        return QStringLiteral("enabled");
    case LoginItemStatus::NotRegistered:
        return QStringLiteral("notRegistered");
    case LoginItemStatus::NotFound:
        return QStringLiteral("notFound");
    case LoginItemStatus::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<LoginItemStatus> loginItemStatusFromText(const QString &text)
{
    // Searching through the writing function keeps both directions in step, provided a new status
    // is also added to the list.
    for (const LoginItemStatus status : allLoginItemStatuses()) {
        if (loginItemStatusText(status) == text)
            return status;
    }
    return std::nullopt;
}

const QList<LoginItemStatus> &allLoginItemStatuses()
{
    static const QList<LoginItemStatus> all {LoginItemStatus::Enabled,
                                             LoginItemStatus::NotRegistered,
                                             LoginItemStatus::NotFound, LoginItemStatus::Unknown};
    return all;
}

QString desktopEntryExecValue(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments) {
        QString part = needsQuotes(argument) ? quoted(argument) : argument;
        // A single percent sign starts a field code in an Exec line, so a literal one is doubled:
        // 50%.sh is written as 50%%.sh.
        parts.append(part.replace(u'%', QStringLiteral("%%")));
    }
    return escapedStringValue(parts.join(u' '));
}

std::optional<QStringList> desktopEntryExecArguments(const QString &value)
{
    // The string escapes come off first, over the whole value, and only then are quotes and spaces
    // interpreted.
    const QString text = unescapedStringValue(value);
    QStringList arguments;
    QString current;
    // Tracked apart from the collected text, so that "" yields an empty argument while a run of
    // spaces yields none.
    bool inArgument = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < text.size()
                       && QStringLiteral("\"`$\\").contains(text.at(i + 1))) {
                // Drops the backslash and takes the next character literally, moving the index
                // past it so that an escaped quote can't end the quoting.
                current += text.at(++i);
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments.append(std::exchange(current, QString()));
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == u'"')
            inQuotes = true;
        else
            current += c;
    }
    // A quote left open makes the whole value unreadable, not just its last argument.
    if (inQuotes)
        return std::nullopt;
    if (inArgument)
        arguments.append(current);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

LoginItemService::LoginItemService(Place place, std::function<void(const QString &line)> diag,
                                   QObject *parent)
    : QObject(parent)
    , m_place(std::move(place))
    , m_diag(std::move(diag))
{ }

QString LoginItemService::standardAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart");
}

QString LoginItemService::entryPath() const
{
    return QDir(m_place.autostartFolder)
        .filePath(m_place.applicationId + QStringLiteral("-hosting.desktop"));
}

QByteArray LoginItemService::entryText() const
{
    const QString exec
        = desktopEntryExecValue({m_place.program, QString::fromLatin1(hostingLaunchArgument)});
    // The Exec text goes in through a single arg call, which does not search the inserted text for
    // place markers, so percent signs in the program path survive.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Dizuri\n"
                                        "Comment=Keeps Dizuri hosting with no window open\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(exec);
    return text.toUtf8();
}

LoginItemStatus LoginItemService::currentStatus() const
{
    QFile file(entryPath());
    if (!file.exists())
        return LoginItemStatus::NotRegistered;
    if (!file.open(QIODevice::ReadOnly))
        return LoginItemStatus::Unknown;
    // From here on, content that doesn't look like a hosting entry gives Unknown, not
    // NotRegistered: a file is there, but what it does can't be told.
    const std::optional<QHash<QString, QString>> group = desktopEntryGroup(file.readAll());
    if (!group || group->value(QStringLiteral("Type")) != QLatin1String("Application"))
        return LoginItemStatus::Unknown;
    // Turned off in the desktop's startup settings: the entry is there but will not run.
    if (group->value(QStringLiteral("Hidden")) == QLatin1String("true")
        || group->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return LoginItemStatus::NotRegistered;
    // A missing Exec key reads as an empty value and gives an empty list, which the next check
    // must catch before the first argument is used.
    const std::optional<QStringList> arguments
        = desktopEntryExecArguments(group->value(QStringLiteral("Exec")));
    if (!arguments || arguments->isEmpty() || !isHostingLaunch(*arguments))
        return LoginItemStatus::Unknown;
    // The entry is well formed at this point; NotFound means that the program it names is gone or
    // can't be executed.
    return programRuns(arguments->first()) ? LoginItemStatus::Enabled : LoginItemStatus::NotFound;
}

void LoginItemService::refreshStatus()
{
    setStatus(currentStatus());
}

void LoginItemService::setEnabled(bool enabled)
{
    // The file may have been changed outside the application since the last reading, so the
    // decision rests on a fresh status.
    refreshStatus();
    std::optional<QString> failure;
    QString verb;
    // Enabling writes the entry for every status but Enabled, and so replaces one that was
    // switched off or names a missing program. Disabling removes only an entry that is Enabled.
    if (enabled && m_status != LoginItemStatus::Enabled) {
        verb = QStringLiteral("register");
        failure = registerEntry();
    } else if (!enabled && m_status == LoginItemStatus::Enabled) {
        verb = QStringLiteral("unregister");
        failure = unregisterEntry();
    }
    if (failure)
        m_diag(QStringLiteral("[hosting] login item ") + verb + QStringLiteral(" failed: ")
               + *failure);
    // Also runs when nothing failed or nothing had to be done, which clears an earlier error.
    setLastError(failure);
    // Read from disk again instead of assumed, so a failed write or removal can't be shown as
    // done.
    refreshStatus();
}

std::optional<QString> LoginItemService::registerEntry() const
{
    if (!QDir().mkpath(m_place.autostartFolder))
        return QStringLiteral("Could not create the folder %1.").arg(m_place.autostartFolder);
    // QSaveFile writes to a temporary file and replaces the entry only at commit, so a failure
    // part-way leaves the previous entry whole.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not write %1: %2").arg(entryPath(), file.errorString());
    const QByteArray text = entryText();
    if (file.write(text) != text.size() || !file.commit())
        return QStringLiteral("Could not write %1: %2").arg(entryPath(), file.errorString());
    return std::nullopt;
}

std::optional<QString> LoginItemService::unregisterEntry() const
{
    QFile file(entryPath());
    if (!file.remove())
        return QStringLiteral("Could not remove %1: %2").arg(entryPath(), file.errorString());
    return std::nullopt;
}

void LoginItemService::setStatus(LoginItemStatus status)
{
    if (status == m_status)
        return;
    // Stored before the signal, so that a slot reading the status sees the new value; an unchanged
    // status returns earlier and emits nothing.
    m_status = status;
    Q_EMIT statusChanged();
}

void LoginItemService::setLastError(std::optional<QString> error)
{
    if (error == m_lastError)
        return;
    m_lastError = std::move(error);
    Q_EMIT lastErrorChanged();
}

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the desktop will do at login about the hosting start. The raw values are the case names.
enum class LoginItemStatus { Enabled, NotRegistered, NotFound, Unknown };

QString loginItemStatusText(LoginItemStatus status);
// None for a text that is not one of the four names.
std::optional<LoginItemStatus> loginItemStatusFromText(const QString &text);
const QList<LoginItemStatus> &allLoginItemStatuses();

// One Exec value of a desktop entry: each argument quoted when the Desktop Entry rules ask
// (reserved characters), '"', '`', '$' and '\' escaped inside the quotes, '%' doubled, and the
// result escaped as a string value ("\\", "\n", "\t", "\r").
QString desktopEntryExecValue(const QStringList &arguments);
// The arguments of an Exec value as written by the rules above; none when its quoting is broken.
std::optional<QStringList> desktopEntryExecArguments(const QString &value);

// The login item that starts this program with "--hosting-launch" when the person logs in: an
// XDG autostart entry "<application id>-hosting.desktop" in the autostart folder, written
// whole or not at all. The entry changes only through `setEnabled`, never on its own. Main
// thread; one for the process, held by the hosting services.
class LoginItemService final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoginItemStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
public:
    struct Place
    {
        // "$XDG_CONFIG_HOME/autostart".
        QString autostartFolder;
        // The application id the entry is named after ("com.tallowin.desktop").
        QString applicationId;
        // The absolute path of the program the entry starts.
        QString program;
    };

    // "$XDG_CONFIG_HOME/autostart" (by default "~/.config/autostart").
    static QString standardAutostartFolder();

    // `diag` takes the failure lines.
    LoginItemService(Place place, std::function<void(const QString &line)> diag,
                     QObject *parent = nullptr);

    // The entry's file.
    QString entryPath() const;
    const Place &place() const { return m_place; }

    // The entry as it is on disk now; changes nothing. No file: not registered; a valid entry
    // whose program is gone: not found; a valid entry whose program exists and runs: enabled;
    // anything else (unreadable, malformed, another command): unknown.
    LoginItemStatus currentStatus() const;
    // Reads the entry again into `status`.
    void refreshStatus();
    // Brings the entry in line with the switch: writes it when turning on unless it is already
    // enabled, removes it when turning off while it is enabled. A failure is kept in `lastError`
    // and logged as "[hosting] login item register failed: …" (or unregister); nothing retries.
    void setEnabled(bool enabled);

    LoginItemStatus status() const { return m_status; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    // The entry's whole text for this program.
    QByteArray entryText() const;

Q_SIGNALS:
    void statusChanged();
    void lastErrorChanged();

private:
    // None on success, else the failure's description.
    std::optional<QString> registerEntry() const;
    std::optional<QString> unregisterEntry() const;
    void setStatus(LoginItemStatus status);
    void setLastError(std::optional<QString> error);

    Place m_place;
    std::function<void(const QString &)> m_diag;
    LoginItemStatus m_status = LoginItemStatus::Unknown;
    std::optional<QString> m_lastError;
};

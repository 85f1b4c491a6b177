#pragma once

#include <QObject>
#include <QSettings>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// The user defaults: a thin wrapper over QSettings with registered defaults and a change signal.
// The composition root makes one and hands it out; tests make their own over a temporary file.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    // Over the user's settings file (~/.config/Tallowin/Tallowin.conf).
    explicit UserDefaults(QObject *parent = nullptr);
    // Over a given settings file (tests, tools).
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);

    // Values returned while a key holds nothing. Later registrations of a key win.
    void registerDefaults(const QVariantMap &defaults);

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const; // stored, not only registered
    // A stored bool as it is, a number when not zero, a text when it is "true", "yes" or a
    // non-zero number (any case), anything else false; `fallback` only while nothing is stored
    // or registered.
    bool boolValue(const QString &key, bool fallback = false) const;
    int intValue(const QString &key, int fallback = 0) const;
    double doubleValue(const QString &key, double fallback = 0) const;
    QString stringValue(const QString &key, const QString &fallback = {}) const;
    QStringList stringListValue(const QString &key) const;

    // Stores `value`; emits changed(key) when the stored value differs.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Every stored key under a prefix ("tallowin.prefs."), sorted.
    QStringList keys(const QString &prefix = {}) const;
    void sync();
    // Removes every stored key and the settings file itself; registered defaults stay. Emits
    // nothing: it serves a reset that leaves the whole state behind.
    void clear();

    // Why the settings are not what the person stored, or will not be kept: the file cannot be
    // read (then every setting is its default and nothing is kept), or its folder cannot be
    // written (then a change lasts until the program quits). Its title names which of the two,
    // its message says what follows, with the file's path.
    struct StorageProblem
    {
        QString title;
        QString message;
    };
    // Found once, when the defaults are made, and logged then; none when the file is read and
    // written as it should be.
    const std::optional<StorageProblem> &storageProblem() const { return m_storageProblem; }
    // The same for a settings file at `filePath`, tried as it is now.
    static std::optional<StorageProblem> storageProblemOf(const QString &filePath);

Q_SIGNALS:
    void changed(const QString &key);

private:
    void checkStorage();

    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_defaults;
    std::optional<StorageProblem> m_storageProblem;
};

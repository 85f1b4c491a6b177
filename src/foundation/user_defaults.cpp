/*
 * Keeps settings in a QSettings file and gives them back with the types they had. setValue()
 * writes the value and, for numbers and booleans, a second entry naming its type; value() combines
 * the two, or falls back on the defaults registered in memory when nothing is stored. The typed
 * getters all go through value(). setValue() and remove() skip both the write and the signal when
 * there is nothing to change. Both constructors end by testing whether the file can be read and
 * written.
 */
#include "user_defaults.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// The settings file keeps numbers and booleans as text: beside each such value it records the
// type it was stored with, under this group, so a restart reads back what was written.
const QString storedTypeGroup = QStringLiteral("__types/");

QString storedTypeKey(const QString &key)
{
    return storedTypeGroup + key;
}

// setValue() asks this to decide whether to record a type, and typedFromText() whether to convert,
// so both sides cover the same types.
bool keepsStoredType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Text read back from the file, as the type it was stored with (or the registered default's).
QVariant typedFromText(const QVariant &raw, int typeId)
{
    // A value that is not text already has its type, and an unknown type id gives nothing to
    // convert to; both pass through unchanged.
    if (raw.typeId() != QMetaType::QString || !keepsStoredType(typeId))
        return raw;
    const QString text = raw.toString();
    if (typeId == QMetaType::Bool) {
        const QString lower = text.toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("1"))
            return true;
        if (lower == QLatin1String("false") || lower == QLatin1String("0"))
            return false;
        // Text that is no boolean is handed back as it is, for the caller to interpret.
        return raw;
    }
    // convert() alters the variant even when it fails, so it works on a copy: "42" recorded as an
    // int becomes 42, while "abc" comes back as the original text.
    QVariant converted = raw;
    return converted.convert(QMetaType(typeId)) ? converted : raw;
}

} // namespace

UserDefaults::UserDefaults(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Tallowin"),
                                             QStringLiteral("Tallowin")))
{
    checkStorage();
}

std::optional<UserDefaults::StorageProblem> UserDefaults::storageProblemOf(const QString &filePath)
{
    const QFileInfo file(filePath);
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    // Reading is tested first, so a file that can be neither read nor written is reported as
    // unreadable.
    if (file.exists()) {
        QFile readable(filePath);
        if (file.isDir() || !readable.open(QIODevice::ReadOnly))
            return StorageProblem {
                QStringLiteral("Settings can't be read"),
                QStringLiteral("Dizuri can't read its settings (%1), so every setting is at "
                               "its default and a change to one is not kept.")
                    .arg(shown)};
    }
    // What the settings are written in: the file where it is, else the nearest folder there
    // (the settings' own folders are made when they are missing). Tried by writing, since
    // permissions alone do not say what a full or read-only file system refuses.
    bool writable = false;
    if (file.exists()) {
        QFile stored(filePath);
        // ReadWrite does not truncate, so the test leaves the stored settings intact.
        writable = stored.open(QIODevice::ReadWrite);
    } else {
        QString folder = file.absolutePath();
        // Climbs to the nearest existing folder: with ~/.config/Tallowin missing, ~/.config is
        // tried. The second condition ends the climb at the root, which is its own parent.
        while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
            folder = QFileInfo(folder).absolutePath();
        // The probe file is deleted again when it goes out of scope.
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tallowin-settings-XXXXXX")));
        writable = QFileInfo(folder).isDir() && probe.open();
    }
    if (!writable)
        return StorageProblem {QStringLiteral("Settings aren't being kept"),
                               QStringLiteral("Dizuri can't save its settings (%1): a change to "
                                              "one lasts only until it quits.")
                                   .arg(shown)};
    return std::nullopt;
}

void UserDefaults::checkStorage()
{
    // Needs m_settings, which is the only one that knows the path of the native settings file.
    m_storageProblem = storageProblemOf(m_settings->fileName());
    if (m_storageProblem)
        qCWarning(lcDesktop).noquote() << m_storageProblem->message;
}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    checkStorage();
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    // Merges key by key, so defaults registered earlier under other keys stay. Nothing is written
    // to the file and no signal is sent.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_defaults.insert(it.key(), it.value());
}

QVariant UserDefaults::value(const QString &key) const
{
    if (!m_settings->contains(key))
        return m_defaults.value(key);
    const QVariant raw = m_settings->value(key);
    const QVariant stored = m_settings->value(storedTypeKey(key));
    // A raw "3" with the recorded type "int" reads as the number 3. A type name Qt does not know
    // leaves the text as it is.
    if (stored.isValid())
        return typedFromText(raw, QMetaType::fromName(stored.toString().toLatin1()).id());
    // Written before types were recorded: the registered default's type, when there is one.
    return typedFromText(raw, m_defaults.value(key).typeId());
}

bool UserDefaults::contains(const QString &key) const
{
    return m_settings->contains(key);
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        // Compared as a double, so 0.5 counts as true instead of being cut to 0.
        return v.toDouble() != 0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Client-state restores and older files hand values back as text.
        const QString text = v.toString().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes"))
            return true;
        bool isNumber = false;
        // "2" is true and "0" is false; text that is no number, such as "on", is false too, not
        // the fallback.
        const double number = text.toDouble(&isNumber);
        return isNumber && number != 0;
    }
    default:
        return false;
    }
}

int UserDefaults::intValue(const QString &key, int fallback) const
{
    bool ok = false;
    const int result = value(key).toInt(&ok);
    // The fallback also covers a stored value that does not convert, not just a missing one.
    return ok ? result : fallback;
}

double UserDefaults::doubleValue(const QString &key, double fallback) const
{
    bool ok = false;
    const double result = value(key).toDouble(&ok);
    return ok ? result : fallback;
}

QString UserDefaults::stringValue(const QString &key, const QString &fallback) const
{
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : fallback;
}

QStringList UserDefaults::stringListValue(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return {};
    // QSettings reads a list of one text back as plain text, so "a" becomes {"a"} again.
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty() ? QStringList() : QStringList {v.toString()};
    return v.toStringList();
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    // The contains() test matters: a value equal to the registered default is still stored when
    // the key holds nothing, so a later change of that default does not alter it.
    if (m_settings->contains(key) && this->value(key) == value)
        return;
    m_settings->setValue(key, value);
    // An outdated type record has to go: with "int" left from an earlier number, the new text "12"
    // would be read back as a number.
    if (keepsStoredType(value.typeId()))
        m_settings->setValue(storedTypeKey(key), QString::fromLatin1(value.metaType().name()));
    else
        m_settings->remove(storedTypeKey(key));
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString &key)
{
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    // Removed along with the value, so no type record outlives its key.
    m_settings->remove(storedTypeKey(key));
    Q_EMIT changed(key);
}

QStringList UserDefaults::keys(const QString &prefix) const
{
    QStringList result;
    for (const QString &key : m_settings->allKeys()) {
        // Type records share the file with the settings; without this test an empty prefix would
        // list them as settings.
        if (key.startsWith(prefix) && !key.startsWith(storedTypeGroup))
            result.append(key);
    }
    result.sort();
    return result;
}

void UserDefaults::sync()
{
    m_settings->sync();
}

void UserDefaults::clear()
{
    m_settings->clear();
    // Synced before the file is deleted, so no pending change is left to write it again
    // afterwards.
    m_settings->sync();
    QFile::remove(m_settings->fileName());
}

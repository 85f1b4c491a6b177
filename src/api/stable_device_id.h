#pragma once

#include <QMutex>
#include <QString>

#include <optional>

class UserDefaults;

// This computer's device id, sent when workspace keys are provisioned. Worked out once and
// cached: the "device-id" file of the application's data folder, else the user default
// "tallowin.deviceUserID" (unless "device-local"), else a new random UUID; the choice is
// written back to both (the file 0600, with a trailing newline).
class StableDeviceID
{
public:
    static inline const QString fileName = QStringLiteral("device-id");
    static inline const QString defaultsKey = QStringLiteral("tallowin.deviceUserID");

    // `filePath` empty: the file in AppPaths::applicationSupportDir().
    explicit StableDeviceID(UserDefaults &defaults, QString filePath = {});

    QString value();

private:
    UserDefaults &m_defaults;
    QString m_filePath;
    QMutex m_mutex;
    std::optional<QString> m_cached;
};

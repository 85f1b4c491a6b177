#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// What the Developer settings start and show of the debug mirror and its relay: whether the
// mirror page runs and where, and the relay's link, PIN and connection. The debug mirror fills
// it; this default starts nothing. Main thread.
class DebugMirrorStatus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Attaches the mirror to the loopback server; nothing when it already has one.
    virtual void start() { }
    // Mints a new link and PIN and connects the relay; nothing while one runs.
    virtual void startRelay() { }

    virtual bool running() const { return false; }
    virtual std::optional<QUrl> serverURL() const { return std::nullopt; }
    virtual bool relayConnected() const { return false; }
    virtual std::optional<QUrl> relayURL() const { return std::nullopt; }
    virtual std::optional<QString> relayPIN() const { return std::nullopt; }
    // The token the mirror's page sends with. The page carries none (any local process can
    // fetch it), so the person pastes this into it.
    virtual std::optional<QString> pageToken() const { return std::nullopt; }

Q_SIGNALS:
    // Any of the readings changed.
    void changed();
};

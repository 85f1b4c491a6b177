#pragma once

#include "bug_report_request.h"
#include "crash_capture.h"
#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

class BugReportBuffer;

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// Tells at the next launch whether this run ended without an orderly quit, and how. While the
// program runs it keeps "session.json" in its crash folder (launch time, last write, version and
// the evidence buffer's claims), written at start, every 20 s and 1.5 s after a burst of claims;
// an orderly quit deletes it. The capture handlers fill "last-signal.txt" when the process dies
// of a fatal signal or an uncaught exception. Call `previousRunEvidence` once, before `start`.
// Main thread.
class CrashSentinel final : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds periodicFlush {20'000};
    static constexpr TallowinKit::Milliseconds debouncedFlush {1'500};
    static inline const QString sessionFileName = QStringLiteral("session.json");
    static inline const QString captureFileName = QStringLiteral("last-signal.txt");
    static inline const QString capturedFileName = QStringLiteral("last-signal.captured.txt");

    struct Facts
    {
        // The folder the three files live in (created when missing).
        QString crashFolder;
        QString appVersion;
        QString build;
    };

    CrashSentinel(Facts facts, const BugReportBuffer &buffer, const TallowinKit::Clock &clock,
                  TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~CrashSentinel() override;

    // Begins watching this run: installs the capture (once per process), writes the session
    // and starts the periodic writes.
    void start();
    // An orderly end: the session and capture files go, and nothing is written until `start`.
    void stop();
    // A session write 1.5 s after the last call of a burst.
    void scheduleFlush();
    // Reads, classifies and clears what the previous run left: none after an orderly quit or
    // with no readable session; a capture moves to "last-signal.captured.txt".
    std::optional<CrashEvidence> previousRunEvidence();

    QString filePath(const QString &name) const;

    // Installs the process's capture (the real one by default; it acts once per process).
    Hook<bool(const QString &capturePath, const QByteArray &header)> installCapture {
        CrashCapture::install};

private:
    void ensureCrashFolder() const;
    void writeSession();
    QCoro::Task<> runPeriodic(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> runDebounced(TallowinKit::CancellationToken cancellation);

    const Facts m_facts;
    const BugReportBuffer &m_buffer;
    const TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    bool m_stopped = false;
    QDateTime m_launchAt;
    TallowinKit::CancellationToken m_periodic;
    TallowinKit::CancellationToken m_debounce;
};

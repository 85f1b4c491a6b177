#pragma once

#include "agents/terminal/descriptor_watch.h"
#include "agents/terminal/pty_handover.h"
#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PtyReader;
class PtyWriter;

// What a pane child is started with. The environment list replaces the parent's environment.
struct PtyLaunch
{
    QString program; // absolute path, or a name looked up on the environment's PATH
    QStringList arguments; // without argument zero (the program itself)
    QStringList environment; // "KEY=value" entries
    QString workingDirectory;
    int columns = 80;
    int rows = 24;
};

// One child process on a pseudo-terminal. Owns the master descriptor and watches the child
// through a pidfd, so other children of the application (QProcess) are never reaped here.
// A quiet terminal (a prompt, an echo, a spinner's redraw) is read on the owning thread as its
// output comes, which wakes one thread per output instead of two. Reads in quick succession
// make a flood, which goes to a thread of its own that hands what it read to the owning thread
// in bursts (the kernel's terminal reads cost as much as parsing what they return): at once
// after a quiet terminal, then in batches of `wakeBytes`, and what waits for a batch once the
// wake gap passed since the first of it (PtyHandover). Once the terminal has been empty for the
// quiet spell and the owner has taken all it read, the thread parks and the owner reads again;
// only one of them ever reads the terminal, so the bytes keep their order.
// Every write into the child (a person's keys and pastes, typed work, replies to the program's
// queries) takes one road, write() or writeReply(): what the terminal takes at once goes in on
// the owning thread, and the rest, in order and whole, from a writer thread of its own
// (`PtyWriter`) as the child reads it. Replies a child does not read hold its output back instead
// of being dropped; input that cannot go in is announced (inputLost()).
// Everything else happens on the owning thread's event loop, and no call blocks.
class PtyProcess : public QObject
{
    Q_OBJECT
public:
    // How long a child has after terminate() before its process group is killed.
    static constexpr TallowinKit::Milliseconds terminateGrace {5000};
    // The replies to the program's queries kept for a child that does not read them before its
    // output waits to be read (a flood of queries then waits in the child, which blocks on a full
    // terminal); its reading goes on once half of them went in. Its input (a paste, typed work,
    // keys) is never held to a bound: all of it goes in as the child reads.
    static constexpr qsizetype maxPendingReplyBytes = 4 * 1024 * 1024;
    // What the reader thread holds before it waits for the owner to take some.
    static constexpr qsizetype readerInboxBytes = 1024 * 1024;
    // What wakes the owning thread at once, and how long fewer bytes wait for more by default.
    static constexpr qsizetype wakeBytes = PtyHandover::batchBytes;
    static constexpr std::chrono::microseconds defaultWakeGap {300};
    // The most handed over once the child has exited (what the reader held included); what a
    // grandchild prints past it is never read.
    static constexpr qsizetype exitDrainBytes = 4 * 1024 * 1024;

    explicit PtyProcess(DescriptorWatch &watch, QObject *parent = nullptr);
    // Destroying a running child kills its group; it is reaped even when it dies later.
    ~PtyProcess() override;

    // Times the terminate grace; without one a timer of the event loop does.
    void setSleeper(TallowinKit::Sleeper *sleeper) { m_sleeper = sleeper; }
    // How long the reader lets fewer than `wakeBytes` wait for more; taken at start().
    void setWakeGap(std::chrono::microseconds gap) { m_wakeGap = gap; }
    // How long the terminal must have had nothing to read for what comes next to wake the owner
    // at once, and for a flood to end; taken at start().
    void setQuietSpell(std::chrono::microseconds spell) { m_quietSpell = spell; }
    // Whether the owning thread's next read may wait for the watch's beat, asked each time the
    // terminal turns readable (never during a flood, which the reader thread takes at once).
    // What is written to the child ends the wait, and what it prints for a beat after is read
    // as it comes: the echo of a key, the redraw after a stop.
    void setReadPacing(std::function<bool()> paced) { m_readPacing = std::move(paced); }
    // A read waiting for the beat happens as soon as there is something to read.
    void readPromptly() { m_readWatch.resume(); }

    // Forks the child. False (with a reason) when the pseudo-terminal, the fork or the exit
    // watch could not be set up; an exec failure shows up later as exit status 127.
    bool start(const PtyLaunch &launch, QString *error = nullptr);
    // The pane's home as a program of its own (tallowin-pane-home), which every later start()
    // execs in the terminal so that the home holds its own small image, not a copy of this
    // process: found beside this program unless set; set empty, the home is this process's
    // fork, as it is where there is no such program (a test program's folder).
    static void setHomeProgram(const QString &path);
    static QString homeProgram();

    bool isRunning() const { return m_pid > 0 && !m_reaped; }
    pid_t pid() const { return m_pid; }

    // The child's input (a paste, typed work, a key): written as far as the terminal takes it
    // now, and the rest, in order and whole, by the writer's thread as the child reads. Bytes that
    // cannot go in (the child ended first, a write failed) are announced by inputLost().
    void write(const QByteArray &bytes);
    // An answer to the program's query (a cursor report, a status string): written as write()
    // writes, but while more of them than maxPendingReplyBytes wait, the child's output is not
    // read.
    void writeReply(const QByteArray &bytes);
    // The bytes handed over that have not gone in yet.
    qsizetype pendingWriteBytes() const;
    // Bytes handed to write() and writeReply() so far.
    qint64 bytesQueued() const { return m_bytesQueued; }
    // Whether the child's output waits for its replies to go in.
    bool readingHeld() const { return m_readHeld; }

    // True while the owning thread reads the terminal itself, false during a flood.
    bool readsOnOwnerThread() const { return m_ownerReads; }
    // How many floods went to the reader thread so far.
    int floods() const { return m_floods; }
    // The reads of the terminal so far, on either thread (the empty ones included).
    qint64 terminalReads() const;

    // Tells the child its new window size (the kernel sends SIGWINCH).
    void setWindowSize(int columns, int rows);
    // SIGHUP and SIGTERM to the child's process group, then SIGKILL after the grace when the
    // child is still running.
    void terminate();
    // SIGKILL to the child's process group.
    void kill();

Q_SIGNALS:
    // A chunk the child printed, in order.
    void dataReceived(const QByteArray &chunk);
    // Exactly once, after the master was drained, with the raw wait status.
    void finished(int waitStatus);
    // Input handed to write() that will never reach the child: how many bytes, and why (a
    // sentence's end: "the program ended before it read them"). Replies are not counted.
    void inputLost(qint64 bytes, const QString &reason);

private:
    void readOwned();
    void takeRead();
    void onChildExited();
    void drain(qsizetype budget, qint64 budgetMs);
    // Stops the reader and hands over what it held; how many bytes that was.
    qsizetype stopReader();
    void queueWrite(const QByteArray &bytes, bool reply);
    // The writer woke the owner: a failure to announce, or replies that fell low enough.
    void onWriterWoke();
    void holdReading(bool held);
    void announceLoss(qint64 bytes, const QString &reason);
    // What the writer still held is announced as lost, but not by a process being destroyed.
    enum class Loss { Announced, Unsaid };
    void closeMaster(Loss loss = Loss::Announced);
    void finish();
    void signalChild(int signal);
    QCoro::Task<> killAfterGrace(TallowinKit::CancellationToken ended);

    int m_master = -1;
    int m_pidfd = -1;
    pid_t m_pid = -1;
    bool m_reaped = false;
    bool m_finished = false;
    int m_waitStatus = 0;
    TallowinKit::Sleeper *m_sleeper = nullptr;
    std::chrono::microseconds m_wakeGap = defaultWakeGap;
    std::chrono::microseconds m_quietSpell = PtyHandover::defaultQuietSpell;
    TallowinKit::CancellationToken m_ended = TallowinKit::Cancellation::create();
    bool m_graceRunning = false;
    qint64 m_bytesQueued = 0;
    // Made when the terminal first leaves some bytes unwritten.
    std::unique_ptr<PtyWriter> m_writer;
    bool m_readHeld = false;
    std::unique_ptr<PtyReader> m_reader;
    bool m_readEnded = false;
    // Reading on the owning thread: its watch and pacing, its buffer, and the reads in a row
    // that each followed the one before within the quiet spell.
    DescriptorWatch &m_watch;
    DescriptorWatch::Registration m_readWatch;
    Hook<bool()> m_readPacing {[] { return false; }};
    std::chrono::steady_clock::time_point m_lastWrite;
    QByteArray m_readBuffer;
    bool m_ownerReads = false;
    int m_closeReads = 0;
    std::chrono::steady_clock::time_point m_lastOwnedRead;
    int m_floods = 0;
    qint64 m_ownerReadCount = 0;
    qint64 m_readerReadCount = 0; // of the readers stopped so far
    DescriptorWatch::Registration m_exitWatch;
};

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

class DiscussionScreenScope;

// Loads the scope a conversation screen shows: the first load at `start`, another for a new
// scope or feed epoch (the end of an older one is dropped), the failed state's reload; and the
// model's window as the reader follows the feed's tail or leaves. Main thread.
class DiscussionScopeLoader : public QObject
{
    Q_OBJECT
public:
    explicit DiscussionScopeLoader(const DiscussionScreenScope &scope);

    void start();
    // The scope's mode changed: it loads again once started.
    void scopeReplaced();
    int feedEpoch() const { return m_feedEpoch; }
    void setFeedEpoch(int epoch);
    // The feed's key: the scope and the epoch.
    QString feedKey() const;
    int loads() const { return m_generation; }
    // Reloads the scope without resetting it (the failed state's Refresh).
    void reload();
    // The screen went away: polling stops and only the newest page stays.
    void leave();
    // The feed's follow-tail flag changed: the model follows too, and trims its window when
    // the reader is back at the bottom.
    void followTailChanged(bool followTail);

Q_SIGNALS:
    // A load begins: the screen's per-scope state starts over before anything else happens.
    void beginning();
    // The new scope shows while its feed loads (the feed resets its scroll state).
    void scopeChanged();
    // The newest load ended.
    void loaded();

private:
    void run();
    QCoro::Task<> load(int generation);

    const DiscussionScreenScope &m_scope;
    int m_feedEpoch = 0;
    int m_generation = 0;
    bool m_started = false;
};

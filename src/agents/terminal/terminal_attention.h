#pragma once

#include "foundation/hook.h"
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace TerminalAttention {

enum class AttentionSource { Heuristic, External };

// What a pane that asks the human waits for: an answer of any kind, a sign-in to its coding
// tool, the trust of the folder it runs in, or its input line emptied (it holds text the typing
// could not clear, so no work is typed into it).
enum class Need { Answer, SignIn, FolderTrust, InputLine };

// Whether a pane's recent output or screen asks the human something.
bool detect(const QString &text);
// What a screen that asks waits for.
Need need(const QString &screen);

} // namespace TerminalAttention

// Which panes need the human now. The composition root makes one and hands it out.
class TerminalAttentionCenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
public:
    // `isAppActive` is required.
    explicit TerminalAttentionCenter(std::function<bool()> isAppActive, QObject *parent = nullptr);

    int pendingCount() const { return m_pendingCount; }
    // Called for every change of a pane's attention mark.
    void update(const QString &paneID, bool needsAttention);
    // Fires when a pane newly needs the human while the application is in the background.
    void setOnNewAttention(std::function<void(const QString &)> hook) { m_onNew = std::move(hook); }
    bool hasNewAttentionHook() const { return m_onNew.isInstalled(); }

Q_SIGNALS:
    void pendingCountChanged(int count);

private:
    std::function<bool()> m_isAppActive;
    Hook<void(const QString &)> m_onNew;
    QSet<QString> m_active;
    int m_pendingCount = 0;
};

#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class DebugMirror;
class QToolBar;
class TWSymbolView;
class TWText;

// One amber capsule of the indicator: a symbol and a short text, one accessible element with a
// tooltip. Informs only; it takes no clicks.
class DebugObserverPill final : public QWidget
{
    Q_OBJECT
public:
    DebugObserverPill(const QString &symbol, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TWSymbolView *m_symbol;
    TWText *m_text;
};

// Tells the person at this computer that somebody watches its debug stream (agents' terminal
// output, dispatches, permission prompts): "N watching" while a loopback client or a remote
// viewer is connected, and "Explaining live · uses tokens" while a broadcast viewer page is open.
// Empty while nobody watches. Built once; the counts arrive through `setViewers`. Main thread.
class DebugObserverIndicator final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString explainerText = QStringLiteral("Explaining live · uses tokens");
    static inline const QString explainerHelp = QStringLiteral(
        "The broadcast viewer is open, so agents are asked to add a short plain-language caption "
        "to long or technical messages for the audience. This spends a few extra tokens per dense "
        "message. Close the viewer to stop it.");

    explicit DebugObserverIndicator(QWidget *parent = nullptr);

    void setViewers(int local, int remote, int show);
    // Whether either pill shows.
    bool isOccupied() const { return m_occupied; }

    DebugObserverPill *watchersPill() const { return m_watchers; }
    DebugObserverPill *explainerPill() const { return m_explainer; }

    // "1 watching", "3 watching"; none below 1.
    static std::optional<QString> watchingLabel(int watchers);
    // "1 person is watching this computer's debug stream", "3 people are …"; none below 1.
    static std::optional<QString> watchingAccessibilityLabel(int watchers);
    // Where the watchers are; none without any.
    static std::optional<QString> whereLine(int local, int remote);
    static QString watchersHelp(int local, int remote);

Q_SIGNALS:
    // A pill came or the last one went.
    void occupiedChanged(bool occupied);

private:
    DebugObserverPill *m_watchers;
    DebugObserverPill *m_explainer;
    bool m_occupied = false;
};

// An indicator placed in a title bar after its flexible spacer and before the workspace title;
// it takes no room while empty.
DebugObserverIndicator *placeDebugObserverIndicator(QToolBar &titleBar);
// The program's indicator in the main window's title bar, after its flexible spacer and before
// the workspace title, following the mirror's viewer counts; it takes no room while empty.
DebugObserverIndicator *addDebugObserverIndicator(QToolBar &titleBar, const DebugMirror &mirror);

#pragma once

#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class TWText;

namespace TallowinKit {
class Sleeper;
}

// One scripted line of a setup step's preview. A progress line's text is drawn from the
// preview's progress, so it carries none.
struct CLIPreviewLine
{
    enum class Kind { Comment, Command, Output, Success, Failure, Highlight, Progress, Browser };
    Kind kind = Kind::Output;
    QString text;
    bool operator==(const CLIPreviewLine &) const = default;
};

// What the preview of one tool's install or sign-in step plays: the lines the script window
// shows and the sentence about the tool's row afterwards. Built from the tool's commands only.
struct CLIStepPreviewScript
{
    enum class Step { Install, SignIn };
    Step step = Step::Install;
    bool succeeds = true; // the install variant; unused for sign-in
    QString windowTitle;
    QList<CLIPreviewLine> lines;
    QString then;
    bool operator==(const CLIStepPreviewScript &) const = default;

    // None for a kind without an installer command.
    static std::optional<CLIStepPreviewScript> forInstall(const QString &kind, bool succeeds);
    // None for a kind without a sign-in command.
    static std::optional<CLIStepPreviewScript> forSignIn(const QString &kind);
};

// "  ██…░░  50%": 28 cells filled to the nearest whole cell, then the whole percent.
QString cliPreviewProgressText(double progress);
// What the mock window reads as: every line's text, played or not, joined with ". ".
QString cliPreviewAccessibleText(const CLIStepPreviewScript &script);

class CLIPreviewTerminal;

// A collapsible, self-playing mock of the window a setup step opens: the command typed, its
// output, a progress bar or a browser approval, and what the tool's row reads afterwards. It
// runs nothing. Every play takes the next run number; an older animation stops at its next wait.
// A kind without the step's command shows nothing at all.
class CLIStepPreviewView final : public QWidget
{
    Q_OBJECT
public:
    enum class PreviewStep { Install, SignIn };

    CLIStepPreviewView(QString kind, PreviewStep step, bool initiallyExpanded,
                       TallowinKit::Sleeper &sleeper, QWidget *parent = nullptr);
    // Ends the animation's sleep: a clock keeps a sleep nobody cancelled, with its frame.
    ~CLIStepPreviewView() override;

    // "install" or "signIn".
    static QString stepWord(PreviewStep step);

    // The script for the kind, the step and the chosen install variant.
    std::optional<CLIStepPreviewScript> script() const;
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    bool succeeds() const { return m_succeeds; }
    // The outcome picker: a change restarts the animation with the other variant.
    void setSucceeds(bool succeeds);

    // Restarts from an empty window; under reduce-motion shows the final state at once.
    void play(const CLIStepPreviewScript &script);
    QCoro::Task<> animate(CLIStepPreviewScript script, qint64 run);

    const QList<CLIPreviewLine> &shown() const { return m_shown; }
    const QString &typing() const { return m_typing; }
    double progress() const { return m_progress; }
    bool browserAllowed() const { return m_browserAllowed; }
    bool thenShown() const { return m_thenShown; }
    qint64 run() const { return m_run; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class CLIPreviewTerminal;
    void changed();
    void playCurrent();
    void applyExpanded(bool animated);

    QString m_kind;
    PreviewStep m_step;
    TallowinKit::Sleeper &m_sleeper;
    const TallowinKit::CancellationToken m_gone = TallowinKit::Cancellation::create();
    bool m_expanded;
    bool m_succeeds = true;
    QList<CLIPreviewLine> m_shown;
    QString m_typing;
    double m_progress = 0;
    bool m_browserAllowed = false;
    bool m_thenShown = false;
    qint64 m_run = 0;
    bool m_inView = false;

    QWidget *m_chevron = nullptr;
    QWidget *m_body = nullptr;
    QAbstractButton *m_succeedsButton = nullptr;
    QAbstractButton *m_failsButton = nullptr;
    CLIPreviewTerminal *m_terminal = nullptr;
    QWidget *m_chip = nullptr;
    TWText *m_then = nullptr;
};

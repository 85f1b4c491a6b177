#pragma once

#include "agents/ports/terminal_screen_looks.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class SystemModelOneShot;

// One plain sentence per agent saying what it is doing right now, written on this computer by
// the system's own model from what the agent's terminal shows. It takes looks at the screens of
// agents whose line is on screen (interest), at most one every 15 s per agent after 15 s of
// work; a screen whose letters did not change confirms the line instead of asking again; one
// generation runs at a time for the whole store. Nothing leaves this computer. Maps are keyed
// by canonical agent id and capped at 500 agents. One for the run, owned by the composition
// root. Main thread.
class CardWorkSummaryStore final
    : public QObject
    , public TerminalScreenLooks
{
    Q_OBJECT
public:
    struct Entry
    {
        QString text;
        QString fingerprint; // of the screen the line was written from
        QDateTime generatedAt;
        QDateTime confirmedAt; // the last look that found the same screen

        bool operator==(const Entry &) const = default;
    };

    using Generate = std::function<QCoro::Task<std::optional<QString>>(QString lookText)>;

    static constexpr int lookSpacingSeconds = 15;
    static constexpr int lookTextBudget = 2400;
    static constexpr int lookTextMinimum = 40;
    static constexpr int lettersPerLine = 3;
    static constexpr int mapCap = 500;
    static constexpr int responseTokens = 60;
    static constexpr int sentenceLength = 140;
    static constexpr int minimumWords = 3;
    static constexpr int lineLifetimeSeconds = 150;
    static const QString summaryInstructions;
    // The help text of a shown line.
    static const QString lineHelp;

    CardWorkSummaryStore(SystemModelOneShot &model, const TallowinKit::Clock &clock,
                         QObject *parent = nullptr);

    // The default asks the system model with the instructions, the prompt around the look text
    // and 60 tokens; the default availability is the system model's.
    void setGenerate(Generate generate);
    void setModelAvailability(std::function<bool()> isModelAvailable);

    bool shouldLook(const QString &agentId, const std::optional<QDateTime> &workingSince,
                    const QDateTime &now) const override;
    void look(const QString &agentId, const QString &screenText,
              const std::optional<QDateTime> &workingSince, const QDateTime &now) override;

    std::optional<Entry> entry(const QString &agentId) const;
    bool inFlight() const { return m_inFlight; }
    // One on-screen line more or fewer wants the agent summarised.
    void addInterest(const QString &agentId);
    void removeInterest(const QString &agentId);
    int interest(const QString &agentId) const;

    // The bottom of the screen the model is given: visible characters, spaces collapsed, lines
    // with fewer than 3 letters skipped, at most 2400 characters; none under 40.
    static std::optional<QString> lookText(const QString &screen);
    // The look text's letters, lower-cased: digits, symbols and spacing do not count.
    static QString screenFingerprint(const QString &lookText);
    // The model's answer as one short line: its first line and sentence without Markdown marks
    // and quotes, cut at a word past 140 characters; none for NONE, an apology or under three
    // words.
    static std::optional<QString> cleanLine(const QString &answer);
    static QString prompt(const QString &lookText);
    static QCoro::Task<std::optional<QString>> defaultGenerate(SystemModelOneShot &model,
                                                               QString lookText);

Q_SIGNALS:
    // An agent's line was written or confirmed.
    void entriesChanged();

private:
    QCoro::Task<> generateFor(QString agentId, QString lookText, QString fingerprint);

    SystemModelOneShot &m_model;
    const TallowinKit::Clock &m_clock;
    Generate m_generate;
    std::function<bool()> m_isModelAvailable;
    QHash<QString, Entry> m_entries;
    QHash<QString, std::pair<QDateTime, QString>> m_lastLook;
    QHash<QString, int> m_interest;
    bool m_inFlight = false;
};

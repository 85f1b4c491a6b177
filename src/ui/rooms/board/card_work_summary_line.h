#pragma once

#include "rooms/board/card_work_summary_store.h"

#include <QDateTime>
#include <QObject>
#include <QWidget>

#include <optional>

class AgentWorkingRegistry;
class BoardTransition;
class ShimmerClock;

// The line on a card saying what its agent is doing now, as the work summaries wrote it: shown
// for 150 s after it was last confirmed, then blank (its two lines kept so the card keeps its
// height), nothing for a line from an earlier turn; a new line gets a highlight sweeping over it
// (not under reduce motion). Plain text: it comes from a model reading an agent's screen.
class CardWorkSummaryLine final : public QWidget
{
    Q_OBJECT
public:
    struct Shown
    {
        QString text; // " " once the line has gone quiet
        bool blank = false;

        bool operator==(const Shown &) const = default;
    };

    static constexpr std::chrono::milliseconds sweepDuration {1300};

    CardWorkSummaryLine(CardWorkSummaryStore &store, AgentWorkingRegistry &working,
                        ShimmerClock &frames, QWidget *parent = nullptr);

    void setAgentID(const std::optional<QString> &agentID);
    void refresh(const QDateTime &now);
    bool hasContent() const { return m_shown.has_value(); }
    const std::optional<Shown> &shown() const { return m_shown; }
    // Where the highlight lies: 0 just before the text, 1 past its end (nothing to see).
    qreal sweep() const;

    static std::optional<Shown> content(const std::optional<CardWorkSummaryStore::Entry> &entry,
                                        const std::optional<QDateTime> &workingSince,
                                        const QDateTime &now);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CardWorkSummaryStore &m_store;
    AgentWorkingRegistry &m_working;
    BoardTransition *m_sweep;
    std::optional<QString> m_agentID;
    std::optional<Shown> m_shown;
    std::optional<QDateTime> m_generatedAt;
};

// Counts one viewer of an agent's summary while the watched widget is on screen, so the store
// summarises only agents whose line is shown; a change of agent moves the count.
class CardWorkSummaryInterest final : public QObject
{
    Q_OBJECT
public:
    CardWorkSummaryInterest(CardWorkSummaryStore &store, QWidget *watched);
    ~CardWorkSummaryInterest() override;

    void setAgentID(const std::optional<QString> &agentID);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CardWorkSummaryStore &m_store;
    QWidget *m_watched;
    std::optional<QString> m_agentID;
    bool m_counted = false;
};

#pragma once

#include "foundation/hook.h"
#include "rooms/board/room_board_rules.h"
#include "rooms/ports/room_rules_binding.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class BugReportRecording;
class RoomRulesStore;

namespace TallowinKit {
class Clock;
} // namespace TallowinKit

// Makes the lane and board rules of the room on screen act on this computer. It keeps the board's
// baseline (the cards at the last look, when each entered its lane) and the once-only sets and
// latches, carries out each firing through the room's executor, logs what happened (in memory,
// newest first, at most 200 entries) and counts each run in the source. The room's screen makes
// one for the room it shows and calls its entry points: `refusal` before the board changes,
// `observe` at every board change, `tick` every minute, `observeCompletion` when the all-done
// flag changes, and around a card's deletion `deletionRequested`, then `cardDeleted` once the
// server deleted it or `deletionFailed` when it did not, so delete rules fire only for a card
// that is really gone. Main thread.
class RoomRulesRunner final
    : public QObject
    , public RoomRuleRefusalGate
{
    Q_OBJECT
public:
    // Where rules come from and where runs are counted.
    struct Source
    {
        std::function<QList<RoomBoardRules::RoomRule>(const QString &scope)> rules;
        std::function<void(const QString &ruleID, const QString &scope)> recordRun;

        static Source of(RoomRulesStore &store);
    };

    // How firings are carried out: each answers none when done, else a short failure text. The
    // room's screen installs its own; until then each answers "no executor".
    struct Executor
    {
        using Answer = QCoro::Task<std::optional<QString>>;
        static Answer none();

        Hook<Answer(const QString &text)> postInChat {[](const QString &) { return none(); }};
        Hook<Answer(const QString &agentID, const QString &cardID, const QString &cardTitle)>
            dispatch {[](const QString &, const QString &, const QString &) { return none(); }};
        Hook<Answer(const QString &agentID, const QString &text)> ask {
            [](const QString &, const QString &) { return none(); }};
        Hook<Answer(const QString &title)> createFollowUp {[](const QString &) { return none(); }};
        Hook<Answer(const QString &cardID, const QString &from, const QString &to)> move {
            [](const QString &, const QString &, const QString &) { return none(); }};
    };

    struct Activity
    {
        enum class Outcome { Ran, Stopped, CouldntRun };

        QString id;
        QDateTime at;
        QString ruleID;
        Outcome outcome = Outcome::Ran;
        QString sentence;
        QString cardTitle;
        QString detail;

        bool operator==(const Activity &) const = default;
    };
    static constexpr int activityLimit = 200;

    RoomRulesRunner(Source source, BugReportRecording &claims, const TallowinKit::Clock &clock,
                    QObject *parent = nullptr);

    Executor &executor() { return m_executor; }
    void setSource(Source source) { m_source = std::move(source); }
    const QList<Activity> &activity() const { return m_activity; }

    std::optional<RoomBoardRules::Stop> refusal(const RoomBoardRules::BeforeChange &change,
                                                const QString &scope,
                                                const RoomBoardRules::Context &context) override;
    void observe(const QList<RoomBoardColumn> &columns, const QString &scope,
                 const RoomBoardRules::Context &context);
    void tick(const QList<RoomBoardColumn> &columns, const QString &scope,
              const RoomBoardRules::Context &context);
    void observeCompletion(bool allDone, const QString &scope,
                           const RoomBoardRules::Context &context);
    // The person asked to delete the card: it is kept as it stood, for the delete rules.
    void deletionRequested(const QString &cardID, const QString &scope);
    // The server refused the deletion: nothing fires.
    void deletionFailed(const QString &cardID);
    // The server deleted the card: its lane's delete rules fire.
    void cardDeleted(const QString &cardID, const QString &scope,
                     const RoomBoardRules::Context &context);

Q_SIGNALS:
    void activityChanged();

private:
    void reset(const QString &scope, const QList<RoomBoardRules::CardLite> &cards,
               const QList<RoomBoardColumn> &columns, const RoomBoardRules::Context &context);
    void remember(const QList<RoomBoardRules::CardLite> &cards,
                  const QList<RoomBoardColumn> &columns,
                  const QList<RoomBoardRules::LaneChange> &changes,
                  const RoomBoardRules::Context &context);
    void fire(const QList<RoomBoardRules::Firing> &firings,
              const QList<RoomBoardRules::RoomRule> &rules, const QString &scope,
              const RoomBoardRules::Context &context);
    QCoro::Task<> perform(RoomBoardRules::RoomRule rule, RoomBoardRules::Firing firing,
                          QString scope, RoomBoardRules::Context context);
    void record(Activity::Outcome outcome, const RoomBoardRules::RoomRule &rule,
                const QString &cardTitle, const QString &detail,
                const RoomBoardRules::Context &context);
    bool watching(const QString &scope) const;

    Source m_source;
    BugReportRecording &m_claims;
    const TallowinKit::Clock &m_clock;
    Executor m_executor;
    QList<Activity> m_activity;
    std::optional<QString> m_scopeID;
    QList<RoomBoardRules::CardLite> m_previous;
    QHash<QString, QDateTime> m_laneSince;
    QSet<QString> m_firedAddIDs;
    QSet<QString> m_firedStale;
    QSet<QString> m_emptyLatched;
    std::optional<QString> m_boardStateScopeID;
    bool m_boardStateSnapshot = false;
    QSet<QString> m_boardLatched;
    // Cards the person asked to delete, as they stood then, until the server answers.
    QHash<QString, RoomBoardRules::CardLite> m_deleting;
};

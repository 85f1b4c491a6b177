#pragma once

#include "teams/bench/bench_row_facts.h"
#include "ui/teams/page/team_page_parts.h"

#include <QWidget>

#include <memory>

class AttentionCueTarget;
class BenchCompareView;
class ManagedSeatRow;
class QLabel;
class PersonaReading;
class TWPillTabs;
class TWText;
class QVBoxLayout;
class UserDefaults;
class WorkspaceRosterStore;

// The part of a saved team's page that personas join from: the personas not on the team yet,
// ranked by how much saved teams use them, grouped under pill tabs, compared in a table, and
// the workspace's managed coordinator offered as lead. Members dragged onto it leave the team.
// It changes nothing itself: every effect is a signal the page acts on. Built once; the
// page's setters and the saved teams' changes refresh it.
class TeamBenchStrip final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString schemeKey = QStringLiteral("tallowin.prefs.benchGroupBy");

    // `recipes` gives the saved teams the bench is ranked by; `roster` the managed coordinator
    // seat. Both are followed as they publish.
    TeamBenchStrip(const QString &teamId, const PersonaReading &recipes,
                   const WorkspaceRosterStore &roster, UserDefaults &defaults,
                   QWidget *parent = nullptr);
    ~TeamBenchStrip() override;

    // Everything the page redraws it from, at once.
    void setInputs(const TeamBenchStripInputs &inputs);
    void setTeam(const SavedTeam &team);
    void setLibrary(const QList<AgentRecipe> &library);
    void setReadiness(const CLIReadinessMap &readiness, const CLIModelMap &models);
    void setCueAddHint(bool wanted);
    // Whether to offer the managed coordinator as lead (not while it already leads).
    void setLeadWithManagedOffered(bool offered);

    bool dropTargeted() const { return m_dropTargeted; }
    QString tab() const { return m_tab; }
    BenchGrouping::Scheme scheme() const;
    // Emits `memberDropped` per member id; true when at least one was found.
    bool acceptDrop(const QStringList &texts);

    // The derived lists, as drawn now.
    QList<AgentRecipe> rankedCandidates() const;
    QList<BenchGrouping::Bucket> buckets() const;
    QList<AgentRecipe> visibleRows() const;
    QString addHint() const;

    BenchCompareView *compareView() const { return m_compare; }
    TWPillTabs *groupByTabs() const { return m_groupBy; }
    TWPillTabs *benchTabs() const { return m_benchTabs; }
    ManagedSeatRow *managedSeatRow() const { return m_seatRow; }

Q_SIGNALS:
    void addRequested(const AgentRecipe &persona);
    void recastAndAddRequested(const QString &kind, const AgentRecipe &persona);
    void setUpRequested(const QString &kind);
    void memberDropped(const QString &personaId);
    void leadWithManagedRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildHeader(QVBoxLayout *layout);
    void refresh();
    void refreshSeat();
    void setTeamId(const QString &teamId);
    void nameParts();
    void refreshBenchTabs(const QList<BenchGrouping::Bucket> &buckets, int candidates);
    void setDropTargeted(bool targeted);

    QString m_teamId;
    const PersonaReading &m_recipes;
    const WorkspaceRosterStore &m_roster;
    UserDefaults &m_defaults;
    SavedTeam m_team;
    QList<AgentRecipe> m_library;
    CLIReadinessMap m_readiness;
    CLIModelMap m_models;
    bool m_leadWithManagedOffered = false;
    bool m_cueAddHint = false;
    bool m_dropTargeted = false;
    QString m_tab = QStringLiteral("all");

    TWText *m_count = nullptr;
    QWidget *m_groupByBox = nullptr;
    TWPillTabs *m_groupBy = nullptr;
    ManagedSeatRow *m_seatRow = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_benchTabsBox = nullptr;
    TWPillTabs *m_benchTabs = nullptr;
    QList<QString> m_benchTabItems; // "key|label|count" of the tabs shown
    BenchCompareView *m_compare = nullptr;
    TWText *m_hint = nullptr;
    std::unique_ptr<AttentionCueTarget> m_hintCue;
    TWText *m_empty = nullptr;
};

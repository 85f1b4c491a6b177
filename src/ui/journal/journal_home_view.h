#pragma once

#include "foundation/hook.h"
#include "rooms/journal/journal_digest.h"
#include "tallowin_kit/clock.h"

#include <QString>
#include <QWidget>

#include <functional>

class AgentActivityRegistry;
class AgentWorkingRegistry;
class FirstRunOverlayState;
class HelpLinks;
class JournalDigestView;
class JournalHomeViewModel;
class JournalNeedsYouBar;
class JournalPreviewStore;
class JournalQualityCard;
class JournalSideColumn;
class JournalStatsRow;
class ObjectNamingStore;
class QScrollArea;
class QBoxLayout;
class QStackedLayout;
class QVBoxLayout;
class RecipeStore;
class ShimmerClock;
class TWEmptyState;
class TWPageHero;
class TWSegmentedControl;
class TWText;
class WorkspaceRosterStore;

// The program's shared stores the journal reads while it shows.
struct JournalHomeServices
{
    AgentWorkingRegistry &working;
    AgentActivityRegistry &activity;
    WorkspaceRosterStore &roster;
    ObjectNamingStore &naming;
    RecipeStore &recipes;
    FirstRunOverlayState &overlays;
    JournalPreviewStore &previews;
    ShimmerClock &shimmer;
    HelpLinks &help;
    const TallowinKit::Clock &clock;
};

// Where the journal sends the person; it never routes by itself.
struct JournalHomeActions
{
    Required<void(const QString &objectId)> onOpenObject;
    Required<void()> onStartRoom;
    Required<void(const QString &roomId)> onOpenRoom;
    Required<void()> onOpenRooms;
    Required<void()> onCreateTeam;
};

// The Journal destination's screen over its model: the header with the window picker, then a
// skeleton while the first load runs, the failure block with "Refresh", the empty state with
// its call to action, or the filled journal (stats row, needs-you bar, digest with its filter,
// quality card) with the side column beside it (under it where the page is too narrow for both).
// Loads each time it is shown; the digest filter lives as long as the screen. Main thread.
class JournalHomeView final : public QWidget
{
    Q_OBJECT
public:
    enum class Face { Skeleton, Failure, Empty, Filled };

    JournalHomeView(JournalHomeViewModel &model, JournalHomeServices services,
                    JournalHomeActions actions, QWidget *parent = nullptr);
    ~JournalHomeView() override;

    JournalHomeViewModel &model() const { return m_model; }
    Face face() const { return m_face; }
    JournalDigestFilter filter() const { return m_filter; }
    TWSegmentedControl *windowPicker() const { return m_windowPicker; }
    TWSegmentedControl *filterPicker() const { return m_filterPicker; }
    TWPageHero *hero() const { return m_hero; }
    TWEmptyState *emptyState() const { return m_empty; }
    JournalStatsRow *statsRow() const { return m_stats; }
    JournalNeedsYouBar *needsYouBar() const { return m_needsYou; }
    JournalDigestView *digest() const { return m_digest; }
    JournalQualityCard *qualityCard() const { return m_quality; }
    JournalSideColumn *sideColumn() const { return m_side; }
    // The digest's text when it shows no rooms ("Nothing produced this window.", the quiet
    // prompt); empty when it shows rooms.
    QString digestQuietText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildSkeleton();
    QWidget *buildFailure();
    QWidget *buildFilled();
    QWidget *buildDigestSection();
    void refresh();
    void refreshEmpty();
    void refreshFilled();
    void refreshDigest();
    void refreshSide();
    void setQuietPrompt(const QString &text);
    void arrangeColumns();

    JournalHomeViewModel &m_model;
    const JournalHomeServices m_services;
    const JournalHomeActions m_actions;
    JournalDigestFilter m_filter = JournalDigestFilter::All;
    Face m_face = Face::Skeleton;
    QStackedLayout *m_layouts = nullptr;
    QBoxLayout *m_pageRow = nullptr;
    QWidget *m_mainPart = nullptr;
    QWidget *m_emptyPage = nullptr;
    QVBoxLayout *m_emptyColumn = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_mainColumn = nullptr;
    QWidget *m_header = nullptr;
    TWPageHero *m_hero = nullptr;
    TWSegmentedControl *m_windowPicker = nullptr;
    QStackedLayout *m_states = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_failure = nullptr;
    TWText *m_failureText = nullptr;
    QWidget *m_filled = nullptr;
    TWEmptyState *m_empty = nullptr;
    std::optional<std::pair<bool, bool>> m_emptyShape;
    JournalStatsRow *m_stats = nullptr;
    JournalNeedsYouBar *m_needsYou = nullptr;
    TWSegmentedControl *m_filterPicker = nullptr;
    QStackedLayout *m_digestContent = nullptr;
    QWidget *m_quietPrompt = nullptr;
    TWText *m_quietBefore = nullptr;
    TWText *m_quietAfter = nullptr;
    QString m_quietPromptText;
    TWText *m_quietText = nullptr;
    JournalDigestView *m_digest = nullptr;
    JournalQualityCard *m_quality = nullptr;
    JournalSideColumn *m_side = nullptr;
    QString m_prefetchedScopes;
};

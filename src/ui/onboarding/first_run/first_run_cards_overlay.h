#pragma once

#include "foundation/hook.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ComposerPrefill;
class DashboardRouter;
class FirstConversationGuideCard;
class FirstConversationGuideModel;
class FirstDeployNudgeCard;
class ManagedCoordinatorName;
class FirstDeployNudgeModel;
class FirstMessageMilestone;
class FirstRunComposerPrefill;
class FirstRunOverlays;
class FirstRunSurroundings;
class HelpLinks;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class RecipeStore;
class RoomsNav;
class ShellNotificationHub;
class UserDefaults;
class WorkspaceRosterStore;

// The first-run cards at the dashboard's bottom-trailing corner, 24 from the trailing edge and
// 32 from the bottom of the detail area, in a room of their own: while a card shows, the detail
// area leaves a strip at its foot free for it, so the card covers nothing of the screen (its text,
// its controls, its composer). Where that strip would leave a screen less than it keeps (five
// lines of a conversation, a card of a board's lane), the card is compact and its strip smaller,
// and where even that would, it gives way (hidden, no room, no clicks) until the screen has it.
// The first-deploy nudge, else the first-conversation guide, else
// nothing (and then it takes no clicks and no room). A card slides in from the trailing edge as
// it fades in and leaves the same way; still when motion is reduced. It owns both cards' models
// for the main window's life.
class FirstRunCardsOverlay final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int trailingInset = 24;
    static constexpr int bottomInset = 32;
    // Between the screen above the card's room and the card.
    static constexpr int roomGap = 12;

    // What the cards' models read besides their surroundings, and who hands the cards out.
    struct Services
    {
        DashboardRouter &router;
        FirstRunOverlays &overlays;
        HelpLinks &help;
        RecipeStore &recipes;
        // The composers' prefills the guide's first message goes through.
        ComposerPrefill &prefill;
        FirstMessageMilestone &firstMessage;
        RoomsNav &roomsNav;
        UserDefaults &defaults;
        ShellNotificationHub &notifications;
        // The managed coordinator's live name, followed as the roster's agents change.
        const ManagedCoordinatorName &managedName;
        WorkspaceRosterStore &roster;
    };

    // Over `detailArea`, in its parent, reading the rest through `world`.
    FirstRunCardsOverlay(Services services, std::unique_ptr<FirstRunSurroundings> world,
                         QWidget *detailArea);
    ~FirstRunCardsOverlay() override;

    FirstDeployNudgeModel &nudge() { return *m_nudge; }
    FirstConversationGuideModel &guide() { return *m_guide; }
    FirstRunComposerPrefill &prefill() { return *m_prefill; }
    FirstRunSurroundings &surroundings() { return *m_world; }
    FirstDeployNudgeCard *nudgeCard() const { return m_nudgeCard; }
    FirstConversationGuideCard *guideCard() const { return m_guideCard; }
    // The card on show (none while both are hidden or one is leaving).
    QWidget *shownCard() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build(const Services &services);
    void refresh();
    void place();
    // Leaves `height` free at the foot of the detail area for the card (0: none).
    void reserveRoom(int height);
    void animate(bool entering);

    QPointer<QWidget> m_detail;
    std::unique_ptr<FirstRunSurroundings> m_world;
    std::unique_ptr<FirstRunComposerPrefill> m_prefill;
    FirstDeployNudgeModel *m_nudge = nullptr;
    FirstConversationGuideModel *m_guide = nullptr;
    FirstDeployNudgeCard *m_nudgeCard = nullptr;
    const ManagedCoordinatorName *m_managedName = nullptr;
    FirstConversationGuideCard *m_guideCard = nullptr;
    QWidget *m_wanted = nullptr;
    QPointer<QGraphicsOpacityEffect> m_opacity;
    QVariantAnimation *m_motion = nullptr;
    qreal m_progress = 1;
};

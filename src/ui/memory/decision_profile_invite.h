#pragma once

#include <QPointer>
#include <QWidget>

class AgentReplyMilestone;
class AppPreferences;
class FirstRunOverlayState;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class ShellNotificationHub;

// What the invite to the decision-profile intake waits on.
struct DecisionInviteFacts
{
    bool replySeen = false;
    bool firstDeployVisible = false;
    bool firstConversationVisible = false;
    bool intakeSeen = false;
};

// The card shows after the first agent reply, never over a first-run card, and only until the
// person dismissed it or closed an intake.
bool decisionInviteShouldShow(const DecisionInviteFacts &facts);

// The card: its title with a close button, one line, "Not now" and the prominent button; compact,
// while the screen under it is short of room, without the line.
class DecisionProfileInviteCard final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 400;

    explicit DecisionProfileInviteCard(QWidget *parent = nullptr);

    QAbstractButton *dismissButton() const { return m_dismiss; }
    QAbstractButton *notNowButton() const { return m_notNow; }
    QAbstractButton *primaryButton() const { return m_primary; }
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // How much taller the whole card is than the compact one.
    int lineHeight() const;

Q_SIGNALS:
    void customizeRequested();
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_line;
    bool m_compact = false;
    QAbstractButton *m_dismiss;
    QAbstractButton *m_notNow;
    QAbstractButton *m_primary;
};

// Places the card at the detail area's bottom-trailing corner (24 from the trailing edge, 32
// from the bottom, where the first-run cards sit too) in a room of its own, a strip the detail
// area leaves free at its foot, while the rule holds, and takes it away otherwise; hidden, it
// takes no room and no click. Where the strip would leave a screen less than it keeps (five lines
// of a conversation, a card of a board's lane), the card is compact and its strip smaller, and
// where even that would, it gives way (hidden, no room) until the screen has the room. The
// primary button asks for the short intake; "Not now" and the close button set the seen flag.
class DecisionProfileInviteOverlay final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int trailingInset = 24;
    static constexpr int bottomInset = 32;

    struct Services
    {
        AgentReplyMilestone &milestone;
        FirstRunOverlayState &overlays;
        AppPreferences &preferences;
        ShellNotificationHub &hub;
    };

    // Over `detailArea`, in its parent.
    DecisionProfileInviteOverlay(Services services, QWidget *detailArea);

    bool shouldShow() const;
    const Services &services() const { return m_services; }
    DecisionProfileInviteCard *card() const { return m_card; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void takeRoom(bool taken);
    void refresh();
    QRect restingGeometry() const;
    void place();

    Services m_services;
    QPointer<QWidget> m_detail;
    DecisionProfileInviteCard *m_card;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPointer<QVariantAnimation> m_motion;
    bool m_showing = false;
};

#pragma once

#include "app/connection_recovery.h"
#include "app/status/network_health_reading.h"
#include "foundation/hook.h"
#include "ui/participants/models/participants_sidebar_model.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class AgentAvatar;
class HelpLinks;
class PresenceDockModel;
class QFrame;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;
class PersonaReading;
class ShimmerClock;
class TWText;
class WorkingAura;

// A dock pill's look: a surface-coloured capsule with a hairline outline (and, for the pills, a
// soft shadow below), behind whatever its layout holds.
class PresenceCapsule : public QAbstractButton
{
    Q_OBJECT
public:
    PresenceCapsule(bool shadowed, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_shadowed;
};

// The presence dock at the bottom-leading corner of the area its host gives it (the foot of the
// sidebar): the network or connection hint, then the pill (or loading pill, or compact button
// with its popover) or the open panel with the participants list, both as wide as the dock
// allows. Built once; `refresh` sets every part from the model.
class PresenceDock final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        ShimmerClock &shimmer;
        HelpLinks &help;
        const PersonaReading &recipes;
        // The participants list of the panel for a scope, without its own chrome.
        Required<QWidget *(const ParticipantsSidebarScope &, QWidget *parent)> makeList;
        // Opens the connection fix dialog for a reason.
        Required<void(ConnectionFixReason)> openFix;
        // Whether agents are working at the moment of drawing (the pill's auras).
        Required<bool(const QString &agentId)> isWorking;
    };

    static constexpr int pillAvatars = 4;
    static constexpr int compactAvatars = 3;
    static constexpr QSize popoverSize {300, 407};

    PresenceDock(PresenceDockModel &model, Services services, QWidget *parent = nullptr);
    // The popover going with the dock is no click outside it.
    ~PresenceDock() override;

    PresenceDockModel &model() { return m_model; }
    // The popover of the compact button while it is open.
    QWidget *popover() const;
    void refresh();
    QSize sizeHint() const override;
    // The open panel is shrinking back to the pill.
    bool closing() const;

Q_SIGNALS:
    // The workspace's agents are on screen, once: the first paint of the pill, the open panel or
    // the compact button after the roster came (at once when it has nobody to show).
    void agentsDrawn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildNetworkHint();
    QWidget *buildConnectionHint();
    QWidget *buildPill();
    QWidget *buildLoadingPill();
    QWidget *buildCompactButton();
    QWidget *buildPanel(QWidget *parent);
    void refreshAvatars(QWidget *host, QList<QWidget *> &shown, int limit, int size);
    void refreshPanel();
    void fitPill();
    void openPopover();
    bool moves() const;
    QVariantAnimation *panelMotion();
    void fadePanel();
    void setPanelHeight(int height, bool opening);
    void closePanel();

    PresenceDockModel &m_model;
    Services m_services;
    QVBoxLayout *m_layout;
    QWidget *m_networkHint = nullptr;
    QWidget *m_networkCapsule = nullptr;
    std::optional<NetworkPhase> m_shownPhase;
    // The mode last drawn: a change into the compact one closes an open panel.
    std::optional<int> m_shownMode;
    QWidget *m_networkDot = nullptr;
    TWText *m_networkText = nullptr;
    QWidget *m_connectionHint = nullptr;
    PresenceCapsule *m_pill = nullptr;
    QList<QWidget *> m_pillShown;
    TWText *m_summary = nullptr;
    TWText *m_badge = nullptr;
    QWidget *m_chevron = nullptr;
    PresenceCapsule *m_loadingPill = nullptr;
    QHBoxLayout *m_placeholders = nullptr;
    int m_placeholderCount = -1;
    QAbstractButton *m_compact = nullptr;
    QWidget *m_compactAvatars = nullptr;
    QList<QWidget *> m_compactShown;
    TWText *m_compactCount = nullptr;
    TWText *m_compactMore = nullptr;
    QWidget *m_panel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_list;
    std::optional<ParticipantsSidebarScope> m_listScope;
    QPointer<QFrame> m_popover;
    QVariantAnimation *m_panelMotion = nullptr;
    bool m_closing = false;
    bool m_agentsShown = false;
};

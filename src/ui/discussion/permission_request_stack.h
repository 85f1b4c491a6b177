#pragma once

#include "discussion/approvals/permission_request_stack_item.h"
#include "discussion/permission_decision.h"
#include "tallowin_kit/clock.h"
#include "ui/discussion/models/permission_request_models.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class PermissionRequestRow;
class QLabel;
class ReportBugMenu;
class QVBoxLayout;
class WorkspaceRosterStore;

// A run of permission requests folded into one card that looks like a small deck: the count,
// the highest risk, who asks and how many are open. A click unfolds it into one row per
// request, where they are decided; folding drops the rows and their view state.
class PermissionRequestStack final : public QWidget
{
    Q_OBJECT
public:
    // Sends an option for a request with its reason.
    using OnDecide = std::function<QCoro::Task<PermissionDecisionResult>(
        QString requestId, QString option, std::optional<QString> reason)>;

    static constexpr int deckLayers = 2;

    PermissionRequestStack(QList<PermissionRequestStackItem> items, OnDecide onDecide,
                           const WorkspaceRosterStore &roster, const TallowinKit::Clock &clock,
                           ReportBugMenu &reports, QWidget *parent = nullptr);

    // New items or decisions from the host; the fold stays as it is.
    void setItems(QList<PermissionRequestStackItem> items);
    const QList<PermissionRequestStackItem> &items() const { return m_items; }
    PermissionStackHeader header() const;
    bool expanded() const { return m_expanded; }
    void toggle();
    QList<PermissionRequestRow *> rows() const;
    QWidget *headerCard() const { return m_card; }

public Q_SLOTS:
    void refresh();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Deck;

    QList<PermissionRequestStackItem> m_items;
    OnDecide m_onDecide;
    const WorkspaceRosterStore &m_roster;
    const TallowinKit::Clock &m_clock;
    // The context menu's "Report this as a bug" item comes from here.
    ReportBugMenu &m_reports;
    bool m_expanded = false;

    QLabel *m_time = nullptr;
    Deck *m_deck = nullptr;
    QWidget *m_card = nullptr;
    QWidget *m_headerLine = nullptr;
    // The rows' box, which folds open and shut.
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<PermissionRequestRow *> m_rowViews;
};

#pragma once

#include "models/orchestration_sheet_models.h"

#include "ui/kit/empty_states.h"
#include "ui/kit/skeletons.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QVBoxLayout;
class TWText;

// The frame both orchestration sheets share: a fixed-size dialog on the card colour with a
// header (symbol and title, subtitle, close button), a divider and the phase content under it.
// The load starts when the sheet is first shown.
class OrchestrationSheet : public QDialog
{
    Q_OBJECT

public:
    QPushButton *closeButton() const { return m_close; }
    // What the content area shows now.
    QWidget *content() const { return m_content; }

protected:
    OrchestrationSheet(QSize size, const QString &symbol, const QString &title,
                       const QString &subtitle, const QString &closeName,
                       std::function<void()> onClose, ShimmerClock &shimmer, QWidget *parent);

    void setContent(QWidget *content);
    // Shows the placeholder, the error block or the empty state the phase calls for; false when
    // the list is to be shown.
    bool showPhase(const OrchestrationSheetPhase &phase, bool empty,
                   const TWCardSkeleton::Options &loading, const QString &failedTitle,
                   const TWEmptyState::Options &nothing, std::function<void()> retry);
    // Starts the first load.
    virtual void appeared() = 0;

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyBackground();

    ShimmerClock &m_shimmer;
    QPushButton *m_close;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    bool m_appeared = false;
};

// The decisions recorded for a discussion or room, each marked binding or superseded. Reads
// only. 400 by 440.
class DecisionsView final : public OrchestrationSheet
{
    Q_OBJECT

public:
    DecisionsView(OrchestrationServicing &service, QString workspaceId,
                  std::optional<QString> discussionId, const QString &scopeName,
                  std::function<void()> onClose, ShimmerClock &shimmer, QWidget *parent = nullptr);

    DecisionsSheetModel &model() { return m_model; }

protected:
    void appeared() override;

private:
    void modelChanged();
    void rebuild();

    DecisionsSheetModel m_model;
    // What the content was built for: only a new phase or list rebuilds it.
    OrchestrationSheetPhase m_shownPhase;
    QList<DecisionRecord> m_shownDecisions;
    bool m_built = false;
};

// The workspace's dispatch templates; "Apply" routes the open discussion by one of them.
// 380 by 420.
class DispatchTemplatesView final : public OrchestrationSheet
{
    Q_OBJECT

public:
    DispatchTemplatesView(OrchestrationServicing &service, QString workspaceId,
                          QString discussionId, const QString &discussionName,
                          std::function<void()> onApplied, std::function<void()> onClose,
                          ShimmerClock &shimmer, QWidget *parent = nullptr);

    DispatchTemplatesSheetModel &model() { return m_model; }
    // The Apply buttons of the list shown, in list order.
    QList<QPushButton *> applyButtons() const { return m_applyButtons; }

protected:
    void appeared() override;

private:
    void modelChanged();
    void rebuild();
    void refreshButtons();

    DispatchTemplatesSheetModel m_model;
    // What the content was built for: a new phase or list rebuilds it, an apply only
    // refreshes the buttons.
    OrchestrationSheetPhase m_shownPhase;
    QList<DispatchTemplate> m_shownTemplates;
    bool m_built = false;
    QList<QPushButton *> m_applyButtons;
};

/*
 * Shows one of three pages for the phase of the workspace model: loading, failed, or no workspace
 * yet. The first two are built once in the constructor, while the third is rebuilt by each render
 * that needs it. The model's change signal leads to render and the buttons only call the model's
 * load or create, so the page follows the model and not the click.
 */
#include "workspace_bootstrap_view.h"

#include "models/workspace_bootstrap_model.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

WorkspaceBootstrapView::WorkspaceBootstrapView(WorkspaceBootstrapModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("workspaceBootstrap"));
    m_pages = new QStackedLayout(this);
    m_loading = new TWLoadingState(QStringLiteral("Loading your workspace…"), this);
    m_pages->addWidget(m_loading);

    m_failed = new QWidget(this);
    auto *failed = new QVBoxLayout(m_failed);
    failed->setContentsMargins(32, 32, 32, 32);
    failed->setSpacing(16);
    failed->addStretch(1);
    auto *text = new TWText(WorkspaceBootstrapModel::failedText, Tokens::typeBody, Tokens::danger,
                            m_failed);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    failed->addWidget(text);
    auto *refresh = new QPushButton(QStringLiteral("Refresh"), m_failed);
    refresh->setObjectName(QStringLiteral("workspaceBootstrap.refresh"));
    connect(refresh, &QPushButton::clicked, this, [this] { m_model.load(); });
    failed->addWidget(refresh, 0, Qt::AlignHCenter);
    failed->addStretch(1);
    m_pages->addWidget(m_failed);

    connect(&m_model, &WorkspaceBootstrapModel::changed, this, &WorkspaceBootstrapView::render);
    // The signal reports later changes only, so the current phase is drawn here.
    render();
}

void WorkspaceBootstrapView::render()
{
    // Loading and Failed return early and leave an earlier empty page in the stack, unseen, until
    // the next NoWorkspace render replaces it.
    switch (m_model.phase()) {
    case WorkspaceBootstrapModel::Phase::Loading:
        m_pages->setCurrentWidget(m_loading);
        return;
    case WorkspaceBootstrapModel::Phase::Failed:
        m_pages->setCurrentWidget(m_failed);
        return;
    case WorkspaceBootstrapModel::Phase::NoWorkspace:
        break;
    }
    // The empty state takes its texts when it is made: a new one for each change.
    const bool creating = m_model.creating();
    TWEmptyState::Options options;
    options.systemImage = QStringLiteral("shippingbox");
    options.title = QStringLiteral("No workspace yet");
    options.message
        = QStringLiteral("Dizuri needs a workspace before it can connect your coding tools.");
    options.actionTitle
        = creating ? QStringLiteral("Creating…") : QStringLiteral("Create workspace");
    options.action = [this] { m_model.create(); };
    options.secondaryTitle = QStringLiteral("Refresh");
    options.secondaryAction = [this] { m_model.load(); };
    options.footnote = m_model.createError();
    auto *empty = new TWEmptyState(options, this);
    empty->setObjectName(QStringLiteral("workspaceBootstrap.empty"));
    // Disabling the page disables its buttons too, so neither a second create nor a refresh can be
    // clicked while one is running.
    empty->setEnabled(!creating);
    if (m_empty) {
        m_pages->removeWidget(m_empty);
        // Deleted later, not at once: the page's own buttons call create() and load(), and a
        // change raised inside them would get here while that click is still being handled.
        m_empty->deleteLater();
    }
    m_empty = empty;
    // Added before it is made current: a stacked layout can only switch to a widget it holds.
    m_pages->addWidget(m_empty);
    m_pages->setCurrentWidget(m_empty);
}

#include "ui/rooms/lobby/workspace_pending_deletion_banner.h"

#include "api/workspace_session.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>

WorkspacePendingDeletionBanner::WorkspacePendingDeletionBanner(Services services, QWidget *parent)
    : TWBanner({QStringLiteral("trash"), Tokens::danger, 0.08}, Entrance::Slide,
               QStringLiteral("Hide until next launch"), parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("workspace.pendingDeletion.banner"));
    setAccessibleName(QStringLiteral("Workspace scheduled for deletion"));
    buildRow();
    connect(&m_services.workspaces, &WorkspaceSession::selectedChanged, this,
            &WorkspacePendingDeletionBanner::refresh);
    connect(&m_services.roster, &WorkspaceRosterStore::workspaceRowChanged, this,
            &WorkspacePendingDeletionBanner::refresh);
    applyColors();
    refresh();
}

void WorkspacePendingDeletionBanner::buildRow()
{
    titleText()->setObjectName(QStringLiteral("workspace.pendingDeletion.title"));
    messageText()->setObjectName(QStringLiteral("workspace.pendingDeletion.message"));

    m_restore = new QPushButton(this);
    m_restore->setObjectName(QStringLiteral("workspace.pendingDeletion.restore"));
    auto *inside = new QHBoxLayout(m_restore);
    inside->setContentsMargins(10, 0, 10, 0);
    inside->setSpacing(4);
    m_restoreSpinner
        = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, m_restore);
    m_restoreSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_restoreLabel = new TWText(QStringLiteral("Restore workspace"), Tokens::typeCaption,
                                Tokens::inkOnDark, m_restore);
    m_restoreLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_restoreSpinner);
    inside->addWidget(m_restoreLabel);
    m_restore->setAccessibleName(QStringLiteral("Restore workspace"));
    m_restore->setMinimumHeight(24);
    connect(m_restore, &QPushButton::clicked, this, &WorkspacePendingDeletionBanner::restore);
    addTrailing(m_restore);

    if (QWidget *glyph = m_services.help.makeGlyph(HelpSurface::WorkspacePendingDeletion, this))
        addTrailing(glyph);

    closeButton()->setObjectName(QStringLiteral("workspace.pendingDeletion.hide"));
    connect(closeButton(), &QPushButton::clicked, this, [this] {
        if (const auto &selected = m_services.workspaces.selected())
            m_hiddenFor = selected->id;
        refresh();
    });
}

void WorkspacePendingDeletionBanner::refresh()
{
    const std::optional<WorkspaceDTO> &selected = m_services.workspaces.selected();
    const QDateTime now = m_services.clock.now();
    const std::optional<WorkspacePendingDeletion> pending = WorkspacePendingDeletion::of(
        selected, m_services.roster.workspaceRow(), m_hiddenFor, now);
    m_shown = pending;
    if (pending) {
        titleText()->setText(WorkspacePendingDeletion::title(selected->name));
        messageText()->setText(
            m_failure ? *m_failure : pending->message(now, QTimeZone::systemTimeZone(), QLocale()));
        messageText()->setColor(m_failure ? Tokens::danger : Tokens::inkSecondary);
        m_restore->setVisible(pending->canRestore);
        m_restore->setEnabled(!m_restoring);
        m_restoreSpinner->setVisible(m_restoring);
        m_restore->setMinimumWidth(m_restore->layout()->sizeHint().width());
    }
    setShown(pending.has_value());
}

void WorkspacePendingDeletionBanner::restore()
{
    const std::optional<WorkspaceDTO> selected = m_services.workspaces.selected();
    if (!selected || m_restoring)
        return;
    doRestore(*selected);
}

QCoro::Task<> WorkspacePendingDeletionBanner::doRestore(WorkspaceDTO workspace)
{
    QPointer<WorkspacePendingDeletionBanner> self(this);
    m_restoring = true;
    m_failure.reset();
    refresh();
    WorkspaceSession &workspaces = m_services.workspaces;
    QCoro::Task<APIResult<void>> restoring = workspaces.restore(workspace);
    const APIResult<void> restored = co_await std::move(restoring);
    if (!self)
        co_return;
    if (restored)
        m_services.roster.applyWorkspaceRow(workspace.id);
    else
        m_failure = restored.error().errorDescription();
    m_restoring = false;
    refresh();
}

void WorkspacePendingDeletionBanner::applyColors()
{
    TWBanner::applyColors();
    const QColor accent = Tokens::accent.resolve(this);
    m_restore->setStyleSheet(kitButtonStyle(accent, Qt::white, accent));
}

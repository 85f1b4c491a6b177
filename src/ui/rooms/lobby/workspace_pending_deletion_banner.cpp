/*
 * Shows a strip while the selected workspace is pending deletion, with a button to restore it and
 * one to hide it. Signals from the session and the roster lead to refresh, which works the state
 * out afresh, fills the texts and starts the height animation only when visibility flips. A
 * restore runs as a coroutine that sets m_restoring and m_failure and calls refresh before and
 * after the request, so the row is drawn from those members alone. The widgets must exist before
 * applyColors or refresh runs, which is why the constructor builds the row first.
 */
#include "ui/rooms/lobby/workspace_pending_deletion_banner.h"

#include "api/workspace_session.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QVariantAnimation>

WorkspacePendingDeletionBanner::WorkspacePendingDeletionBanner(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("workspace.pendingDeletion.banner"));
    setAccessibleName(QStringLiteral("Workspace scheduled for deletion"));
    buildRow();
    m_entrance = new QVariantAnimation(this);
    m_entrance->setDuration(int(Tokens::motionStandard.duration.count()));
    m_entrance->setEasingCurve(Tokens::motionStandard.curve);
    // The animated value is a fraction of the natural height: at 0.5 with a size hint of 60 the
    // strip may be at most 30 high. The hint is read again on each tick, so a text that changes
    // midway is followed.
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        setMaximumHeight(int(value.toReal() * sizeHint().height()));
    });
    // One handler ends both directions, so it asks m_shown which one has finished. Lifting the cap
    // afterwards lets the word-wrapped message grow when the window narrows; a cap left at the
    // last animated height would clip it.
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
        setMaximumHeight(QWIDGETSIZE_MAX);
    });
    // The strip starts out explicitly hidden, so showing the parent does not reveal it. The
    // refresh at the end of the constructor then opens it if a deletion is already pending.
    hide();
    connect(&m_services.workspaces, &WorkspaceSession::selectedChanged, this,
            &WorkspacePendingDeletionBanner::refresh);
    connect(&m_services.roster, &WorkspaceRosterStore::workspaceRowChanged, this,
            &WorkspacePendingDeletionBanner::refresh);
    applyColors();
    refresh();
}

void WorkspacePendingDeletionBanner::buildRow()
{
    auto *row = new QHBoxLayout(this);
    // The extra 4 on the left is the width of the solid bar that paintEvent draws there, which
    // leaves 16 between the bar and the icon.
    row->setContentsMargins(16 + 4, 8, 16, 8);
    row->setSpacing(12);
    m_iconTile = new QWidget(this);
    m_iconTile->setObjectName(QStringLiteral("pendingDeletionIconTile"));
    m_iconTile->setFixedSize(30, 30);
    auto *tileLayout = new QVBoxLayout(m_iconTile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto *symbol = new TWSymbolView(QStringLiteral("trash"), 14, m_iconTile);
    symbol->setColor(Tokens::danger);
    tileLayout->addWidget(symbol, 0, Qt::AlignCenter);
    row->addWidget(m_iconTile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new TWText(QString(), TypeToken {13, QFont::DemiBold}, Tokens::ink, this);
    m_title->setObjectName(QStringLiteral("workspace.pendingDeletion.title"));
    m_message = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this);
    m_message->setObjectName(QStringLiteral("workspace.pendingDeletion.message"));
    m_message->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);
    row->addSpacing(12);

    m_restore = new QPushButton(this);
    m_restore->setObjectName(QStringLiteral("workspace.pendingDeletion.restore"));
    auto *inside = new QHBoxLayout(m_restore);
    inside->setContentsMargins(10, 0, 10, 0);
    inside->setSpacing(4);
    m_restoreSpinner
        = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, m_restore);
    // The spinner and the label lie on top of the button as child widgets. Letting the mouse
    // through both makes a click on them reach the button beneath.
    m_restoreSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_restoreLabel = new TWText(QStringLiteral("Restore workspace"), Tokens::typeCaption,
                                Tokens::inkOnDark, m_restore);
    m_restoreLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_restoreSpinner);
    inside->addWidget(m_restoreLabel);
    m_restore->setAccessibleName(QStringLiteral("Restore workspace"));
    m_restore->setMinimumHeight(24);
    connect(m_restore, &QPushButton::clicked, this, &WorkspacePendingDeletionBanner::restore);
    row->addWidget(m_restore, 0, Qt::AlignVCenter);

    if (QWidget *glyph = m_services.help.makeGlyph(HelpSurface::WorkspacePendingDeletion, this))
        row->addWidget(glyph, 0, Qt::AlignVCenter);

    m_hide = new QPushButton(this);
    m_hide->setObjectName(QStringLiteral("workspace.pendingDeletion.hide"));
    m_hide->setFlat(true);
    m_hide->setFixedSize(22, 22);
    m_hide->setToolTip(QStringLiteral("Hide until next launch"));
    m_hide->setAccessibleName(QStringLiteral("Hide until next launch"));
    // Hiding is remembered as one workspace id in memory. Hiding a second workspace replaces the
    // first id, and a new banner object starts with none.
    connect(m_hide, &QPushButton::clicked, this, [this] {
        if (const auto &selected = m_services.workspaces.selected())
            m_hiddenFor = selected->id;
        refresh();
    });
    row->addWidget(m_hide, 0, Qt::AlignVCenter);
}

void WorkspacePendingDeletionBanner::refresh()
{
    const std::optional<WorkspaceDTO> &selected = m_services.workspaces.selected();
    const QDateTime now = m_services.clock.now();
    const std::optional<WorkspacePendingDeletion> pending = WorkspacePendingDeletion::of(
        selected, m_services.roster.workspaceRow(), m_hiddenFor, now);
    const bool wasShown = m_shown.has_value();
    // m_shown is stored before the animation starts because the finished handler reads it to
    // decide whether to hide. The selected workspace is dereferenced below without a check, which
    // relies on a pending deletion being found only when a workspace is selected.
    m_shown = pending;
    if (pending) {
        m_title->setText(WorkspacePendingDeletion::title(selected->name));
        // A failed restore takes the place of the deletion message, in the danger colour, until
        // the next attempt resets m_failure.
        m_message->setText(
            m_failure ? *m_failure : pending->message(now, QTimeZone::systemTimeZone(), QLocale()));
        m_message->setColor(m_failure ? Tokens::danger : Tokens::inkSecondary);
        m_restore->setVisible(pending->canRestore);
        m_restore->setEnabled(!m_restoring);
        m_restoreSpinner->setVisible(m_restoring);
        // A push button's own size hint ignores a layout placed inside it, so the width is set by
        // hand. It comes after the spinner's visibility is set, because a hidden spinner takes no
        // width in the layout's hint.
        m_restore->setMinimumWidth(m_restore->layout()->sizeHint().width());
    }
    if (wasShown != pending.has_value())
        setVisibleAnimated(pending.has_value());
}

void WorkspacePendingDeletionBanner::setVisibleAnimated(bool visible)
{
    m_entrance->stop();
    if (reduceMotion(this)) {
        setVisible(visible);
        return;
    }
    // The widget has to be visible in both directions: when closing, it shrinks from full height
    // to nothing first and the finished handler hides it. With reduced motion the change is
    // immediate and no animation runs.
    show();
    m_entrance->setStartValue(visible ? 0.0 : 1.0);
    m_entrance->setEndValue(visible ? 1.0 : 0.0);
    m_entrance->start();
}

void WorkspacePendingDeletionBanner::restore()
{
    const std::optional<WorkspaceDTO> selected = m_services.workspaces.selected();
    if (!selected || m_restoring)
        return;
    doRestore(*selected);
}

// The workspace is taken by value so that it outlives the suspension, during which the selection
// may change. m_restoring is set before the first suspension, so a second click returns early in
// restore.
QCoro::Task<> WorkspacePendingDeletionBanner::doRestore(WorkspaceDTO workspace)
{
    QPointer<WorkspacePendingDeletionBanner> self(this);
    m_restoring = true;
    m_failure.reset();
    refresh();
    WorkspaceSession &workspaces = m_services.workspaces;
    QCoro::Task<APIResult<void>> restoring = workspaces.restore(workspace);
    const APIResult<void> restored = co_await std::move(restoring);
    // The banner may have been destroyed while the request was running. Members may be touched
    // only after this check, and a destroyed banner drops the result.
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
    const QColor danger = Tokens::danger.resolve(this);
    // The colour is written with its alpha, since the plain hex form would lose the 18 percent
    // opacity. Selecting by object name keeps the background off the symbol inside the tile.
    m_iconTile->setStyleSheet(QStringLiteral("#pendingDeletionIconTile { background: %1;"
                                             " border-radius: 8px; }")
                                  .arg(withAlpha(danger, 0.18).name(QColor::HexArgb)));
    const QColor accent = Tokens::accent.resolve(this);
    m_restore->setStyleSheet(kitButtonStyle(accent, Qt::white, accent));
    m_hide->setIcon(QIcon(kitIconPixmap(QStringLiteral("xmark"), 12,
                                        Tokens::inkTertiary.resolve(this), devicePixelRatioF())));
    m_hide->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    update();
}

void WorkspacePendingDeletionBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor danger = Tokens::danger.resolve(this);
    // The order matters: the card colour is the base, the 8 percent tint goes over it, and the bar
    // and edge lines come last so that neither fill covers them.
    painter.fillRect(rect(), Tokens::cardRaised.resolve(this));
    painter.fillRect(rect(), withAlpha(danger, 0.08));
    painter.fillRect(QRectF(0, 0, 4, height()), danger);
    painter.fillRect(QRectF(0, 0, width(), 1), withAlpha(danger, 0.55));
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Tokens::hairline.resolve(this));
}

void WorkspacePendingDeletionBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

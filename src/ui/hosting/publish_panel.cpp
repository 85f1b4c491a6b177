/*
 * Hosts one session's publish sheet in a window of its own and gives the centre a handle on that
 * window. When `makeSheet` returns a widget it fills the window; when it returns null, the window
 * falls back on its own name, phase line and list of problems. The coordinator's `phaseChanged`
 * drives the phase line, while closing goes through `closeEvent`, which asks the centre first and
 * reports back to it once. The window keeps plain references to the centre and the session, so
 * both have to outlive it.
 */
#include "publish_panel.h"

#include "ui/kit/escape_closes.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

using Phase = PublishCoordinator::Phase;

// One entry reads "1 file · …"; none and two read "0 files · …" and "2 files · …".
QString buildLine(const InspectedBuild &build)
{
    const qsizetype files = build.entries.size();
    return QStringLiteral("%1 %2 · %3")
        .arg(files)
        .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
        .arg(formatMegabytes(build.totalBytes));
}

} // namespace

PublishPanelWindow::PublishPanelWindow(HostedPublishCenter &center,
                                       HostedPublishCenter::Session &session, PublishSheets &sheets,
                                       QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_center(center)
    , m_session(session)
{
    setObjectName(QStringLiteral("hosting.publishPanel"));
    setWindowTitle(QStringLiteral("Publish"));
    // While its coordinator works, the panel refuses to close, as it does from its close button.
    closeOnEscape(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    auto *name = new TWText(session.name, Tokens::typeHeadline, Tokens::ink, this);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("hosting.publishPanel.name"));
    column->addWidget(name);
    m_phase = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this);
    m_phase->setTextFormat(Qt::PlainText);
    m_phase->setWordWrap(true);
    m_phase->setObjectName(QStringLiteral("hosting.publishPanel.phase"));
    column->addWidget(m_phase);

    // The sheet may call back long after this constructor has returned, so the callback holds the
    // centre weakly and does nothing once it is gone.
    QPointer<HostedPublishCenter> weakCenter = &center;
    QWidget *sheet = sheets.makeSheet({session,
                                       [weakCenter] {
                                           if (weakCenter)
                                               weakCenter->closePanelIfDone();
                                       }},
                                      this);
    if (sheet) {
        // The sheet says all of it: the name, the build and the progress.
        name->hide();
        // Hidden rather than deleted, because `refresh` goes on writing to this label at every
        // phase change.
        m_phase->hide();
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(sheet, 1);
    } else {
        // Without a sheet the panel still says what blocks the build.
        for (const InspectedBuild::Problem &problem : session.build.problems) {
            auto *line = new TWText(problem.path.isEmpty()
                                        ? problem.message
                                        : problem.path + QStringLiteral(": ") + problem.message,
                                    Tokens::typeCaption, Tokens::danger, this);
            line->setTextFormat(Qt::PlainText);
            line->setWordWrap(true);
            column->addWidget(line);
        }
        column->addStretch(1);
    }
    connect(session.coordinator.get(), &PublishCoordinator::phaseChanged, this,
            [this] { refresh(); });
    // The signal tells of changes, so the phase the coordinator is already in has to be read once
    // by hand.
    refresh();
    // `expandedTo` takes the larger value per dimension: a hint 300 high opens at 360, one 500
    // high stays at 500.
    if (sheet)
        resize(sheet->sizeHint().expandedTo(QSize(PublishSheet::sheetWidth, 360)));
    else
        resize(480, 360);
}

QString PublishPanelWindow::phaseLine(const Phase &phase, const InspectedBuild &build)
{
    switch (phase.kind) {
    case Phase::Kind::Idle:
        return build.problems.isEmpty() ? buildLine(build)
                                        : QStringLiteral("This build can't be published as it is.");
    case Phase::Kind::Preparing:
        return QStringLiteral("Preparing…");
    case Phase::Kind::Uploading:
        return QStringLiteral("Uploading %1 of %2…").arg(phase.done).arg(phase.total);
    case Phase::Kind::Activating:
        return QStringLiteral("Going live…");
    case Phase::Kind::Published:
        return QStringLiteral("Live at ") + phase.url.toString(QUrl::FullyEncoded);
    // A failure brings its own wording, so it leaves the switch for `phase.text` below.
    case Phase::Kind::Failed:
        break;
    }
    return phase.text;
}

void PublishPanelWindow::refresh()
{
    const Phase &phase = m_session.coordinator->phase();
    m_phase->setText(phaseLine(phase, m_session.build));
    m_phase->setColor(phase.kind == Phase::Kind::Failed ? Tokens::danger : Tokens::inkSecondary);
}

void PublishPanelWindow::closeEvent(QCloseEvent *event)
{
    if (!m_center.mayClosePanel()) {
        // A publish under way finishes first.
        event->ignore();
        return;
    }
    event->accept();
    if (m_closed)
        return;
    // Set before the call, so a close event that arrives during or after `panelClosed` doesn't
    // report a second time.
    m_closed = true;
    m_center.panelClosed();
}

// Deletion is deferred so that a handle dropped from inside one of the window's own handlers lets
// that handler return first.
PublishPanel::~PublishPanel()
{
    if (m_window)
        m_window->deleteLater();
}

void PublishPanel::bringForward()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// This goes through `closeEvent`, so the window may stay open, and closing it hides it without
// deleting it.
void PublishPanel::close()
{
    if (m_window)
        m_window->close();
}

// The returned maker captures both arguments by reference, so they have to live as long as it may
// be called. The window it creates has no parent; the `PublishPanel` handle is what ends its life.
HostedPublishCenter::PanelMaker publishPanelMaker(HostedPublishCenter &center,
                                                  PublishSheets &sheets)
{
    return
        [&center, &sheets](
            HostedPublishCenter::Session &session) -> std::unique_ptr<HostedPublishCenter::Panel> {
            auto *window = new PublishPanelWindow(center, session, sheets);
            // On a 1440 by 900 area at the origin, a 480 by 360 window goes to (719, 449) − (239,
            // 179) = (480, 270).
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                window->move(screen->availableGeometry().center() - window->rect().center());
            auto panel = std::make_unique<PublishPanel>(window);
            panel->bringForward();
            return panel;
        };
}

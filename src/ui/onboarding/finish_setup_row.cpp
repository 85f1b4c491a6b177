#include "ui/onboarding/finish_setup_row.h"

#include "agents/adapters/coding_tools.h"
#include "app/shell_notifications.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString finishTitle = QStringLiteral("Finish setting up your agents");

} // namespace

bool hasUsableCodingTool(const CLIReadinessMap &readiness)
{
    for (const QString &key : CodingTools::firstRunKinds()) {
        if (!readiness.contains(key))
            continue;
        const CLIReadiness value = readiness.value(key);
        if (value == CLIReadiness::Ready || value == CLIReadiness::UnknownAuth)
            return true;
    }
    return false;
}

bool finishSetupRowVisible(bool hasProbed, bool toolConnected, bool lookAroundDismissed,
                           bool finishSetupDismissed)
{
    return hasProbed && !toolConnected && lookAroundDismissed && !finishSetupDismissed;
}

FinishSetupRowEnvironment::FinishSetupRowEnvironment(CLIReadinessStore &store,
                                                     Required<bool()> toolConnected,
                                                     QWidget *window)
    : QObject(window)
    , m_store(store)
    , m_toolConnected(std::move(toolConnected))
    , m_connected(m_toolConnected())
{
    setObjectName(QStringLiteral("finishSetupRowEnvironment"));
    connect(&m_store, &CLIReadinessStore::readinessChanged, this,
            &FinishSetupRowEnvironment::changed);
    connect(&m_store, &CLIReadinessStore::hasProbedChanged, this,
            &FinishSetupRowEnvironment::changed);
}

FinishSetupRowContext FinishSetupRowEnvironment::context()
{
    FinishSetupRowContext context;
    context.visible = finishSetupRowVisible(m_store.hasProbed(), m_connected, m_lookAroundDismissed,
                                            m_finishSetupDismissed);
    context.dismiss = [self = QPointer(this)] {
        if (!self || self->m_finishSetupDismissed)
            return;
        self->m_finishSetupDismissed = true;
        Q_EMIT self->changed();
    };
    return context;
}

void FinishSetupRowEnvironment::connectionsChanged()
{
    const bool connected = m_toolConnected();
    if (connected == m_connected)
        return;
    m_connected = connected;
    Q_EMIT changed();
}

void FinishSetupRowEnvironment::setLookAroundDismissed()
{
    if (m_lookAroundDismissed)
        return;
    m_lookAroundDismissed = true;
    Q_EMIT changed();
}

FinishSetupRowEnvironment *FinishSetupRowEnvironment::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *environment
            = w->findChild<FinishSetupRowEnvironment *>(QString(), Qt::FindDirectChildrenOnly))
            return environment;
    return nullptr;
}

FinishSetupRow::FinishSetupRow(bool compact, ShellNotificationHub &notifications, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_notifications(notifications)
{
    setObjectName(QStringLiteral("setup.finishRow"));
    setAccessibleName(finishTitle);

    auto *icon
        = new TWSymbolView(QStringLiteral("wrench.and.screwdriver"), compact ? 14 : 18, this);
    icon->setWeight(SymbolWeight::Thin);
    icon->setColor(Tokens::accent);
    icon->setSecondaryColor(Tokens::inkTertiary);
    icon->setAccessibleName(QString()); // decoration

    auto *title
        = new TWText(finishTitle, compact ? Tokens::typeCallout : TypeToken {14, QFont::Normal},
                     Tokens::ink, this);
    title->setWeight(QFont::DemiBold);
    // The sidebar is narrow: the title wraps there rather than losing its last letters.
    title->setWordWrap(true);
    auto *body = new TWText(QStringLiteral("Connect a coding tool you already use, such as Claude "
                                           "Code, Codex or Cursor, to run a team."),
                            Tokens::typeCaption, Tokens::inkSecondary, this);
    body->setWordWrap(true);
    m_body = body;

    auto *notNow = new QPushButton(QStringLiteral("Not now"), this);
    notNow->setObjectName(QStringLiteral("setup.finishRow.dismiss"));
    notNow->setFlat(true);
    notNow->setFont(kitFont(Tokens::typeCallout));
    QPalette quiet = notNow->palette();
    quiet.setColor(QPalette::ButtonText, Tokens::inkSecondary.resolve(this));
    notNow->setPalette(quiet);
    connect(notNow, &QPushButton::clicked, this, [this] {
        // The context is read again: the window decides what dismissing means.
        if (FinishSetupRowEnvironment *environment = FinishSetupRowEnvironment::of(this)) {
            const FinishSetupRowContext context = environment->context();
            context.dismiss();
        }
    });
    auto *open = new QPushButton(QStringLiteral("Finish setup"), this);
    open->setObjectName(QStringLiteral("setup.finishRow.open"));
    open->setDefault(true);
    open->setFont(kitFont(Tokens::typeCallout));
    open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The row stays until its context turns invisible.
    connect(open, &QPushButton::clicked, this,
            [this] { m_notifications.post(ShellNotification::openSetup); });

    if (compact) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        // The icon beside the title, the body under the title: the wrapping body sits in the
        // column itself, which gives it the height its width needs.
        auto *first = new QHBoxLayout;
        first->setSpacing(8);
        first->addWidget(icon, 0, Qt::AlignVCenter);
        first->addWidget(title, 1);
        column->addLayout(first);
        body->setContentsMargins(icon->sizeHint().width() + 8, 0, 0, 0);
        column->addWidget(body);
        column->setSpacing(2);
        column->addSpacing(6);
        auto *second = new QHBoxLayout;
        second->setSpacing(12);
        second->addWidget(open);
        second->addWidget(notNow);
        second->addStretch(1);
        column->addLayout(second);
    } else {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(16, 12, 16, 12);
        line->setSpacing(12);
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(title);
        texts->addWidget(body);
        line->addLayout(texts, 1);
        line->addSpacing(12);
        line->addWidget(notNow);
        line->addWidget(open);
    }
    attach();
}

void FinishSetupRow::attach()
{
    FinishSetupRowEnvironment *environment = FinishSetupRowEnvironment::of(this);
    // Until it sits in a window with an environment, watch the top of its ancestry: a
    // container may be put into the window later.
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = nullptr;
    if (!environment) {
        QWidget *top = this;
        while (top->parentWidget())
            top = top->parentWidget();
        if (top != this) {
            m_watched = top;
            top->installEventFilter(this);
        }
    }
    if (environment != m_environment) {
        if (m_environment)
            disconnect(m_environment, nullptr, this, nullptr);
        m_environment = environment;
        if (environment)
            connect(environment, &FinishSetupRowEnvironment::changed, this,
                    &FinishSetupRow::render);
    }
    render();
}

void FinishSetupRow::render()
{
    // Without a main window above it the row never shows, and takes no space.
    const bool visible = m_environment && m_environment->context().visible;
    setVisible(visible);
}

bool FinishSetupRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::ParentChange) {
        attach();
        QMetaObject::invokeMethod(this, &FinishSetupRow::render, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool FinishSetupRow::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        attach();
        // A layout taking the row in may hide it after this event; show it once that is done.
        QMetaObject::invokeMethod(this, &FinishSetupRow::render, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void FinishSetupRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A wrapping body needs the height its width gives, whatever the host's layout asks. It is
    // measured from its text alone: the label's own measure counts the minimum set here, so a
    // height once needed at a narrow width (a column closing to nothing) would never go again.
    const QRect text = m_body->contentsRect();
    if (text.width() <= 0)
        return;
    const QRect lines = m_body->fontMetrics().boundingRect(
        QRect(0, 0, text.width(), QWIDGETSIZE_MAX), int(m_body->alignment()) | Qt::TextWordWrap,
        m_body->text());
    const QMargins margins = m_body->contentsMargins();
    const int needed = lines.height() + margins.top() + margins.bottom();
    if (needed != m_body->minimumHeight())
        m_body->setMinimumHeight(needed);
}

void FinishSetupRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_compact) {
        painter.fillRect(QRect(0, 0, width(), 1), Tokens::hairline.resolve(this));
        return;
    }
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(Tokens::card.resolve(this));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

/*
 * Shows one or two tinted capsules in a toolbar while viewers are connected to the debug mirror.
 * Each change of the mirror's counts runs a callback that passes them to the indicator, which
 * rewrites the watcher texts, shows or hides each capsule and signals when it goes between empty
 * and occupied. That signal drives the toolbar action wrapping the indicator, so the action must
 * be connected before the first counts arrive. Static helpers build the wording from the counts
 * alone.
 */
#include "ui/diagnostics/debug_observer_indicator.h"

#include "diagnostics/debug_mirror/debug_mirror.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QStringList>
#include <QToolBar>

namespace {

// The design kit's amber.
const DynamicColor &amber = Tokens::warning;
constexpr TypeToken pillType {11, QFont::Medium};

} // namespace

DebugObserverPill::DebugObserverPill(const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new TWSymbolView(symbol, 10, this))
    , m_text(new TWText(QString(), pillType, amber, this))
{
    m_symbol->setColor(amber);
    m_text->setTextFormat(Qt::PlainText);
    // Inside a toolbar a label would take the bar's button text role, not its own colour.
    m_text->setForegroundRole(QPalette::WindowText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    // Fixed in both directions, so a surrounding layout keeps the capsule at its size hint instead
    // of stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DebugObserverPill::setText(const QString &text)
{
    m_text->setText(text);
}

QString DebugObserverPill::text() const
{
    return m_text->text();
}

void DebugObserverPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is resolved at each paint, not stored, and only this copy is made translucent.
    QColor wash = amber.resolve(this);
    wash.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    const QRectF capsule = QRectF(rect());
    // Half the height as radius gives fully round ends: a pill 20 high gets a radius of 10.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

DebugObserverIndicator::DebugObserverIndicator(QWidget *parent)
    : QWidget(parent)
    , m_watchers(new DebugObserverPill(QStringLiteral("eye.fill"), this))
    , m_explainer(new DebugObserverPill(QStringLiteral("sparkles"), this))
{
    setObjectName(QStringLiteral("debugObserverIndicator"));
    m_watchers->setObjectName(QStringLiteral("debugObserver.watchers"));
    m_explainer->setObjectName(QStringLiteral("debugObserver.explainer"));
    // This pill's wording never depends on a count, so it is set once here and setViewers only
    // toggles visibility.
    m_explainer->setText(explainerText);
    m_explainer->setAccessibleName(explainerText);
    m_explainer->setToolTip(explainerHelp);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(8);
    row->addWidget(m_watchers, 0, Qt::AlignVCenter);
    row->addWidget(m_explainer, 0, Qt::AlignVCenter);
    // Hidden explicitly, since child widgets otherwise appear along with their parent. This
    // matches m_occupied starting as false.
    m_watchers->hide();
    m_explainer->hide();
}

void DebugObserverIndicator::setViewers(int local, int remote, int show)
{
    // Each count is clamped before adding, so a negative one can't cancel the other: -1 and 2 give
    // 2 watchers.
    const int watchers = std::max(local, 0) + std::max(remote, 0);
    // At zero there is no label, and the pill keeps its previous texts while hidden.
    if (const std::optional<QString> label = watchingLabel(watchers)) {
        m_watchers->setText(*label);
        m_watchers->setAccessibleName(watchingAccessibilityLabel(watchers).value_or(QString()));
        m_watchers->setToolTip(watchersHelp(local, remote));
    }
    m_watchers->setVisible(watchers >= 1);
    m_explainer->setVisible(show >= 1);
    // Worked out from the counts, not from isVisible(), which is also false for a shown pill whose
    // parent is hidden.
    const bool occupied = watchers >= 1 || show >= 1;
    // Going from 1 to 3 watchers updates the texts above but emits nothing, as the indicator stays
    // occupied.
    if (occupied == m_occupied)
        return;
    // Stored before the signal, so a slot that calls isOccupied() reads the new state.
    m_occupied = occupied;
    Q_EMIT occupiedChanged(occupied);
}

std::optional<QString> DebugObserverIndicator::watchingLabel(int watchers)
{
    if (watchers < 1)
        return std::nullopt;
    return QString::number(watchers) + QStringLiteral(" watching");
}

std::optional<QString> DebugObserverIndicator::watchingAccessibilityLabel(int watchers)
{
    if (watchers < 1)
        return std::nullopt;
    const QString who = watchers == 1 ? QStringLiteral("1 person is")
                                      : QString::number(watchers) + QStringLiteral(" people are");
    return who + QStringLiteral(" watching this computer's debug stream");
}

std::optional<QString> DebugObserverIndicator::whereLine(int local, int remote)
{
    if (local < 1 && remote < 1)
        return std::nullopt;
    if (local < 1)
        return QStringLiteral("Remotely — the stream is leaving this computer.");
    if (remote < 1)
        return QStringLiteral("In a browser on this computer. Nothing is leaving the machine.");
    // Reached only when both counts are at least 1; 2 and 1 give "2 on this computer, 1 remote".
    return QString::number(local) + QStringLiteral(" on this computer, ") + QString::number(remote)
        + QStringLiteral(" remote — part of the stream is leaving the machine.");
}

QString DebugObserverIndicator::watchersHelp(int local, int remote)
{
    QStringList lines {QStringLiteral("Someone is watching this computer's debug stream — "
                                      "terminal output, dispatches and permission prompts.")};
    if (const std::optional<QString> where = whereLine(local, remote))
        lines.append(*where);
    lines.append(
        QStringLiteral("Turn the Debug mirror / Remote debugger off in Settings to end it."));
    return lines.join(QLatin1Char('\n'));
}

DebugObserverIndicator *placeDebugObserverIndicator(QToolBar &titleBar)
{
    auto *indicator = new DebugObserverIndicator(&titleBar);
    // Its place: right before the workspace title, so after the spacer that pushes the title to
    // the trailing end.
    QAction *before = nullptr;
    // widgetForAction can return null, hence the check. If several widgets carry the name, the
    // last one wins; if none does, the indicator goes at the end of the bar.
    for (QAction *action : titleBar.actions()) {
        QWidget *widget = titleBar.widgetForAction(action);
        if (widget && widget->objectName() == QLatin1String("workspaceTitle"))
            before = action;
    }
    QAction *place
        = before ? titleBar.insertWidget(before, indicator) : titleBar.addWidget(indicator);
    // A toolbar shows and hides its widgets through their actions.
    place->setVisible(false);
    // Occupancy is signalled only on change, so this works because the action starts hidden, just
    // as the indicator starts empty.
    QObject::connect(indicator, &DebugObserverIndicator::occupiedChanged, place,
                     &QAction::setVisible);
    return indicator;
}

DebugObserverIndicator *addDebugObserverIndicator(QToolBar &titleBar, const DebugMirror &mirror)
{
    DebugObserverIndicator *indicator = placeDebugObserverIndicator(titleBar);
    // The mirror is held by reference and its counts are read afresh on each call.
    const auto follow = [indicator, &mirror] {
        indicator->setViewers(mirror.localViewers(), mirror.remoteViewers(), mirror.showViewers());
    };
    // Picks up viewers already connected, for whom no change signal would come.
    follow();
    // With the indicator as context object, the connection ends when it is destroyed, so the
    // callback never uses a dead pointer.
    QObject::connect(&mirror, &DebugMirror::viewersChanged, indicator, follow);
    return indicator;
}

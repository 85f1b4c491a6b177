/*
 * Puts the setup sheet together from a header with phase pills, a scrolling body with one section
 * per phase, and a footer with the progress and two buttons. Control runs in a circle: a click
 * calls the model, the model's signals call refresh() or refreshBusy(), and these read the model
 * again and update the widgets. SetupFooterPlan decides from phase and state what the footer
 * offers. The first showing starts the scan, by which time the constructor has built the widgets
 * and connected the signals.
 */
#include "ui/onboarding/setup_wizard_view.h"

#include "onboarding/setup_wizard_model.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/sheet_exit.h"
#include "ui/kit/status_views.h"
#include "ui/onboarding/setup_access_section.h"
#include "ui/onboarding/setup_tool_sections.h"
#include "ui/onboarding/setup_wizard_parts.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

// One phase in the header: its number in a small circle and its title; the current one sits on
// the surface colour with an accented number. A click goes to that phase, whatever the state.
class SetupPhasePill final : public QAbstractButton
{
public:
    SetupPhasePill(SetupPhase phase, QWidget *parent)
        : QAbstractButton(parent)
        , m_phase(phase)
    {
        setObjectName(setupPhasePillID(phase));
        setAccessibleName(setupPhaseTitle(phase));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // sizeHint() measures the title with this font and paintEvent() draws with it, so both
        // follow a change here.
        setFont(kitFont(Tokens::typeCallout));
    }

    SetupPhase phase() const { return m_phase; }
    void setCurrent(bool current)
    {
        setAccessibleDescription(current ? QStringLiteral("current") : QString());
        if (current == m_current)
            return;
        m_current = current;
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Inset, circle, gap, title, inset: a title 100 px wide gives 150. The height is 34 as
        // long as the font is no taller than the circle. paintEvent() repeats these numbers, so
        // change both together.
        return {12 + 18 + 8 + metrics.horizontalAdvance(setupPhaseTitle(m_phase)) + 12,
                8 + std::max(18, metrics.height()) + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(Tokens::card.resolve(this));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        if (hasFocus()) {
            p.setPen(QPen(Tokens::accentRing(), 2));
            p.setBrush(Qt::NoBrush);
            // The 2 px pen is centred on the path, so pulling the rectangle in by 1 px keeps the
            // whole ring inside the widget.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
        const QColor accent = Tokens::accent.resolve(this);
        const QRectF circle(12, (height() - 18) / 2.0, 18, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(m_current ? withAlpha(accent, 0.15) : Tokens::surface.resolve(this));
        p.drawEllipse(circle);
        p.setFont(kitFont(Tokens::typeBadge));
        p.setPen(m_current ? accent : Tokens::inkTertiary.resolve(this));
        // The number is the enum's value plus one, so the value 0 is drawn as 1. Reordering
        // SetupPhase would renumber the pills.
        p.drawText(circle, Qt::AlignCenter, QString::number(int(m_phase) + 1));
        p.setFont(font());
        p.setPen((m_current ? Tokens::ink : Tokens::inkSecondary).resolve(this));
        // The circle ends at 30, so the title starts at 38 and gets the width less 50. At a width
        // of 150 that is the 100 px measured in sizeHint().
        p.drawText(QRectF(circle.right() + 8, 0, width() - circle.right() - 8 - 12, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, setupPhaseTitle(m_phase));
    }

private:
    SetupPhase m_phase;
    bool m_current = false;
};

namespace {

// A 1 px line across the sheet.
class Divider final : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

// The footer's ground: the bar background.
class Bar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::surface.resolve(this));
    }
};

} // namespace

// Expects 0 to 1 and does not clamp. Rounding also matters for inexact products: 0.29 * 100 comes
// out just under 29 in a double, and a plain cast would give 28.
int setupReadyPercent(double fraction)
{
    // std::round takes halves away from zero; 0.125 gives 13.
    return int(std::round(fraction * 100.0));
}

// Access leaves the switch for the final return, so the function gives a title on every path. The
// pill's width is measured from this text, so a longer title widens it.
QString setupPhaseTitle(SetupPhase phase)
{
    switch (phase) {
    case SetupPhase::Detect:
        return QStringLiteral("Find your coding tools");
    case SetupPhase::SignIn:
        return QStringLiteral("Sign in");
    case SetupPhase::Access:
        break;
    }
    return QStringLiteral("Allow access");
}

// The IDs do not depend on the shown titles, so rewording a title leaves them as they are.
QString setupPhasePillID(SetupPhase phase)
{
    switch (phase) {
    case SetupPhase::Detect:
        return QStringLiteral("setup.phase.") + accessibilitySlug(QStringLiteral("detect"));
    case SetupPhase::SignIn:
        return QStringLiteral("setup.phase.") + accessibilitySlug(QStringLiteral("signIn"));
    case SetupPhase::Access:
        break;
    }
    return QStringLiteral("setup.phase.") + accessibilitySlug(QStringLiteral("access"));
}

// Access is the last phase and is followed by itself.
SetupPhase setupPhaseAfter(SetupPhase phase)
{
    return phase == SetupPhase::Detect ? SetupPhase::SignIn : SetupPhase::Access;
}

// One case disables the button: the plan says advance, the phase is Detect and no tool is ready.
// In SignIn the same lack of a ready tool leaves it enabled, and the header's pills change the
// phase without this check.
bool setupPrimaryEnabled(SetupPhase phase, const SetupState &state)
{
    const SetupFooterPlan plan = SetupFooterPlan::make(phase, state);
    return !(plan.primary == SetupFooterPlan::Action::AdvancePhase && phase == SetupPhase::Detect
             && !state.anyToolReady());
}

// m_model is taken from m_services, so the class has to declare m_services first. The three build
// calls must come before refresh(), which uses the widgets they make without null checks.
SetupWizardView::SetupWizardView(Services services, Required<void()> onClose, QWidget *parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_model(m_services.model)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("setup.wizard"));
    setWindowTitle(QStringLiteral("Set up Dizuri"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetSize);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new Divider(this));
    column->addWidget(buildBody(), 1);
    column->addWidget(new Divider(this));
    column->addWidget(buildFooter());

    // The braced list needs one element type, so a signal added here must have the same signature
    // as the others.
    for (auto signal :
         {&SetupWizardModel::stateChanged, &SetupWizardModel::phaseChanged,
          &SetupWizardModel::scanningChanged, &SetupWizardModel::errorChanged,
          &SetupWizardModel::desktopAppsChanged, &SetupWizardModel::installOutcomeChanged})
        connect(&m_model, signal, this, &SetupWizardView::refresh);
    connect(&m_model, &SetupWizardModel::busyChanged, this, &SetupWizardView::refreshBusy);
    refresh();
}

QWidget *SetupWizardView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title
        = new TWText(QStringLiteral("Set up Dizuri"), Tokens::typeTitle3, Tokens::ink, header);
    title->setObjectName(QStringLiteral("setupTitle"));
    titles->addWidget(title);
    titles->addWidget(setupText(QStringLiteral("Runs at every launch. Nothing here is sent "
                                               "anywhere \u2014 it\u2019s all read from this "
                                               "computer."),
                                Tokens::typeCallout, Tokens::inkSecondary, header));
    top->addLayout(titles, 1);
    m_scanning = makeSetupSpinner(header);
    // Replaces the name given by makeSetupSpinner(), so that a search can tell this spinner from
    // those in the rows.
    m_scanning->setObjectName(QStringLiteral("setupScanning"));
    top->addWidget(m_scanning, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    for (const SetupPhase phase : allSetupPhases) {
        auto *pill = new SetupPhasePill(phase, header);
        // The phase is captured by value because the loop variable is gone when the click comes.
        // The click changes the model alone; the highlight follows through phaseChanged and
        // refresh().
        connect(pill, &QAbstractButton::clicked, this, [this, phase] { m_model.setPhase(phase); });
        pills->addWidget(pill);
        m_pills.append(pill);
    }
    pills->addStretch(1);
    column->addLayout(pills);
    return header;
}

QWidget *SetupWizardView::buildBody()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("setupScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the content equally wide in short and long phases, so
    // wrapped texts do not break differently when the phase changes.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    m_degraded = new SetupNotice(TWStatus::Warning, content);
    m_degraded->setObjectName(QStringLiteral("setupDegradedNotice"));
    m_error = new SetupNotice(TWStatus::Error, content);
    m_error->setObjectName(QStringLiteral("setupErrorNotice"));
    column->addWidget(m_degraded);
    column->addWidget(m_error);
    // The sections take a copy of this bundle, so it may end with this function; the objects its
    // references point to must outlive the sections.
    const SetupToolServices tools {m_model, m_services.help, m_services.sleeper,
                                   m_services.loginShell};
    m_detect = new SetupDetectSection(tools, content);
    m_signIn = new SetupSignInSection(tools, content);
    m_access = new SetupAccessSection(m_model, m_services.preferences, m_services.help, content);
    column->addWidget(m_detect);
    column->addWidget(m_signIn);
    column->addWidget(m_access);
    column->addStretch(1);
    // Hands over ownership of the content, which was made without a parent. QScrollArea needs the
    // content's layout to be in place before this call.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget *SetupWizardView::buildFooter()
{
    auto *footer = new Bar(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    m_progress = new TWProgressBar(0, Tokens::accent, footer);
    m_progress->setObjectName(QStringLiteral("setupProgress"));
    m_progress->setFixedWidth(120);
    row->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_readiness = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, footer);
    m_readiness->setObjectName(QStringLiteral("setupReadiness"));
    row->addWidget(m_readiness);
    row->addStretch(1);
    m_later = new QPushButton(QStringLiteral("Do this later"), footer);
    m_later->setObjectName(QStringLiteral("setup.later"));
    // makeSetupButton() does this for the primary button; this one is made directly and needs its
    // own call.
    m_later->setAutoDefault(false);
    connect(m_later, &QPushButton::clicked, this, &SetupWizardView::reject);
    row->addWidget(m_later);
    m_primary = makeSetupButton(QString(), true, footer);
    m_primary->setFont(kitFont(Tokens::typeCallout));
    m_primary->setObjectName(QStringLiteral("setup.primary"));
    connect(m_primary, &QPushButton::clicked, this, &SetupWizardView::choosePrimary);
    row->addWidget(m_primary);
    return footer;
}

QString SetupWizardView::readinessText() const
{
    return m_readiness->text();
}

// Writes the whole sheet from the model whichever signal called it, so the order in which the
// signals arrive does not matter.
void SetupWizardView::refresh()
{
    const SetupState &state = m_model.state();
    const SetupPhase phase = m_model.phase();
    m_scanning->setVisible(m_model.scanning());
    for (SetupPhasePill *pill : std::as_const(m_pills))
        pill->setCurrent(pill->phase() == phase);

    m_degraded->setText(state.degradedHelper.value_or(QString()));
    m_degraded->setVisible(state.degradedHelper.has_value());
    m_error->setText(m_model.error().value_or(QString()));
    m_error->setVisible(m_model.error().has_value());

    m_detect->setVisible(phase == SetupPhase::Detect);
    m_signIn->setVisible(phase == SetupPhase::SignIn);
    m_access->setVisible(phase == SetupPhase::Access);
    // Hidden sections are refreshed too, so each is up to date when its phase comes into view.
    m_detect->refresh();
    m_signIn->refresh();
    m_access->refresh();

    m_progress->setFraction(state.progress());
    // Bar and text use the same fraction: two thirds gives 66.67 and reads "67% ready".
    m_readiness->setText(QString::number(setupReadyPercent(state.progress()))
                         + QStringLiteral("% ready"));
    const SetupFooterPlan plan = SetupFooterPlan::make(phase, state);
    m_later->setVisible(plan.offersDeferral);
    // The button holds the converted text, so the label is converted before the comparison; a raw
    // label could differ from it at each refresh.
    const QString label = literalButtonText(plan.primaryLabel);
    if (m_primary->text() != label)
        m_primary->setText(label);
    m_primary->setEnabled(setupPrimaryEnabled(phase, state));
}

void SetupWizardView::refreshBusy()
{
    // Only the spinners follow `busy`; the sections read it on refresh.
    m_detect->refresh();
    m_signIn->refresh();
    m_access->refresh();
}

void SetupWizardView::choosePrimary()
{
    // The plan is made anew at the click and not kept from refresh(), so the action fits the
    // model's phase and state at that moment.
    const SetupFooterPlan plan = SetupFooterPlan::make(m_model.phase(), m_model.state());
    switch (plan.primary) {
    case SetupFooterPlan::Action::Finish:
        // Finishing calls the callback directly, while leaving early goes through reject() and
        // leaveSheet().
        m_onClose();
        return;
    case SetupFooterPlan::Action::AllowAllRemaining:
        // Runs to its end even when the sheet closes meanwhile; the model outlives the sheet.
        QCoro::connect(m_model.allowAllRemaining(), &m_model, [] {});
        return;
    case SetupFooterPlan::Action::AdvancePhase:
        m_model.setPhase(setupPhaseAfter(m_model.phase()));
        return;
    }
}

// The header paints no ground of its own, so this colour shows behind it; the footer's Bar paints
// over it.
void SetupWizardView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Tokens::canvas.resolve(this));
}

// QDialog sends Escape and the closing of a visible window here, and "Do this later" is connected
// to it as well, so these ways out share one path. The base reject() is not called here;
// leaveSheet() gets the dialog and the callback.
void SetupWizardView::reject()
{
    leaveSheet(*this, [this] { m_onClose(); });
}

// Scanning starts here and not in the constructor, so a sheet that is built but not shown starts
// no scan.
void SetupWizardView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first showing scans; once the model has scanned (or while it scans), showing again
    // shows what it holds.
    if (!m_model.hasScanned() && !m_model.scanning())
        QCoro::connect(m_model.scan(), this, [] {});
}

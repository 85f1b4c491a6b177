/*
 * Tells the user why the connection needs their help and offers one button that sets the recovery
 * going again. The presenter watches the recovery controller's fix reason: it opens the dialog
 * when a reason appears, changes its text when the reason changes and closes it when the reason is
 * gone. The reason selects both the wording and the action of the primary button. Each button's
 * handler closes the dialog first and acts afterwards, on copies taken beforehand.
 */
#include "connection_fix_dialog.h"

#include "ui/kit/dialog_host.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// Holds for both reasons, so the constructor sets it once and refresh() leaves it alone.
const QString reassurance = QStringLiteral(
    "Agents running on this computer keep their work either way \u2014 nothing you\u2019ve sent "
    "is lost.");

struct FixText
{
    QString symbol;
    QString title;
    QString body;
    QString primary;
};

// Any reason other than RetriesExhausted gets the sign-in text. runPrimary() splits on the same
// test, and the two must stay in step, or a button labelled "Try Again" could start a sign-in.
FixText fixText(ConnectionFixReason reason)
{
    if (reason == ConnectionFixReason::RetriesExhausted)
        return {QStringLiteral("wifi.exclamationmark"),
                QStringLiteral("Dizuri can\u2019t reach your workspace"),
                QStringLiteral("Your computer is online, but the Tallowin service hasn\u2019t "
                               "answered after several automatic tries. This usually clears on "
                               "its own \u2014 trying again now often gets straight through."),
                QStringLiteral("Try Again")};
    return {QStringLiteral("person.crop.circle.badge.exclamationmark"),
            QStringLiteral("Sign in to reconnect"),
            QStringLiteral("Your session with Tallowin has ended, and signing in is the one step "
                           "Dizuri can\u2019t do for you. Signing back in reconnects this "
                           "computer and picks up right where you left off."),
            QStringLiteral("Sign In")};
}

// The warning badge: a 40 by 40 circle in the warning colour at 0.15 behind the symbol.
class FixBadge final : public QWidget
{
public:
    explicit FixBadge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Resolved at each paint and not stored, so a repaint after a theme change picks up the
        // new colour.
        painter.setBrush(withAlpha(Tokens::warning.resolve(this), 0.15));
        painter.drawEllipse(rect());
    }
};

} // namespace

// The texts that depend on the reason are created empty. applyColors() and refresh() come last
// because they use the widgets the two build methods create.
ConnectionFixDialog::ConnectionFixDialog(ConnectionFixReason reason,
                                         ConnectionRecoveryController &recovery, HelpLinks &help,
                                         Required<void()> openSettings, QWidget *parent)
    : QDialog(parent)
    , m_reason(reason)
    , m_recovery(&recovery)
    , m_openSettings(std::move(openSettings))
{
    setObjectName(QStringLiteral("connectionFix.dialog"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(dialogWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    m_body = new TWText(QString(), Tokens::typeBodyLarge, Tokens::inkSecondary, this);
    m_body->setWordWrap(true);
    column->addWidget(m_body);
    auto *calm = new TWText(reassurance, Tokens::typeBody, Tokens::inkTertiary, this);
    calm->setWordWrap(true);
    column->addWidget(calm);
    column->addWidget(buildButtons(help));
    applyColors();
    refresh();
}

// The title and the texts wrap, so the height depends on the width; it is computed for the fixed
// width the dialog will have.
QSize ConnectionFixDialog::sizeHint() const
{
    return {dialogWidth, heightForWidth(dialogWidth)};
}

QWidget *ConnectionFixDialog::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *badge = new FixBadge(header);
    // A layout on the badge itself keeps the symbol centred over the painted circle.
    auto *inBadge = new QHBoxLayout(badge);
    inBadge->setContentsMargins(0, 0, 0, 0);
    m_symbol = new TWSymbolView(QString(), 22, badge);
    m_symbol->setColor(Tokens::warning);
    inBadge->addWidget(m_symbol, 0, Qt::AlignCenter);
    row->addWidget(badge);
    m_title = new TWText(QString(), Tokens::typeHeadline, Tokens::ink, header);
    m_title->setWordWrap(true);
    row->addWidget(m_title, 1);
    return header;
}

QWidget *ConnectionFixDialog::buildButtons(HelpLinks &help)
{
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The link is optional: with none the row starts with the stretch, and the two buttons stay on
    // the right either way.
    if (QWidget *link = help.makeLink(HelpSurface::ConnectionFixDialog, std::nullopt, buttons))
        row->addWidget(link);
    row->addStretch();
    m_settings = new QPushButton(QStringLiteral("Open Settings"), buttons);
    m_settings->setObjectName(QStringLiteral("connectionFix.openSettings"));
    // With auto-default off, Enter goes to the primary button even while this one has the focus.
    m_settings->setAutoDefault(false);
    connect(m_settings, &QPushButton::clicked, this, [this] {
        // Closed first: Settings opens in the window below.
        Required<void()> openSettings = m_openSettings;
        accept();
        openSettings();
    });
    row->addWidget(m_settings);
    m_primary = new QPushButton(buttons);
    m_primary->setObjectName(QStringLiteral("connectionFix.primary"));
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, &ConnectionFixDialog::runPrimary);
    row->addWidget(m_primary);
    return buttons;
}

// Lets an open dialog switch from one reason to the other in place; the same reason again changes
// nothing.
void ConnectionFixDialog::setReason(ConnectionFixReason reason)
{
    if (m_reason == reason)
        return;
    m_reason = reason;
    refresh();
}

// Rewrites everything that depends on the reason in one go, the accessible name and window title
// included, so that a screen reader and the title bar agree with the visible text.
void ConnectionFixDialog::refresh()
{
    const FixText text = fixText(m_reason);
    m_symbol->setSymbol(text.symbol);
    m_title->setText(text.title);
    m_body->setText(text.body);
    m_primary->setText(text.primary);
    m_primary->setAccessibleName(text.primary);
    setWindowTitle(text.title);
}

// The controller and the reason are copied to locals before accept(), as closing can lead to the
// dialog's deletion and no member is read after it. If the controller no longer exists, the dialog
// just closes.
void ConnectionFixDialog::runPrimary()
{
    QPointer<ConnectionRecoveryController> recovery = m_recovery;
    const ConnectionFixReason reason = m_reason;
    accept();
    if (!recovery)
        return;
    if (reason == ConnectionFixReason::RetriesExhausted)
        recovery->tryAgain();
    else
        recovery->signInAndRetry();
}

void ConnectionFixDialog::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Tokens::cardRaised.resolve(this));
}

// The style sheets contain resolved colours as fixed text and do not follow the theme by
// themselves, so they have to be built again after a palette change.
void ConnectionFixDialog::applyColors()
{
    m_settings->setStyleSheet(dialogButtonStyle(Tokens::cardRaised.resolve(this),
                                                Tokens::ink.resolve(this),
                                                Tokens::hairline.resolve(this)));
    const QColor tint = Tokens::accent.resolve(this);
    m_primary->setStyleSheet(dialogButtonStyle(tint, Qt::white, tint));
}

// Covers a palette change of this widget as well as one of the whole application. The painted
// background needs nothing here, since paintEvent() resolves its colour each time.
void ConnectionFixDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

// The window is the QObject parent, so the presenter is destroyed with it. The recovery controller
// and the help links are held by reference and must outlive the presenter.
ConnectionFixPresenter::ConnectionFixPresenter(ConnectionRecoveryController &recovery,
                                               HelpLinks &help, QWidget *window,
                                               Required<void()> openSettings)
    : QObject(window)
    , m_recovery(recovery)
    , m_help(help)
    , m_window(window)
    , m_openSettings(std::move(openSettings))
{
    connect(&recovery, &ConnectionRecoveryController::fixReasonChanged, this,
            &ConnectionFixPresenter::follow);
    // A reason may already be set before the connection is made, and no signal would announce it;
    // this call picks it up.
    follow();
}

// Shows the dialog on request with the reason given, whatever the controller reports. One already
// on screen is updated and raised, so a second is not stacked on top.
void ConnectionFixPresenter::present(ConnectionFixReason reason)
{
    // A closed dialog is on its way out (it deletes itself): a new one takes its place.
    if (m_dialog && m_dialog->isVisible()) {
        m_dialog->setReason(reason);
        m_dialog->raise();
        return;
    }
    m_dialog = new ConnectionFixDialog(reason, m_recovery, m_help, m_openSettings, m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->open();
}

// Reads the controller's current reason at each signal instead of taking it from the signal. An
// empty reason means that no help is needed any more, and an open dialog is closed without the
// user's doing.
void ConnectionFixPresenter::follow()
{
    const std::optional<ConnectionFixReason> reason = m_recovery.fixReason();
    if (!reason) {
        if (m_dialog)
            m_dialog->close();
        return;
    }
    if (m_dialog) {
        m_dialog->setReason(*reason);
        return;
    }
    m_dialog = new ConnectionFixDialog(*reason, m_recovery, m_help, m_openSettings, m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->open();
}

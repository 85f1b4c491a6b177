/*
 * Builds the signed-out screen once in the constructor and from then on changes only the button,
 * the loader and the error label. `render()` sets those three from two inputs: the session's
 * current state and the `m_clerkReady` flag. It runs at the end of construction, on each
 * `stateChanged` of the session and when `setClerkReady()` changes the flag. A click changes
 * nothing here directly: it goes to the window's hook or to the session, and the session's outcome
 * comes back through `stateChanged`.
 */
#include "sign_in_gate_view.h"

#include "api/session_controller.h"
#include "ui/auth/tallowin_auth_sheet.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// `lighter(140)` makes the disabled fill 40% brighter than the accent. `name()` writes both
// colours as plain #rrggbb, so the style holds the accent as it was at the call.
QString gateButtonStyle(const QColor &accent)
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                          " border-radius: 7px; padding: 8px 22px; font-size: 14px; }"
                          "QPushButton:disabled { background: %2; }")
        .arg(accent.name(), accent.lighter(140).name());
}

// A footer link that opens a page of the product website.
QPushButton *websiteLink(const QString &title, const QUrl &url, QWidget *parent)
{
    auto *link = new QPushButton(title, parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(kitFont(Tokens::typeCaption));
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }")
                            .arg(Tokens::inkTertiary.resolve(parent).name()));
    // The lambda keeps its own copy of the URL, because `url` refers to the caller's temporary,
    // which is gone by the time of a click.
    QObject::connect(link, &QPushButton::clicked, link, [url] { QDesktopServices::openUrl(url); });
    return link;
}

} // namespace

// `inputs` is moved from here, so the body reads `m_inputs` only. The session and help links are
// held by reference and must outlive the gate.
SignInGateView::SignInGateView(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("signInGate"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 24);
    outer->setSpacing(0);
    outer->addStretch(1);
    // The same 48 pixels and stretch follow the column further down, so it sits centred in the
    // height above the footer and keeps at least that gap when the window is short.
    outer->addSpacing(48);

    auto *column = new QWidget(this);
    // 360 for the content plus the 32 pixel margin on either side: 424 in all.
    column->setMaximumWidth(360 + 64);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(32, 0, 32, 0);
    stack->setSpacing(0);

    auto *logoRow = new QWidget(column);
    logoRow->setAccessibleName(QStringLiteral("Tallowin"));
    auto *logoLayout = new QHBoxLayout(logoRow);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->setSpacing(8);
    auto *logo = new QLabel(logoRow);
    logo->setObjectName(QStringLiteral("auth.gateLogo"));
    logo->setPixmap(TallowinAuthSheet::appLogo(22, devicePixelRatioF()));
    logo->setFixedSize(22, 22);
    auto *name = new TWText(QStringLiteral("Tallowin"), {15, QFont::Medium}, Tokens::ink, logoRow);
    logoLayout->addStretch(1);
    logoLayout->addWidget(logo);
    logoLayout->addWidget(name);
    logoLayout->addStretch(1);
    stack->addWidget(logoRow);

    stack->addSpacing(32);
    auto *title = new TWText(QStringLiteral("Sign in to your dizuri"), {28, QFont::DemiBold},
                             Tokens::ink, column);
    title->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title);
    stack->addSpacing(8);
    // The wording follows `cloudMode` as it is at construction; `render()` doesn't touch it.
    auto *subtitle = new TWText(
        m_inputs.cloudMode
            ? QStringLiteral("Your workspace lives in the cloud and follows you between computers.")
            : QStringLiteral("Local dev mode — sign in to connect to the API on this computer."),
        Tokens::typeBody, Tokens::inkSecondary, column);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignHCenter);
    stack->addWidget(subtitle);

    stack->addSpacing(24);
    m_button = new QPushButton(column);
    m_button->setObjectName(QStringLiteral("auth.signIn"));
    m_button->setStyleSheet(gateButtonStyle(Tokens::accent.resolve(this)));
    m_button->setDefault(true);
    stack->addWidget(m_button, 0, Qt::AlignHCenter);
    // The mode is read at the click. The window's sheet is asked for only in cloud mode; otherwise
    // the session starts signing in itself.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_inputs.cloudMode) {
            m_inputs.presentSignIn();
            return;
        }
        m_inputs.session.signIn();
    });

    m_loader = new TWLoader(TWLoader::Scale::Inline, QStringLiteral("Connecting to sign-in…"),
                            Tokens::accent, column);
    stack->addSpacing(12);
    stack->addWidget(m_loader, 0, Qt::AlignHCenter);
    m_error = new TWText(QString(), Tokens::typeCaption, Tokens::danger, column);
    m_error->setObjectName(QStringLiteral("auth.error"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignHCenter);
    // The gap above the message is the label's own margin, not layout spacing, so it disappears
    // with the label when there is no error.
    m_error->setContentsMargins(0, 12, 0, 0);
    stack->addWidget(m_error);
    if (m_inputs.cloudMode) {
        auto *hint
            = new TWText(QStringLiteral("No account yet? You can create one in the next step."),
                         Tokens::typeCaption, Tokens::inkTertiary, column);
        hint->setAlignment(Qt::AlignHCenter);
        hint->setContentsMargins(0, 12, 0, 0);
        stack->addWidget(hint);
    }

    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(column);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addSpacing(48);
    outer->addStretch(1);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(16);
    footer->addStretch(1);
    // The host must come bare, without scheme or trailing slash, since both are put around it
    // here.
    const QString site = QStringLiteral("https://") + m_inputs.websiteHost;
    footer->addWidget(websiteLink(QStringLiteral("Privacy"), QUrl(site + "/privacy"), this));
    footer->addWidget(websiteLink(QStringLiteral("Terms"), QUrl(site + "/terms"), this));
    // `makeLink` may give no widget; the footer then holds just Privacy and Terms.
    if (QWidget *help = m_inputs.help.makeLink(HelpSurface::AuthSignIn,
                                               QStringLiteral("Trouble signing in?"), this)) {
        help->setObjectName(QStringLiteral("auth.help"));
        footer->addWidget(help);
    }
    footer->addStretch(1);
    outer->addLayout(footer);

    // The signal reports later changes only, so the first state is drawn by the direct call. Both
    // must come after the button, loader and error label exist, because `render()` uses them
    // unchecked.
    connect(&m_inputs.session, &SessionController::stateChanged, this, &SignInGateView::render);
    render();
}

void SignInGateView::setClerkReady(bool ready)
{
    if (m_clerkReady == ready)
        return;
    m_clerkReady = ready;
    render();
}

// Readiness and session state are independent. While authenticating with the client ready, the
// button reads "Signing in…" and is disabled, with no loader. After an error with the client
// ready, it reads "Sign in" and is enabled for another try, with the message below. If the client
// isn't ready, the button stays disabled whatever the state, and loader and error can show
// together.
void SignInGateView::render()
{
    const AuthState &state = m_inputs.session.state();
    const bool authenticating = state.kind == AuthState::Kind::Authenticating;
    m_button->setText(authenticating ? QStringLiteral("Signing in…") : QStringLiteral("Sign in"));
    m_button->setEnabled(!authenticating && m_clerkReady);
    m_loader->setVisible(!m_clerkReady);
    const bool failed = state.kind == AuthState::Kind::Error;
    m_error->setText(failed ? state.message : QString());
    m_error->setVisible(failed);
}

void SignInGateView::paintEvent(QPaintEvent *)
{
    // The canvas colour is resolved on each paint, so a repaint after a theme change picks up the
    // new one.
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::canvas.resolve(this));
}

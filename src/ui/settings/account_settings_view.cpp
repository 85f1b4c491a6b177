/*
 * Builds the account pane once and then follows the session. followSession() compares the
 * session's signed-in flag with the one last shown and creates or deletes the signed-in blocks
 * only when it flips; refresh() then brings text, visibility and busy state into the widgets.
 * Signing out goes from the button through a confirmation dialog to signOut(), a coroutine that
 * holds m_signingOut while the session works. m_confirmSignOut is set by the click and cleared
 * once the requester has no spec left.
 */
#include "account_settings_view.h"

#include "api/session_controller.h"
#include "reset/account_deletion_group.h"
#include "settings_primitives.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroCore>

namespace {

const QString signOutSymbol = QStringLiteral("rectangle.portrait.and.arrow.right");

// A button whose label is a row of its own widgets, sized by that row.
class AccountRowButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // The button has no text or icon of its own, so the inherited hint knows nothing of the row
    // laid out inside it and would come out too small.
    QSize sizeHint() const override
    {
        // expandedTo() takes the larger value in each direction: a row of 110 × 22 and a button
        // hint of 80 × 30 give 110 × 30.
        return layout() ? layout()->sizeHint().expandedTo(QPushButton::sizeHint())
                        : QPushButton::sizeHint();
    }
    // The minimum equals the hint, so a tight layout cannot squeeze the label row.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

QString AccountSettingsView::identityText(const AuthState &state)
{
    // A signed-in state without a user also reads as not signed in; this test is what allows the
    // dereferences below.
    if (state.kind != AuthState::Kind::SignedIn || !state.user)
        return QStringLiteral("Not signed in");
    return state.user->email.isEmpty() ? state.user->id : state.user->email;
}

AccountSettingsView::AccountSettingsView(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("settings.pane.account"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pane = new SettingsPane({QStringLiteral("Account"), SettingsScope::Account,
                               QStringLiteral("The identity this computer is signed in with."),
                               std::nullopt, true},
                              this);
    layout->addWidget(m_pane);

    auto *identity
        = new SettingsGroup({QStringLiteral("Signed in as"), std::nullopt, nullptr}, m_pane);
    m_identity = new TWText(QString(), Tokens::typeBody, Tokens::ink, identity);
    m_identity->setObjectName(QStringLiteral("settings.accountIdentity"));
    m_identity->setTextFormat(Qt::PlainText);
    m_identity->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    identity->addWidget(m_identity);
    m_pane->addContent(identity);

    // An empty holder takes its place in the pane now, so the hosted section, which is made at
    // sign-in, still appears between the identity and the session group.
    m_hostedSlot = new QWidget(m_pane);
    m_hostedSlot->setObjectName(QStringLiteral("settings.accountHostedProjects"));
    auto *hosted = new QVBoxLayout(m_hostedSlot);
    hosted->setContentsMargins(0, 0, 0, 0);
    m_pane->addContent(m_hostedSlot);

    // Creates m_signOutButton, which the requester below is given, so the two steps cannot be
    // swapped.
    buildSessionGroup();

    m_requester = new TWDialogRequester(m_services.dialogs, m_signOutButton);
    connect(m_requester, &TWDialogRequester::specChanged, this, [this] {
        // Cancelled, answered or dismissed.
        if (!m_requester->spec())
            m_confirmSignOut = false;
    });
    connect(&m_services.session, &SessionController::stateChanged, this,
            &AccountSettingsView::followSession);
    // m_shownSignedIn starts as false, so a session already signed in counts as a flip here and
    // gets its blocks at once; a signed-out one goes straight to refresh().
    followSession();
}

void AccountSettingsView::buildSessionGroup()
{
    m_sessionGroup = new SettingsGroup(
        {QStringLiteral("Session"),
         QStringLiteral("Signing out removes your teams, personas and preferences from this "
                        "computer. They come back when you sign in again here."),
         nullptr},
        m_pane);
    m_sessionGroup->setObjectName(QStringLiteral("settings.accountSession"));
    auto *row = new QWidget(m_sessionGroup);
    auto *line = new QVBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    if (QWidget *link = m_services.help.makeLink(HelpSurface::SettingsSignOut, std::nullopt, row))
        line->addWidget(link, 0, Qt::AlignLeft);

    // The label is the button's own row: the spinner while signing out, the symbol, the title.
    m_signOutButton = new AccountRowButton(row);
    m_signOutButton->setObjectName(QStringLiteral("settings.signOut"));
    m_signOutButton->setAccessibleName(QStringLiteral("Sign out"));
    auto *label = new QHBoxLayout(m_signOutButton);
    label->setContentsMargins(12, 4, 12, 4);
    label->setSpacing(8);
    m_spinner = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_signOutButton);
    m_spinner->setObjectName(QStringLiteral("settings.signOutBusy"));
    label->addWidget(m_spinner, 0, Qt::AlignVCenter);
    auto *symbol = new TWSymbolView(signOutSymbol, 14, m_signOutButton);
    symbol->setColor(Tokens::danger);
    label->addWidget(symbol, 0, Qt::AlignVCenter);
    auto *title
        = new TWText(QStringLiteral("Sign out"), Tokens::typeBody, Tokens::danger, m_signOutButton);
    label->addWidget(title, 0, Qt::AlignVCenter);
    // The label parts lie on top of the button, so they let mouse events through; hovering or
    // clicking on the text then counts as the button's own.
    for (QWidget *part : {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(symbol),
                          static_cast<QWidget *>(title)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(m_signOutButton, 0, Qt::AlignLeft);
    m_sessionGroup->addWidget(row);
    m_pane->addContent(m_sessionGroup);

    connect(m_signOutButton, &QPushButton::clicked, this, [this] {
        if (m_signingOut)
            return;
        // Set before the spec is built, because signOutDialog() answers nothing while the flag is
        // false.
        m_confirmSignOut = true;
        m_requester->setSpec(signOutDialog());
    });
}

std::optional<TWDialogSpec> AccountSettingsView::signOutDialog()
{
    if (!m_confirmSignOut)
        return std::nullopt;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("signOut");
    spec.symbol = signOutSymbol;
    spec.scope = QStringLiteral("Account");
    spec.title = QStringLiteral("Sign out of Tallowin?");
    spec.body = QStringLiteral(
        "Your teams, personas and preferences are removed from this computer so nobody else "
        "signing in here can see them, and restored the next time you sign in on this computer. "
        "Signing in on a different computer starts fresh there.");
    spec.primary.title = QStringLiteral("Sign out");
    // The dialog holds this callback and may still run it after the pane is gone, hence the
    // guarded pointer.
    QPointer<AccountSettingsView> self = this;
    spec.primary.perform = [self](const QString &) {
        if (self)
            QCoro::connect(self->signOut(), self.data(), [] {});
    };
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

QCoro::Task<> AccountSettingsView::signOut()
{
    // The coroutine does not keep the pane alive, so this pointer is what tells, after the wait,
    // whether the members may still be touched.
    QPointer<AccountSettingsView> self = this;
    m_signingOut = true;
    // Shows the spinner and disables the button before the first suspension, so the wait is
    // visible from its start.
    refresh();
    SessionController &session = m_services.session;
    QCoro::Task<> signingOut = session.signOut(false);
    co_await signingOut;
    // If the pane was deleted during the wait, there is no flag to reset and no widget to update.
    if (!self)
        co_return;
    m_signingOut = false;
    refresh();
}

void AccountSettingsView::followSession()
{
    const bool signedIn = m_services.session.isSignedIn();
    // A state change that leaves the flag as it was keeps the existing blocks and only refreshes
    // the texts.
    if (signedIn != m_shownSignedIn) {
        m_shownSignedIn = signedIn;
        // The signed-in blocks start afresh with each sign-in and go with the sign-out.
        delete m_hosted;
        // Cleared because hostedProjects() hands the pointer out and the next flip deletes it
        // again; deleting null, as at the first sign-in, does nothing.
        m_hosted = nullptr;
        delete m_deletion;
        m_deletion = nullptr;
        if (signedIn) {
            m_hosted = m_services.hostedProjects(m_hostedSlot);
            m_hostedSlot->layout()->addWidget(m_hosted);
            m_deletion = new AccountDeletionGroup(&m_services.api, m_services.help,
                                                  m_services.dialogs, m_pane);
            m_pane->addContent(m_deletion);
        }
    }
    refresh();
}

void AccountSettingsView::refresh()
{
    m_identity->setText(identityText(m_services.session.state()));
    m_hostedSlot->setVisible(m_shownSignedIn);
    m_sessionGroup->setVisible(m_shownSignedIn);
    m_signOutButton->setEnabled(!m_signingOut);
    m_spinner->setVisible(m_signingOut);
    // Showing or hiding the spinner changes the width that sizeHint() reports, so the surrounding
    // layout is told to ask for it again.
    m_signOutButton->updateGeometry();
}

/*
 * Builds the card for a publish request and the card for a publish receipt, and the factory that
 * hands them out to message rows. A request card first asks the store whether hosting is
 * available, then turns the centre's state for its event id into a status line and one action, and
 * offers the request to the centre a single time. A receipt card depends on the store's policy
 * alone. Both recompute what they show when a signal arrives, so the store and the centre must
 * outlive the cards. Links from either card leave through the same https check.
 */
#include "hosted_feed_cards.h"

#include "hosting/hosted_projects_store.h"
#include "hosting/hosted_request_payloads.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using RequestState = HostedPublishCenter::RequestState;

void paintCardSurface(QWidget *card)
{
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(card), 1));
    painter.setBrush(Tokens::cardRaised.resolve(card));
    // The pen is 1 wide and centred on the path, so the half-pixel inset keeps the whole outline
    // inside the widget. On a card 200 wide the path runs from 0.5 to 199.5 and the stroke covers
    // 0 to 200; without the inset its outer half would be clipped.
    painter.drawRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

QHBoxLayout *cardRow(QWidget *card)
{
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    return row;
}

// A link from the server or an agent goes to the browser only when it is https.
void openIfSecure(const HostedCardActions &actions, const QUrl &url)
{
    // QUrl keeps the scheme in lowercase, so a link written with HTTPS passes too, while http or
    // file links are dropped silently. An empty link is not valid and opens nothing.
    if (url.isValid() && url.scheme() == QLatin1String("https"))
        actions.openLink(url);
}

} // namespace

HostedRequestCard::HostedRequestCard(HostedFeedRequest request, HostedProjectsStore &store,
                                     HostedPublishCenter &center, HostedCardActions actions,
                                     QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_store(store)
    , m_center(center)
    , m_actions(std::move(actions))
{
    const QString slug = accessibilitySlug(m_request.eventId);
    setObjectName(QStringLiteral("hosting.request.") + slug);
    QHBoxLayout *row = cardRow(this);
    auto *globe = new TWSymbolView(QStringLiteral("globe"), 18, this);
    globe->setColor(Tokens::inkSecondary);
    row->addWidget(globe, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *name = new TWText(m_request.stamp.name, Tokens::typeBody, Tokens::ink, this);
    // Plain text, so markup in a project name appears as typed instead of being rendered.
    name->setTextFormat(Qt::PlainText);
    name->setElided(true);
    name->setObjectName(QStringLiteral("hosting.requestName.") + slug);
    m_status = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setObjectName(QStringLiteral("hosting.requestStatus.") + slug);
    column->addWidget(name);
    column->addWidget(m_status);
    row->addLayout(column, 1);

    auto *actionBox = new QWidget(this);
    // One page shows at a time, and refresh picks it. The stack's size hint covers its largest
    // page, so switching pages does not by itself resize the action area.
    m_action = new QStackedLayout(actionBox);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, actionBox);
    m_open = new QPushButton(QStringLiteral("Open"), actionBox);
    m_open->setObjectName(QStringLiteral("hosting.requestOpen.") + slug);
    m_publish = new QPushButton(actionBox);
    m_publish->setObjectName(QStringLiteral("hosting.requestPublish.") + slug);
    m_action->addWidget(m_loader);
    m_action->addWidget(m_open);
    m_action->addWidget(m_publish);
    row->addWidget(actionBox, 0, Qt::AlignVCenter);

    // The link is read from the centre at the click rather than stored on the card, so it belongs
    // to the request's current state.
    connect(m_open, &QPushButton::clicked, this,
            [this] { openIfSecure(m_actions, m_center.state(m_request.eventId).url); });
    // Passes the same stamp and context as considerOnce, so the centre sees one request whether
    // the user or the card starts it.
    connect(m_publish, &QPushButton::clicked, this, [this] {
        m_center.present(m_request.stamp, HostedPublishCenter::Context::of(m_request));
    });
    // The centre reports changes for other requests too, so the id is compared before any work is
    // done.
    connect(&m_center, &HostedPublishCenter::stateChanged, this, [this](const QString &id) {
        if (id == m_request.eventId)
            refresh();
    });
    connect(&m_store, &HostedProjectsStore::availableChanged, this, [this] { refresh(); });
    // Must come last: refresh uses the status text, the buttons and the stack made above, and may
    // already hand the request to the centre.
    refresh();
}

QString HostedRequestCard::statusLine(const RequestState &state, HostedVisibility requested)
{
    // A published request names the visibility in its state, not the one asked for: a request for
    // public that ended up private reads "Published · Private". The requested visibility appears
    // only while idle. Working and failed requests fall through to the text the state carries.
    switch (state.kind) {
    case RequestState::Kind::Published:
        return QStringLiteral("Published · ")
            + (state.visibility == HostedVisibility::Public ? QStringLiteral("Public")
                                                            : QStringLiteral("Private"));
    case RequestState::Kind::Idle:
        return QStringLiteral("Ready to publish · asks for ") + hostedVisibilityText(requested)
            + QStringLiteral(" · nothing is online yet");
    case RequestState::Kind::Working:
    case RequestState::Kind::Failed:
        break;
    }
    return state.text;
}

// Redraws the whole card from the store and the centre, so it can run at any time and in any order
// of signals. While hosting is unavailable it hides the card and stops, which also holds back the
// automatic publish; availableChanged brings it here again.
void HostedRequestCard::refresh()
{
    const bool shown = m_store.available();
    setVisible(shown);
    if (!shown)
        return;
    const RequestState state = m_center.state(m_request.eventId);
    m_status->setText(statusLine(state, m_request.stamp.visibility));
    // Set on every pass, so the danger colour goes away when a failed request is tried again.
    m_status->setColor(state.kind == RequestState::Kind::Failed ? Tokens::danger
                                                                : Tokens::inkSecondary);
    // A stamp with a project id targets an existing project, so the button offers an update;
    // without one it offers a first publish.
    m_publish->setText(m_request.stamp.projectId ? QStringLiteral("Publish update…")
                                                 : QStringLiteral("Publish…"));
    switch (state.kind) {
    case RequestState::Kind::Working:
        m_action->setCurrentWidget(m_loader);
        break;
    case RequestState::Kind::Published:
        m_action->setCurrentWidget(m_open);
        break;
    // A failed request gets the publish button back, which is how the user retries it.
    case RequestState::Kind::Failed:
    case RequestState::Kind::Idle:
        m_action->setCurrentWidget(m_publish);
        break;
    }
    considerOnce();
}

void HostedRequestCard::considerOnce()
{
    // The centre decides whether the request publishes by itself; it never does twice.
    if (m_considered)
        return;
    // Set before the call: if the centre reports a state change while considering, refresh comes
    // back here and must find the flag already up.
    m_considered = true;
    m_center.consider(m_request.stamp, HostedPublishCenter::Context::of(m_request));
}

void HostedRequestCard::paintEvent(QPaintEvent *)
{
    paintCardSurface(this);
}

HostedReceiptCard::HostedReceiptCard(HostedProjectReceiptStamp receipt, HostedProjectsStore &store,
                                     HostedCardActions actions, QWidget *parent)
    : QWidget(parent)
    , m_receipt(std::move(receipt))
    , m_store(store)
    , m_actions(std::move(actions))
{
    const QString slug = accessibilitySlug(m_receipt.projectId);
    setObjectName(QStringLiteral("hosting.receipt.") + slug);
    QHBoxLayout *row = cardRow(this);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    auto *name = new TWText(m_receipt.name, Tokens::typeBody, Tokens::ink, this);
    name->setTextFormat(Qt::PlainText);
    name->setElided(true);
    title->addWidget(name);
    title->addWidget(new TWStatusPill(QStringLiteral("Live"), TWStatus::Success, this));
    title->addStretch(1);
    column->addLayout(title);
    // Shown and copied in the same encoded form, so a space in the path reads as %20 in both
    // places.
    const QString address = m_receipt.url.toString(QUrl::FullyEncoded);
    auto *link = new TWText(address, Tokens::typeCaption, Tokens::inkSecondary, this);
    link->setTextFormat(Qt::PlainText);
    link->setElided(true);
    // Lets the user select the address with the mouse; the label itself does not open it.
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    link->setObjectName(QStringLiteral("hosting.receiptLink.") + slug);
    column->addWidget(link);
    row->addLayout(column, 1);

    m_copy = new QPushButton(QStringLiteral("Copy link"), this);
    m_copy->setObjectName(QStringLiteral("hosting.receiptCopy.") + slug);
    auto *open = new QPushButton(QStringLiteral("Open project"), this);
    open->setObjectName(QStringLiteral("hosting.receiptOpen.") + slug);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    row->addWidget(open, 0, Qt::AlignVCenter);

    connect(m_copy, &QPushButton::clicked, this, [this, address] {
        m_actions.copyText(address);
        m_copy->setText(QStringLiteral("Copied"));
    });
    connect(open, &QPushButton::clicked, this, [this] { openIfSecure(m_actions, m_receipt.url); });
    // The policy may arrive or change after the card is built, so the card's visibility is worked
    // out again each time.
    connect(&m_store, &HostedProjectsStore::policyChanged, this, [this] { refresh(); });
    refresh();
}

void HostedReceiptCard::refresh()
{
    const std::optional<HostingPolicyDTO> &policy = m_store.policy();
    // Without a policy there is no domain to compare with, so the card stays hidden; the domain is
    // read only once a policy is known to exist.
    setVisible(policy && isHostedProjectLink(m_receipt.url, policy->hostingDomain));
}

void HostedReceiptCard::paintEvent(QPaintEvent *)
{
    paintCardSurface(this);
}

HostedCardActions desktopHostedCardActions()
{
    // The order follows the struct's fields, link first and text second. The opener does not look
    // at the scheme, so callers check a link before passing it.
    return {[](const QUrl &url) { QDesktopServices::openUrl(url); },
            [](const QString &text) { QGuiApplication::clipboard()->setText(text); }};
}

HostedFeedCards::HostedFeedCards(HostedProjectsStore &store, HostedPublishCenter &center,
                                 HostedCardActions actions)
    : m_store(store)
    , m_center(center)
    , m_actions(std::move(actions))
{ }

QWidget *HostedFeedCards::requestCard(const HostedFeedRequest &request)
{
    // Made without a parent, so the caller must place the card in a parent widget or delete it.
    // Each card keeps its own copy of the actions but shares the store and the centre.
    return new HostedRequestCard(request, m_store, m_center, m_actions);
}

QWidget *HostedFeedCards::receiptCard(const HostedProjectReceiptStamp &receipt)
{
    return new HostedReceiptCard(receipt, m_store, m_actions);
}

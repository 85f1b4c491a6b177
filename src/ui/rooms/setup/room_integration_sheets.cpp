/*
 * Builds the dialog that lists, creates, rotates and revokes one room's outside credentials, in
 * two variants: incoming webhooks and remote agents. A RoomCredentialSheetKind holds the wording
 * and functions in which the variants differ, and RoomCredentialsSheet reads it instead of testing
 * which variant it shows. Clicks go to RoomCredentialsModel; its changed signal comes back to
 * rebuildList, which draws the rows, and then to refresh, which picks what is visible. A freshly
 * revealed secret takes the place of the list and the create row until Done is pressed or the
 * sheet hides. RoomIntegrationSheets::sheet is where both variants are made and tied to board
 * events.
 */
#include "ui/rooms/setup/room_integration_sheets.h"

#include "app/settings/settings_texts.h"
#include "coordination/pipeline/task_event_notifier.h"
#include "tallowin_kit/clock.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/controls.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroTask>

namespace integration_sheets_detail {

const QString middleDot = QStringLiteral(" \u00B7 ");

// The caller passes the current time in, so all rows drawn in one pass are measured against the
// same instant.
QString age(const std::optional<QString> &timestamp, const QDateTime &now)
{
    return shortRelativeAgeText(timestamp, QStringLiteral("—"), now);
}

// A push button in one of the sheet's looks, restyled whenever the palette changes.
class SheetButton final : public QPushButton
{
public:
    // Prominent and Bordered take their style from the kit; Borderless has its own sheet in
    // restyle and borrows just the kit's label colour.
    enum class Look { Prominent, Bordered, Borderless };

    SheetButton(const QString &text, Look look, const DynamicColor &tint, QWidget *parent)
        : QPushButton(text, parent)
        , m_look(look)
        , m_tint(tint)
    {
        setCursor(Qt::PointingHandCursor);
        // Qt makes push buttons in a dialog auto-default, so Return in the name field would press
        // one of them as well. The field has its own returnPressed handler, and this keeps Return
        // to that one path.
        setAutoDefault(false);
        restyle();
    }
    // Colours are resolved from the window the button sits in at the time of the call, so the
    // parent has to be set first. The style sheet holds fixed colour names, which is why a palette
    // change needs another run.
    void restyle()
    {
        const ColorScheme scheme = schemeOf(window());
        const QColor tint = kitButtonColors(KitButtonLook::Borderless, m_tint, scheme).label;
        switch (m_look) {
        case Look::Prominent:
            apply(kitButtonStyle(KitButtonLook::Filled, m_tint, scheme));
            break;
        case Look::Bordered:
            apply(kitButtonStyle(KitButtonLook::Bordered, m_tint, scheme));
            break;
        case Look::Borderless:
            apply(QStringLiteral("QPushButton { background: transparent; border: none;"
                                 " color: %1; padding: 2px 4px; }"
                                 "QPushButton:disabled { color: %2; }")
                      .arg(tint.name(), Tokens::inkTertiary.resolve(window()).name()));
            break;
        }
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The base class handles the event first. While apply is setting a style sheet,
        // m_restyling is true, and the palette change that this causes stops here instead of
        // calling restyle again.
        QPushButton::changeEvent(event);
        if (event->type() == QEvent::PaletteChange && !m_restyling)
            restyle();
    }

private:
    // A style sheet sets the palette again, so only a new look is applied, and not from within.
    void apply(const QString &sheet)
    {
        if (sheet == styleSheet())
            return;
        m_restyling = true;
        setStyleSheet(sheet);
        m_restyling = false;
    }

    Look m_look;
    DynamicColor m_tint;
    bool m_restyling = false;
};

// Makes the labels used all over the sheet. Plain text format matters because names typed by
// people pass through here: a room called "<b>Ops</b>" shows its tags as typed instead of turning
// bold.
TWText *text(const QString &value, const TypeToken &type, const DynamicColor &color,
             QWidget *parent, bool wrap = false)
{
    auto *label = new TWText(value, type, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// The room's name, the title, what the sheet is for and its help link.
void addHeader(QVBoxLayout *column, QWidget *sheet, const QString &roomName, const QString &title,
               const QString &explanation, HelpLinks &help, HelpSurface surface)
{
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(text(roomName, Tokens::typeCaption, Tokens::inkTertiary, sheet));
    header->addWidget(text(title, Tokens::typeHeadline, Tokens::ink, sheet));
    header->addWidget(text(explanation, Tokens::typeBody, Tokens::inkSecondary, sheet, true));
    // makeLink can give back null, in which case the header ends with the explanation and has no
    // link row.
    if (QWidget *link = help.makeLink(surface, std::nullopt, sheet))
        header->addWidget(link, 0, Qt::AlignLeft);
    column->addLayout(header);
}

// Returns the scroll area and, through the second parameter, the layout inside it. The caller
// keeps that layout and fills it again on each rebuild, while the scroll area itself stays.
QScrollArea *listScroll(QWidget *parent, QVBoxLayout **layout)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The same 280 caps the height in rebuildList, so the two numbers have to change together.
    scroll->setMaximumHeight(280);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    *layout = new QVBoxLayout(content);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(0);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// What one row of either sheet shows, and what its buttons do.
struct RowFacts
{
    QString keyPrefix; // "room.webhooks" or "room.remoteAgents"
    QString id;
    QString name;
    bool revoked = false;
    // Already formatted by the kind's statusLine; the row does no wording of its own here.
    QString status;
    bool busy = false;
    // Three states in one field: empty means no strip, true a strip asking about a new URL, false
    // a strip asking about revoking.
    std::optional<bool> confirmingRotate; // present when this row's strip is open
    QString rotateText;
    QString revokeText;
};

// Builds one row from a snapshot of facts. Nothing in it updates later: when the model changes,
// the whole list is built anew. The three callbacks are the row's only way back to the model: ask
// opens the strip for rotate (true) or revoke (false), cancel closes it, and confirm carries out
// what was asked.
QWidget *buildRow(const RowFacts &facts, QWidget *parent, std::function<void(bool rotate)> ask,
                  std::function<void()> cancel, std::function<void()> confirm)
{
    auto *row = new QWidget(parent);
    row->setObjectName(facts.keyPrefix + QStringLiteral(".row.") + accessibilitySlug(facts.id));
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 8, 0, 8);
    stack->setSpacing(8);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    auto *name = text(facts.name, Tokens::typeBody, Tokens::ink, row);
    // A long name is cut short with an ellipsis, and the stretch of 1 below gives it the spare
    // width, so the "Stopped" pill keeps its full size at the right.
    name->setElided(true);
    nameLine->addWidget(name, 1);
    if (facts.revoked)
        nameLine->addWidget(new TWStatusPill(QStringLiteral("Stopped"), TWStatus::Neutral, row));
    names->addLayout(nameLine);
    names->addWidget(text(facts.status, Tokens::typeCaption, Tokens::inkTertiary, row));
    line->addLayout(names, 1);
    line->addSpacing(8);
    // A revoked credential stays in the list with its pill and status, but gets neither button.
    if (!facts.revoked) {
        const QString slug = accessibilitySlug(facts.id);
        auto *rotate = new SheetButton(QStringLiteral("New URL…"), SheetButton::Look::Borderless,
                                       Tokens::accent, row);
        rotate->setObjectName(facts.keyPrefix + QStringLiteral(".rotate.") + slug);
        rotate->setEnabled(!facts.busy);
        // The row is the context object of these connections, so they end when the row is deleted.
        // The lambda holds its own copy of the callback, since the parameter is gone once buildRow
        // returns.
        QObject::connect(rotate, &QPushButton::clicked, row, [ask] { ask(true); });
        auto *revoke = new SheetButton(QStringLiteral("Revoke…"), SheetButton::Look::Borderless,
                                       Tokens::danger, row);
        revoke->setObjectName(facts.keyPrefix + QStringLiteral(".revoke.") + slug);
        revoke->setEnabled(!facts.busy);
        QObject::connect(revoke, &QPushButton::clicked, row, [ask] { ask(false); });
        line->addWidget(rotate, 0, Qt::AlignTop);
        line->addWidget(revoke, 0, Qt::AlignTop);
    }
    stack->addLayout(line);
    // This tests whether the optional holds anything, not the bool inside it. A held false still
    // opens the strip, as the revoke question.
    if (facts.confirmingRotate) {
        const bool rotating = *facts.confirmingRotate;
        auto *strip = new TWInsetSurface(Tokens::surface, 8, row);
        // The strip's object names carry no id, unlike the row's buttons: the model has one
        // confirmation at a time, for one credential id.
        strip->setObjectName(facts.keyPrefix + QStringLiteral(".confirm"));
        auto *stripLine = new QHBoxLayout(strip);
        stripLine->setContentsMargins(8, 8, 8, 8);
        stripLine->setSpacing(8);
        stripLine->addWidget(text(rotating ? facts.rotateText : facts.revokeText,
                                  Tokens::typeCaption, Tokens::inkSecondary, strip, true),
                             1);
        stripLine->addSpacing(8);
        auto *no = new SheetButton(QStringLiteral("Cancel"), SheetButton::Look::Borderless,
                                   Tokens::accent, strip);
        no->setObjectName(facts.keyPrefix + QStringLiteral(".confirmCancel"));
        QObject::connect(no, &QPushButton::clicked, row, [cancel] { cancel(); });
        auto *yes = new SheetButton(
            rotating ? QStringLiteral("Give it a new URL") : QStringLiteral("Revoke"),
            SheetButton::Look::Bordered, rotating ? Tokens::accent : Tokens::danger, strip);
        yes->setObjectName(facts.keyPrefix + QStringLiteral(".confirmRun"));
        QObject::connect(yes, &QPushButton::clicked, row, [confirm] { confirm(); });
        stripLine->addWidget(no);
        stripLine->addWidget(yes);
        stack->addWidget(strip);
    }
    return row;
}

// The field, the sheet's own buttons and its rows in the sheet's current colours; a widget with a
// style sheet hears of no palette change, so the sheet tells them.
void restyleSheet(QWidget *sheet)
{
    for (SheetButton *button : sheet->findChildren<SheetButton *>())
        button->restyle();
    // The colours are written into the style sheet as resolved names, so the field keeps the old
    // ones after a palette change until this runs again.
    for (QLineEdit *field : sheet->findChildren<QLineEdit *>())
        field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                           " border-radius: 6px; padding: 5px 8px; }"
                           "QLineEdit:focus { border-color: %4; }")
                .arg(Tokens::card.resolve(sheet).name(), Tokens::ink.resolve(sheet).name(),
                     Tokens::hairline.resolve(sheet).name(), Tokens::accent.resolve(sheet).name()));
}

// Lays the name field and its button out inside holder and hands both back through the last two
// parameters. The layout is already installed on holder by its constructor, so the return value
// can be ignored, and hiding holder hides the field and the button together.
QHBoxLayout *createRow(QWidget *holder, const QString &keyPrefix, const QString &placeholder,
                       const QString &label, QLineEdit **field, QPushButton **button)
{
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    *field = new QLineEdit(holder);
    (*field)->setObjectName(keyPrefix + QStringLiteral(".nameField"));
    (*field)->setPlaceholderText(placeholder);
    *button = new SheetButton(label, SheetButton::Look::Prominent, Tokens::accent, holder);
    (*button)->setObjectName(keyPrefix + QStringLiteral(".create"));
    row->addWidget(*field, 1);
    row->addWidget(*button);
    return row;
}

QHBoxLayout *footer(QWidget *sheet, const QString &keyPrefix)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close
        = new SheetButton(QStringLiteral("Close"), SheetButton::Look::Bordered, Tokens::ink, sheet);
    close->setObjectName(keyPrefix + QStringLiteral(".close"));
    // The sheet is known here only as a QWidget, so reject is called by its slot name. It is
    // virtual, so RoomCredentialsSheet::reject runs and drops the revealed secret before the
    // dialog closes.
    QObject::connect(close, &QPushButton::clicked, sheet,
                     [sheet] { QMetaObject::invokeMethod(sheet, "reject"); });
    row->addWidget(close);
    return row;
}

QWidget *spinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // A range of 0 to 0 is how Qt asks for a busy indicator with no known end.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(80, 6);
    return bar;
}

void putOnClipboard(const QString &value)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(value);
}

// The credentials' rows, with dividers between them: each one's name, state and status line, its
// buttons asking the model to rotate or revoke it and to carry that out.
void addCredentialRows(QVBoxLayout *layout, QWidget *content, RoomCredentialsModel &model,
                       const RoomCredentialSheetKind &kind, const QDateTime &now)
{
    using Verb = RoomCredentialsModel::Verb;
    const QList<RoomCredentialDTO> &credentials = model.credentials();
    // Calling last() needs a list with at least one entry. rebuildList checks for the empty case
    // first and shows the kind's emptyText there.
    const QString lastId = credentials.last().id;
    for (const RoomCredentialDTO &credential : credentials) {
        RowFacts facts {kind.keyPrefix,
                        credential.id,
                        credential.name,
                        credential.state == QLatin1String("revoked"),
                        kind.statusLine(credential, now),
                        model.busy(),
                        std::nullopt,
                        kind.rotateWarning,
                        kind.revokeWarning};
        // Only the row whose id matches the pending confirmation gets a value, and with it the
        // strip; a pending Revoke stores false here.
        if (model.confirming() && model.confirming()->id == credential.id)
            facts.confirmingRotate = model.confirming()->verb == Verb::Rotate;
        // The id is copied for the callbacks, because a reference into the model's list could
        // dangle once a later load replaces that list.
        const QString id = credential.id;
        // The model is a member of the sheet, so it is destroyed before the base class deletes the
        // child widgets. The guarded pointer turns to null then, and the callbacks of a row that
        // outlives the model do nothing.
        QPointer<RoomCredentialsModel> guarded(&model);
        layout->addWidget(buildRow(
            facts, content,
            [guarded, id](bool rotate) {
                if (guarded)
                    guarded->setConfirming(RoomCredentialsModel::Confirming {
                        id, rotate ? Verb::Rotate : Verb::Revoke});
            },
            [guarded] {
                if (guarded)
                    guarded->setConfirming(std::nullopt);
            },
            [guarded] {
                // The finishing callback is empty because the sheet redraws from the model's
                // changed signal, not from the end of this call.
                if (guarded)
                    QCoro::connect(guarded->confirm(), guarded.data(), [] {});
            }));
        // Dividers go between rows and not after the last: three credentials give two dividers.
        if (credential.id != lastId)
            layout->addWidget(new TWDivider(Qt::Horizontal, content));
    }
}

} // namespace integration_sheets_detail

using namespace integration_sheets_detail;

// Wording for one webhook. A live one with 3 accepted, 2 rejected and a last use reads "3 cards",
// then "last" with the age, then "2 refused", joined by middle dots. A revoked one shows just why
// and when it stopped, without the counts.
QString incomingWebhookStatusLine(const RoomCredentialDTO &hook, const QDateTime &now)
{
    if (hook.state == QLatin1String("revoked")) {
        // A deleted room is the one reason with its own words; whatever else is stored here reads
        // "revoked".
        const QString reason = hook.revoked_reason == QStringLiteral("room_deleted")
            ? QStringLiteral("room deleted")
            : QStringLiteral("revoked");
        return QStringLiteral("Stopped (") + reason + QStringLiteral(") ")
            + age(hook.revoked_at, now);
    }
    // Only exactly 1 is singular, so an unused webhook reads "0 cards".
    QString line = hook.accepted_count == 1
        ? QStringLiteral("1 card")
        : QString::number(hook.accepted_count) + QStringLiteral(" cards");
    if (hook.last_active_at)
        line += middleDot + QStringLiteral("last ") + age(hook.last_active_at, now);
    // Refusals are mentioned from the first one on; at zero the part is left out.
    if (hook.rejected_count >= 1)
        line += middleDot + QString::number(hook.rejected_count) + QStringLiteral(" refused");
    return line;
}

// Wording for one remote agent. It differs from the webhook line in leading with the last check-in
// and in knowing one more reason for stopping, the agent's removal from the roster.
QString remoteAgentStatusLine(const RoomCredentialDTO &agent, const QDateTime &now)
{
    if (agent.state == QLatin1String("revoked")) {
        QString reason = QStringLiteral("revoked");
        if (agent.revoked_reason == QStringLiteral("room_deleted"))
            reason = QStringLiteral("room deleted");
        else if (agent.revoked_reason == QStringLiteral("seat_retired"))
            reason = QStringLiteral("removed from the roster");
        return QStringLiteral("Stopped (") + reason + QStringLiteral(") ")
            + age(agent.revoked_at, now);
    }
    QString line = agent.last_active_at
        ? QStringLiteral("Checked in ") + age(agent.last_active_at, now)
        : QStringLiteral("Hasn't checked in yet");
    // Zero actions add nothing, where the webhook line would say "0 cards". An agent that never
    // checked in and had one request refused reads "Hasn't checked in yet · 1 refused".
    if (agent.accepted_count == 1)
        line += middleDot + QStringLiteral("1 action");
    else if (agent.accepted_count >= 2)
        line += middleDot + QString::number(agent.accepted_count) + QStringLiteral(" actions");
    if (agent.rejected_count >= 1)
        line += middleDot + QString::number(agent.rejected_count) + QStringLiteral(" refused");
    return line;
}

// Gives one shell command spread over four lines: the first three end in a backslash, which
// continues the command on the next line. The JSON body stands in single quotes, so its text must
// not contain one. The Idempotency-Key value is a placeholder for the reader to replace.
QString incomingWebhookExampleRequest(const QString &url)
{
    const QString body
        = QStringLiteral(R"({"text": "Describe the work here", "title": "Optional short title"})");
    return QStringList {QStringLiteral("curl -X POST '") + url + QStringLiteral("' \\"),
                        QStringLiteral("  -H 'Content-Type: application/json' \\"),
                        QStringLiteral("  -H 'Idempotency-Key: replace-with-a-unique-id' \\"),
                        QStringLiteral("  -d '") + body + QStringLiteral("'")}
        .join(QLatin1Char('\n'));
}

// --- The two kinds ---------------------------------------------------------------------------

namespace integration_sheets_detail {

QString revealedURL(const RoomCredentialsModel::Revealed &revealed)
{
    return revealed.url;
}

// Joins the guide and the URL into the text to paste. The remote agents kind uses this one
// function for both display and copying, so what is shown and what lands on the clipboard come
// from the same text.
QString revealedHandoff(const RoomCredentialsModel::Revealed &revealed)
{
    return remoteAgentHandoffText(revealed.guide, revealed.url);
}

QString revealedExampleRequest(const RoomCredentialsModel::Revealed &revealed)
{
    return incomingWebhookExampleRequest(revealed.url);
}

} // namespace integration_sheets_detail

// The record is built on the first call and lives until the program ends, so the returned
// reference stays valid. Designated initialisers must follow the order in which the struct
// declares its fields. Two copy buttons are offered: the bare URL, and a request with that URL
// filled in.
const RoomCredentialSheetKind &RoomCredentialSheetKind::incomingWebhooks()
{
    static const RoomCredentialSheetKind kind {
        .credential = RoomCredentialKind::incomingWebhooks(),
        .keyPrefix = QStringLiteral("room.webhooks"),
        .title = QStringLiteral("Incoming webhooks"),
        .explanation
        = QStringLiteral("Outside services can add tasks to this room by sending a POST to a "
                         "webhook URL. Each one becomes a card in To Do that waits for you — "
                         "no agent starts it until you drag it to In Progress."),
        .help = HelpSurface::RoomIncomingWebhooks,
        .namePlaceholder = QStringLiteral("Where the tasks come from — e.g. Website feedback"),
        .createLabel = QStringLiteral("Create URL"),
        .emptyText = QStringLiteral("No incoming webhooks yet."),
        .rotateWarning
        = QStringLiteral("The current URL stops working now. Senders need the new one."),
        .revokeWarning
        = QStringLiteral("This URL stops working for good. Cards it already made stay."),
        .statusLine = incomingWebhookStatusLine,
        .revealHeadline = QStringLiteral("Copy the URL now"),
        .revealNote = QStringLiteral("Anyone with this URL can add tasks to this room.")
            + QLatin1Char(' ')
            + QStringLiteral("This is the only time it is shown. If you lose it, give the webhook "
                             "a new URL."),
        .secretKey = QStringLiteral("url"),
        .secret = revealedURL,
        .copies = {{QStringLiteral("copyURL"), QStringLiteral("Copy URL"), revealedURL},
                   {QStringLiteral("copyExample"), QStringLiteral("Copy example request"),
                    revealedExampleRequest}}};
    return kind;
}

// Differs from the webhook kind in layout as well as wording. It sets no revealHeadline,
// secretWraps lets the long text run over several lines, and copyProminent makes Copy the filled
// button and Done the bordered one. The secret here is the whole handoff text, not just the URL.
const RoomCredentialSheetKind &RoomCredentialSheetKind::remoteAgents()
{
    static const RoomCredentialSheetKind kind {
        .credential = RoomCredentialKind::remoteAgents(),
        .keyPrefix = QStringLiteral("room.remoteAgents"),
        .title = QStringLiteral("Remote agents"),
        .explanation
        = QStringLiteral("An AI app outside Dizuri — an assistant app with a connector, a "
                         "scheduled agent, a script — can join this room as its own agent "
                         "through a private URL. It reads the room and acts in it when it "
                         "checks in: it can talk, take cards no one was handed, and report "
                         "on them. It never coordinates, and cards it files wait for you."),
        .help = HelpSurface::RoomRemoteAgents,
        .namePlaceholder = QStringLiteral("What to call it in the room — e.g. Research GPT"),
        .createLabel = QStringLiteral("Add agent"),
        .emptyText = QStringLiteral("No remote agents yet."),
        .rotateWarning
        = QStringLiteral("The current URL stops working now. The app needs the new one."),
        .revokeWarning = QStringLiteral(
            "This URL stops working for good. What the agent already said and did stays."),
        .statusLine = remoteAgentStatusLine,
        .revealNote = QStringLiteral("Paste this into the AI app. It is shown only once; if you "
                                     "lose it, give the agent a new URL."),
        .secretKey = QStringLiteral("handoff"),
        .secret = revealedHandoff,
        .secretWraps = true,
        .copies = {{QStringLiteral("copyHandoff"), QStringLiteral("Copy"), revealedHandoff}},
        .copyProminent = true};
    return kind;
}

// --- The sheet -------------------------------------------------------------------------------

RoomCredentialsSheet::RoomCredentialsSheet(const RoomCredentialSheetKind &kind,
                                           const QString &roomName, APIClient &api,
                                           const QString &workspaceId, const QString &roomId,
                                           HelpLinks &help, const TallowinKit::Clock &clock,
                                           QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_service(api, kind.credential)
    , m_model(m_service, workspaceId, roomId)
    , m_clock(clock)
{
    setObjectName(m_kind.keyPrefix + QStringLiteral(".sheet"));
    setWindowTitle(m_kind.title);
    // Blocks input to the parent window while the sheet is open, and leaves the application's
    // other windows usable.
    setWindowModality(Qt::WindowModal);
    // refresh repeats this width and the margins below to measure wrapped text: 520 less 2 × 24
    // for the sheet and 2 × 12 for the panel leaves 448 pixels. A change to one of them has to be
    // made there too.
    setFixedWidth(520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    addHeader(column, this, roomName, m_kind.title, m_kind.explanation, help, m_kind.help);

    m_createRow = new QWidget(this);
    createRow(m_createRow, m_kind.keyPrefix, m_kind.namePlaceholder, m_kind.createLabel, &m_name,
              &m_create);
    column->addWidget(m_createRow);
    // Typing only calls refresh, which updates the create button; the rows are not rebuilt for
    // each key. refresh also touches widgets that are created further down, so the field's text
    // must not change before the constructor has made them.
    connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_create, &QPushButton::clicked, this, [this] { submit(); });

    m_listArea = listScroll(this, &m_listLayout);
    column->addWidget(m_listArea);
    m_unavailable = text(m_kind.credential.listingNotFound, Tokens::typeBody, Tokens::inkSecondary,
                         this, true);
    column->addWidget(m_unavailable);

    buildReveal(column);

    m_error = text({}, Tokens::typeCaption, Tokens::danger, this, true);
    m_error->setObjectName(m_kind.keyPrefix + QStringLiteral(".error"));
    column->addWidget(m_error);
    column->addLayout(footer(this, m_kind.keyPrefix));

    // The order counts: rebuildList sets the list's new height, and refresh ends by fitting the
    // dialog to its contents, so it has to come second.
    connect(&m_model, &RoomCredentialsModel::changed, this, [this] {
        rebuildList();
        refresh();
    });
    // Draws the sheet once before any answer is in; until the model reports itself loaded, the
    // list holds the spinner.
    rebuildList();
    refresh();
    // Started last, after changed is connected and all widgets exist, so that the result of the
    // load reaches the sheet.
    QCoro::connect(m_model.load(), this, [] {});
}

// What a creation or rotation shows once: the kind's headline, the name and note, the revealed
// text in its panel, and the buttons that copy it and that put it away.
void RoomCredentialsSheet::buildReveal(QVBoxLayout *column)
{
    // Built once, with its texts left empty. refresh fills and shows it when the model has
    // something revealed, and hides it otherwise.
    m_reveal = new QWidget(this);
    m_reveal->setObjectName(m_kind.keyPrefix + QStringLiteral(".reveal"));
    auto *reveal = new QVBoxLayout(m_reveal);
    reveal->setContentsMargins(0, 0, 0, 0);
    reveal->setSpacing(12);
    if (!m_kind.revealHeadline.isEmpty()) {
        auto *titleLine = new QHBoxLayout;
        titleLine->setSpacing(6);
        titleLine->addWidget(new TWSymbolView(QStringLiteral("link"), 16, m_reveal));
        titleLine->addWidget(
            text(m_kind.revealHeadline, Tokens::typeHeadline, Tokens::ink, m_reveal), 1);
        reveal->addLayout(titleLine);
    }
    m_revealText = text({}, Tokens::typeBody, Tokens::inkSecondary, m_reveal, true);
    reveal->addWidget(m_revealText);
    // A long text wraps in a roomier panel; a URL keeps to one line, elided in its middle.
    const bool wraps = m_kind.secretWraps;
    auto *panel = new TWInsetSurface(Tokens::surface, wraps ? 12 : 8, m_reveal);
    auto *panelLine
        = new QBoxLayout(wraps ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, panel);
    if (wraps)
        panelLine->setContentsMargins(12, 12, 12, 12);
    else
        panelLine->setContentsMargins(10, 8, 10, 8);
    m_secret = text({}, Tokens::typeMono, Tokens::ink, panel, wraps);
    m_secret->setObjectName(m_kind.keyPrefix + QLatin1Char('.') + m_kind.secretKey);
    // Cutting the middle keeps both the start and the end of a long URL in view.
    if (!wraps)
        m_secret->setElided(true, Qt::ElideMiddle);
    m_secret->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The one-line URL takes the panel's whole width before it is elided; in the vertical layout
    // the wrapped text needs no stretch.
    panelLine->addWidget(m_secret, wraps ? 0 : 1);
    reveal->addWidget(panel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const bool prominent = m_kind.copyProminent;
    // The buttons are appended in the order of m_kind.copies, so one index names a button and its
    // entry. refresh relies on that when it sets the labels.
    for (qsizetype i = 0; i < m_kind.copies.size(); ++i) {
        const RoomCredentialSheetKind::Copy &copy = m_kind.copies.at(i);
        auto *button = new SheetButton(
            copy.label, prominent ? SheetButton::Look::Prominent : SheetButton::Look::Bordered,
            prominent ? Tokens::accent : Tokens::ink, m_reveal);
        button->setObjectName(m_kind.keyPrefix + QLatin1Char('.') + copy.key);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // The click reads the model at that moment. If the secret has been put away meanwhile,
            // nothing is copied and no label changes.
            if (!m_model.revealed())
                return;
            putOnClipboard(m_kind.copies.at(i).text(*m_model.revealed()));
            // Holds one index, so just the latest button reads "Copied". Copying the URL (0) and
            // then the example request (1) puts "Copy URL" back on the first.
            m_copied = i;
            refresh();
        });
        buttons->addWidget(button);
        m_copies.append(button);
    }
    // Takes the opposite weight to the copy buttons, so either copying or Done stands out, but not
    // both.
    m_done = new SheetButton(QStringLiteral("Done"),
                             prominent ? SheetButton::Look::Bordered : SheetButton::Look::Prominent,
                             prominent ? Tokens::ink : Tokens::accent, m_reveal);
    m_done->setObjectName(m_kind.keyPrefix + QStringLiteral(".revealDone"));
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    reveal->addLayout(buttons);
    column->addWidget(m_reveal);
    connect(m_done, &QPushButton::clicked, this, [this] {
        // Cleared before the reveal goes, so that the next secret starts with the buttons' own
        // labels.
        m_copied.reset();
        m_model.setRevealed(std::nullopt);
        refresh();
    });
}

// Hands the typed text to the model and clears the field only when the model reports a creation.
// After a failure the name stays there for another try. The answer comes later, possibly when the
// sheet is gone, hence the guarded pointer.
void RoomCredentialsSheet::submit()
{
    QPointer<RoomCredentialsSheet> self(this);
    QCoro::connect(m_model.create(m_name->text()), this, [self](bool created) {
        if (self && created)
            self->m_name->clear();
    });
}

// Brings the widgets in line with the model, and can be called at any time after construction. One
// of three views shows: the revealed secret if there is one, else the notice that the listing is
// unavailable, else the create row with the list.
void RoomCredentialsSheet::refresh()
{
    const bool revealing = m_model.revealed().has_value();
    const bool unavailable = m_model.unavailable();
    m_reveal->setVisible(revealing);
    m_unavailable->setVisible(!revealing && unavailable);
    m_createRow->setVisible(!revealing && !unavailable);
    m_listArea->setVisible(!revealing && !unavailable);
    // Needs a name that tidiedName accepts and an idle model, so this has to be worked out again
    // both on typing and on model changes.
    m_create->setEnabled(m_kind.credential.tidiedName(m_name->text()).has_value()
                         && !m_model.busy());
    if (revealing) {
        const RoomCredentialsModel::Revealed &shown = *m_model.revealed();
        // Reads, for example, "Website feedback · Anyone with this URL can add tasks to this
        // room.", followed by the rest of the note.
        m_revealText->setText(shown.name + middleDot + m_kind.revealNote);
        m_secret->setText(m_kind.secret(shown));
        // The sheet's width less its and the panel's margins: the text wraps to all its lines.
        if (m_kind.secretWraps)
            m_secret->setMinimumHeight(m_secret->heightForWidth(520 - 2 * 24 - 2 * 12));
    } else {
        // Hiding the label would leave the secret in it as text, so it is emptied as soon as
        // nothing is revealed.
        m_secret->clear();
    }
    // m_copied is an optional: while empty it equals no index, and each button shows its own
    // label.
    for (qsizetype i = 0; i < m_copies.size(); ++i)
        m_copies.at(i)->setText(m_copied == i ? QStringLiteral("Copied")
                                              : m_kind.copies.at(i).label);
    // When the listing is unavailable, its own notice stands in for the error line, so the two
    // never show together.
    const bool showError = m_model.error() && !unavailable;
    m_error->setVisible(showError);
    m_error->setText(showError ? *m_model.error() : QString());
    // Runs after all visibility and text changes, since it sizes the dialog to what is shown now.
    adjustSize();
}

// Throws the list's contents away and draws one of three: a spinner before the first load, the
// kind's empty text, or the rows.
void RoomCredentialsSheet::rebuildList()
{
    // Old widgets are deleted later, not at once, because a rebuild can be set off by a click on a
    // button inside one of these rows, and that button is still handling its click.
    clearLayout(*m_listLayout, ClearedWidgets::DeleteLater);
    QWidget *content = m_listLayout->parentWidget();
    if (!m_model.loaded()) {
        m_listLayout->addWidget(spinner(content), 0, Qt::AlignLeft);
    } else if (m_model.credentials().isEmpty()) {
        m_listLayout->addWidget(
            text(m_kind.emptyText, Tokens::typeBody, Tokens::inkSecondary, content));
    } else {
        // The clock is read once here, for all rows. The ages are fixed text and move on at the
        // next rebuild.
        addCredentialRows(m_listLayout, content, m_model, m_kind, m_clock.now());
    }
    // Takes up spare height below the rows so that they stay at the top. It is a layout item too,
    // and is added anew on each rebuild.
    m_listLayout->addStretch(1);
    // As tall as its rows, up to the cap; it scrolls beyond. New rows count once shown.
    for (int i = 0; i < m_listLayout->count(); ++i) {
        // The closing stretch has no widget, hence the check. Qt layouts leave hidden widgets out
        // of their size hint, so without show() new rows would not add to the height measured
        // below.
        if (QWidget *widget = m_listLayout->itemAt(i)->widget())
            widget->show();
    }
    // Rows needing 150 pixels give a list of 150; rows needing 400 give 280 and a scroll bar.
    m_listArea->setFixedHeight(qMin(280, m_listLayout->sizeHint().height()));
}

// Loads the list again after a board event. While the model is busy the event starts nothing and
// is not kept for later, so no load is added to a request already under way.
void RoomCredentialsSheet::reload()
{
    if (!m_model.busy())
        QCoro::connect(m_model.load(), this, [] {});
}

void RoomCredentialsSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Style sheets are set on the children and not on the dialog itself, so this does not bring
    // the same event back to the sheet.
    if (event->type() == QEvent::PaletteChange)
        restyleSheet(this);
}

void RoomCredentialsSheet::hideEvent(QHideEvent *event)
{
    // Once the sheet is gone what it revealed is never shown again.
    m_model.setRevealed(std::nullopt);
    m_copied.reset();
    QDialog::hideEvent(event);
}

// Escape, the Close button and the window's own close control all end up here in a QDialog. The
// secret goes before the dialog hides; hideEvent then covers hiding by other routes, and clearing
// twice does no harm.
void RoomCredentialsSheet::reject()
{
    m_model.setRevealed(std::nullopt);
    QDialog::reject();
}

// --- The presenter's factory ---------------------------------------------------------------

QDialog *RoomIntegrationSheets::webhooks(const WorkPackageSummaryDTO &room, QWidget *window)
{
    return sheet(RoomCredentialSheetKind::incomingWebhooks(), room, window);
}

QDialog *RoomIntegrationSheets::remoteAgents(const WorkPackageSummaryDTO &room, QWidget *window)
{
    return sheet(RoomCredentialSheetKind::remoteAgents(), room, window);
}

// Makes the sheet for either kind but does not show it; that is left to the caller. The result is
// null when no workspace is known, so the caller has to check it. The window becomes the sheet's
// parent and deletes it at the latest when it is itself destroyed.
QDialog *RoomIntegrationSheets::sheet(const RoomCredentialSheetKind &kind,
                                      const WorkPackageSummaryDTO &room, QWidget *window)
{
    // Asked for at each opening. The sheet keeps the id it was given, even if the current
    // workspace changes while it is open.
    const std::optional<QString> workspace = m_workspaceId();
    if (!workspace)
        return nullptr;
    auto *sheet = new RoomCredentialsSheet(kind, room.displayTitle(), m_api, *workspace, room.id,
                                           m_help, m_clock, window);
    // reload takes no arguments, so an observed event causes a fresh load whatever it was about.
    // With the sheet as receiver, Qt drops the connection when the sheet is destroyed.
    QObject::connect(&m_boardEvents, &TaskEventNotifier::taskEventObserved, sheet,
                     &RoomCredentialsSheet::reload);
    return sheet;
}

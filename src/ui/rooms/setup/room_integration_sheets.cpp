#include "ui/rooms/setup/room_integration_sheets.h"

#include "app/settings/settings_texts.h"
#include "rooms/setup/room_remote_agents_model.h"
#include "rooms/setup/room_webhooks_model.h"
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

QString age(const std::optional<QString> &timestamp, const QDateTime &now)
{
    return shortRelativeAgeText(timestamp, QStringLiteral("—"), now);
}

// A push button in one of the sheet's looks, restyled whenever the palette changes.
class SheetButton final : public QPushButton
{
public:
    enum class Look { Prominent, Bordered, Borderless };

    SheetButton(const QString &text, Look look, const DynamicColor &tint, QWidget *parent)
        : QPushButton(text, parent)
        , m_look(look)
        , m_tint(tint)
    {
        setCursor(Qt::PointingHandCursor);
        setAutoDefault(false);
        restyle();
    }
    void restyle()
    {
        const QColor tint = m_tint.resolve(window());
        switch (m_look) {
        case Look::Prominent:
            apply(kitButtonStyle(tint, Qt::white, tint));
            break;
        case Look::Bordered:
            apply(kitButtonStyle(Tokens::cardRaised.resolve(window()), tint,
                                 Tokens::hairline.resolve(window())));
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
    if (QWidget *link = help.makeLink(surface, std::nullopt, sheet))
        header->addWidget(link, 0, Qt::AlignLeft);
    column->addLayout(header);
}

QScrollArea *listScroll(QWidget *parent, QVBoxLayout **layout)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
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

void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// What one row of either sheet shows, and what its buttons do.
struct RowFacts
{
    QString keyPrefix; // "room.webhooks" or "room.remoteAgents"
    QString id;
    QString name;
    bool revoked = false;
    QString status;
    bool busy = false;
    std::optional<bool> confirmingRotate; // present when this row's strip is open
    QString rotateText;
    QString revokeText;
};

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
    name->setElided(true);
    nameLine->addWidget(name, 1);
    if (facts.revoked)
        nameLine->addWidget(new TWStatusPill(QStringLiteral("Stopped"), TWStatus::Neutral, row));
    names->addLayout(nameLine);
    names->addWidget(text(facts.status, Tokens::typeCaption, Tokens::inkTertiary, row));
    line->addLayout(names, 1);
    line->addSpacing(8);
    if (!facts.revoked) {
        const QString slug = accessibilitySlug(facts.id);
        auto *rotate = new SheetButton(QStringLiteral("New URL…"), SheetButton::Look::Borderless,
                                       Tokens::accent, row);
        rotate->setObjectName(facts.keyPrefix + QStringLiteral(".rotate.") + slug);
        rotate->setEnabled(!facts.busy);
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
    if (facts.confirmingRotate) {
        const bool rotating = *facts.confirmingRotate;
        auto *strip = new TWInsetSurface(Tokens::surface, 8, row);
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
    for (QLineEdit *field : sheet->findChildren<QLineEdit *>())
        field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                           " border-radius: 6px; padding: 5px 8px; }"
                           "QLineEdit:focus { border-color: %4; }")
                .arg(Tokens::card.resolve(sheet).name(), Tokens::ink.resolve(sheet).name(),
                     Tokens::hairline.resolve(sheet).name(), Tokens::accent.resolve(sheet).name()));
}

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
    QObject::connect(close, &QPushButton::clicked, sheet,
                     [sheet] { QMetaObject::invokeMethod(sheet, "reject"); });
    row->addWidget(close);
    return row;
}

QWidget *spinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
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

// The rows of a listing whose URL is shown once, with dividers between them: each record's name,
// state and status line, its buttons asking the model to rotate or revoke it and to carry that
// out. `statusLine` is the record's line for now; `confirm` starts the model's confirmed change.
template<class Model, class Item, class StatusLine, class Confirm>
void addListingRows(QVBoxLayout *layout, QWidget *content, Model &model, const QList<Item> &items,
                    const QString &keyPrefix, StatusLine statusLine, const QString &rotateText,
                    const QString &revokeText, const QDateTime &now, Confirm confirm)
{
    using Verb = typename Model::Verb;
    const QString lastId = items.last().id;
    for (const Item &item : items) {
        RowFacts facts {keyPrefix,
                        item.id,
                        item.name,
                        item.state == QLatin1String("revoked"),
                        statusLine(item, now),
                        model.busy(),
                        std::nullopt,
                        rotateText,
                        revokeText};
        if (model.confirming() && model.confirming()->id == item.id)
            facts.confirmingRotate = model.confirming()->verb == Verb::Rotate;
        const QString id = item.id;
        QPointer<Model> guarded(&model);
        layout->addWidget(buildRow(
            facts, content,
            [guarded, id](bool rotate) {
                if (guarded)
                    guarded->setConfirming(
                        typename Model::Confirming {id, rotate ? Verb::Rotate : Verb::Revoke});
            },
            [guarded] {
                if (guarded)
                    guarded->setConfirming(std::nullopt);
            },
            [guarded, confirm] {
                if (guarded)
                    QCoro::connect(confirm(*guarded), guarded.data(), [] {});
            }));
        if (item.id != lastId)
            layout->addWidget(new TWDivider(Qt::Horizontal, content));
    }
}

} // namespace integration_sheets_detail

using namespace integration_sheets_detail;

QString incomingWebhookStatusLine(const IncomingWebhookDTO &hook, const QDateTime &now)
{
    if (hook.state == QLatin1String("revoked")) {
        const QString reason = hook.revoked_reason == QStringLiteral("room_deleted")
            ? QStringLiteral("room deleted")
            : QStringLiteral("revoked");
        return QStringLiteral("Stopped (") + reason + QStringLiteral(") ")
            + age(hook.revoked_at, now);
    }
    QString line = hook.accepted_count == 1
        ? QStringLiteral("1 card")
        : QString::number(hook.accepted_count) + QStringLiteral(" cards");
    if (hook.last_accepted_at)
        line += middleDot + QStringLiteral("last ") + age(hook.last_accepted_at, now);
    if (hook.rejected_count >= 1)
        line += middleDot + QString::number(hook.rejected_count) + QStringLiteral(" refused");
    return line;
}

QString remoteAgentStatusLine(const RemoteAgentDTO &agent, const QDateTime &now)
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
    QString line = agent.last_checked_in_at
        ? QStringLiteral("Checked in ") + age(agent.last_checked_in_at, now)
        : QStringLiteral("Hasn't checked in yet");
    if (agent.accepted_count == 1)
        line += middleDot + QStringLiteral("1 action");
    else if (agent.accepted_count >= 2)
        line += middleDot + QString::number(agent.accepted_count) + QStringLiteral(" actions");
    if (agent.rejected_count >= 1)
        line += middleDot + QString::number(agent.rejected_count) + QStringLiteral(" refused");
    return line;
}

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

// --- Incoming webhooks ---------------------------------------------------------------------

RoomWebhooksSheet::RoomWebhooksSheet(const QString &roomName,
                                     std::unique_ptr<IncomingWebhookServicing> service,
                                     const QString &workspaceId, const QString &roomId,
                                     HelpLinks &help, const TallowinKit::Clock &clock,
                                     QWidget *parent)
    : QDialog(parent)
    , m_service(std::move(service))
    , m_model(std::make_unique<RoomWebhooksModel>(*m_service, workspaceId, roomId))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("room.webhooks.sheet"));
    setWindowTitle(QStringLiteral("Incoming webhooks"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    addHeader(column, this, roomName, QStringLiteral("Incoming webhooks"),
              QStringLiteral("Outside services can add tasks to this room by sending a POST to a "
                             "webhook URL. Each one becomes a card in To Do that waits for you — "
                             "no agent starts it until you drag it to In Progress."),
              help, HelpSurface::RoomIncomingWebhooks);

    m_createRow = new QWidget(this);
    createRow(m_createRow, QStringLiteral("room.webhooks"),
              QStringLiteral("Where the tasks come from — e.g. Website feedback"),
              QStringLiteral("Create URL"), &m_name, &m_create);
    column->addWidget(m_createRow);
    connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_create, &QPushButton::clicked, this, [this] { submit(); });

    m_listArea = listScroll(this, &m_listLayout);
    column->addWidget(m_listArea);
    m_unavailable
        = text(QStringLiteral("Incoming webhooks aren't available in this workspace yet."),
               Tokens::typeBody, Tokens::inkSecondary, this, true);
    column->addWidget(m_unavailable);

    m_reveal = new QWidget(this);
    m_reveal->setObjectName(QStringLiteral("room.webhooks.reveal"));
    auto *reveal = new QVBoxLayout(m_reveal);
    reveal->setContentsMargins(0, 0, 0, 0);
    reveal->setSpacing(12);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(new TWSymbolView(QStringLiteral("link"), 16, m_reveal));
    titleLine->addWidget(
        text(QStringLiteral("Copy the URL now"), Tokens::typeHeadline, Tokens::ink, m_reveal), 1);
    reveal->addLayout(titleLine);
    m_revealText = text({}, Tokens::typeBody, Tokens::inkSecondary, m_reveal, true);
    reveal->addWidget(m_revealText);
    auto *urlPanel = new TWInsetSurface(Tokens::surface, 8, m_reveal);
    auto *urlLine = new QHBoxLayout(urlPanel);
    urlLine->setContentsMargins(10, 8, 10, 8);
    m_revealURL = text({}, Tokens::typeMono, Tokens::ink, urlPanel);
    m_revealURL->setObjectName(QStringLiteral("room.webhooks.url"));
    m_revealURL->setElided(true, Qt::ElideMiddle);
    m_revealURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    urlLine->addWidget(m_revealURL, 1);
    reveal->addWidget(urlPanel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_copyURL = new SheetButton(QStringLiteral("Copy URL"), SheetButton::Look::Bordered,
                                Tokens::ink, m_reveal);
    m_copyURL->setObjectName(QStringLiteral("room.webhooks.copyURL"));
    m_copyExample = new SheetButton(QStringLiteral("Copy example request"),
                                    SheetButton::Look::Bordered, Tokens::ink, m_reveal);
    m_copyExample->setObjectName(QStringLiteral("room.webhooks.copyExample"));
    m_done = new SheetButton(QStringLiteral("Done"), SheetButton::Look::Prominent, Tokens::accent,
                             m_reveal);
    m_done->setObjectName(QStringLiteral("room.webhooks.revealDone"));
    buttons->addWidget(m_copyURL);
    buttons->addWidget(m_copyExample);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    reveal->addLayout(buttons);
    column->addWidget(m_reveal);
    connect(m_copyURL, &QPushButton::clicked, this, [this] {
        if (!m_model->revealed())
            return;
        putOnClipboard(m_model->revealed()->url);
        m_copied = CopiedThing::Url;
        refresh();
    });
    connect(m_copyExample, &QPushButton::clicked, this, [this] {
        if (!m_model->revealed())
            return;
        putOnClipboard(incomingWebhookExampleRequest(m_model->revealed()->url));
        m_copied = CopiedThing::Example;
        refresh();
    });
    connect(m_done, &QPushButton::clicked, this, [this] {
        m_copied.reset();
        m_model->setRevealed(std::nullopt);
        refresh();
    });

    m_error = text({}, Tokens::typeCaption, Tokens::danger, this, true);
    m_error->setObjectName(QStringLiteral("room.webhooks.error"));
    column->addWidget(m_error);
    column->addLayout(footer(this, QStringLiteral("room.webhooks")));

    connect(m_model.get(), &RoomWebhooksModel::changed, this, [this] {
        rebuildList();
        refresh();
    });
    rebuildList();
    refresh();
    QCoro::connect(m_model->load(), this, [] {});
}

RoomWebhooksSheet::~RoomWebhooksSheet() = default;

void RoomWebhooksSheet::submit()
{
    QPointer<RoomWebhooksSheet> self(this);
    QCoro::connect(m_model->create(m_name->text()), this, [self](bool created) {
        if (self && created)
            self->m_name->clear();
    });
}

void RoomWebhooksSheet::refresh()
{
    const bool revealing = m_model->revealed().has_value();
    const bool unavailable = m_model->unavailable();
    m_reveal->setVisible(revealing);
    m_unavailable->setVisible(!revealing && unavailable);
    m_createRow->setVisible(!revealing && !unavailable);
    m_listArea->setVisible(!revealing && !unavailable);
    m_create->setEnabled(collapsedWhitespace(m_name->text()).has_value() && !m_model->busy());
    if (revealing) {
        m_revealText->setText(m_model->revealed()->name + middleDot
                              + QStringLiteral("Anyone with this URL can add tasks to this room.")
                              + QLatin1Char(' ')
                              + QStringLiteral("This is the only time it is shown. If you lose "
                                               "it, give the webhook a new URL."));
        m_revealURL->setText(m_model->revealed()->url);
    } else {
        m_revealURL->clear();
    }
    m_copyURL->setText(m_copied == CopiedThing::Url ? QStringLiteral("Copied")
                                                    : QStringLiteral("Copy URL"));
    m_copyExample->setText(m_copied == CopiedThing::Example
                               ? QStringLiteral("Copied")
                               : QStringLiteral("Copy example request"));
    const bool showError = m_model->error() && !unavailable;
    m_error->setVisible(showError);
    m_error->setText(showError ? *m_model->error() : QString());
    adjustSize();
}

void RoomWebhooksSheet::rebuildList()
{
    clearLayout(m_listLayout);
    QWidget *content = m_listLayout->parentWidget();
    if (!m_model->loaded()) {
        m_listLayout->addWidget(spinner(content), 0, Qt::AlignLeft);
    } else if (m_model->hooks().isEmpty()) {
        m_listLayout->addWidget(text(QStringLiteral("No incoming webhooks yet."), Tokens::typeBody,
                                     Tokens::inkSecondary, content));
    } else {
        addListingRows(m_listLayout, content, *m_model, m_model->hooks(),
                       QStringLiteral("room.webhooks"), incomingWebhookStatusLine,
                       QStringLiteral("The current URL stops working now. Senders need the "
                                      "new one."),
                       QStringLiteral("This URL stops working for good. Cards it already "
                                      "made stay."),
                       m_clock.now(), [](RoomWebhooksModel &model) { return model.confirm(); });
    }
    m_listLayout->addStretch(1);
    // As tall as its rows, up to the cap; it scrolls beyond. New rows count once shown.
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (QWidget *widget = m_listLayout->itemAt(i)->widget())
            widget->show();
    }
    m_listArea->setFixedHeight(qMin(280, m_listLayout->sizeHint().height()));
}

void RoomWebhooksSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyleSheet(this);
}

void RoomWebhooksSheet::hideEvent(QHideEvent *event)
{
    // Once the sheet is gone its URL is never shown again.
    m_model->setRevealed(std::nullopt);
    m_copied.reset();
    QDialog::hideEvent(event);
}

void RoomWebhooksSheet::reject()
{
    m_model->setRevealed(std::nullopt);
    QDialog::reject();
}

// --- Remote agents -------------------------------------------------------------------------

RoomRemoteAgentsSheet::RoomRemoteAgentsSheet(const QString &roomName,
                                             std::unique_ptr<RemoteAgentServicing> service,
                                             const QString &workspaceId, const QString &roomId,
                                             HelpLinks &help, const TallowinKit::Clock &clock,
                                             QWidget *parent)
    : QDialog(parent)
    , m_service(std::move(service))
    , m_model(std::make_unique<RoomRemoteAgentsModel>(*m_service, workspaceId, roomId))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("room.remoteAgents.sheet"));
    setWindowTitle(QStringLiteral("Remote agents"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    addHeader(column, this, roomName, QStringLiteral("Remote agents"),
              QStringLiteral("An AI app outside Dizuri — an assistant app with a connector, a "
                             "scheduled agent, a script — can join this room as its own agent "
                             "through a private URL. It reads the room and acts in it when it "
                             "checks in: it can talk, take cards no one was handed, and report "
                             "on them. It never coordinates, and cards it files wait for you."),
              help, HelpSurface::RoomRemoteAgents);

    m_createRow = new QWidget(this);
    createRow(m_createRow, QStringLiteral("room.remoteAgents"),
              QStringLiteral("What to call it in the room — e.g. Research GPT"),
              QStringLiteral("Add agent"), &m_name, &m_create);
    column->addWidget(m_createRow);
    connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_create, &QPushButton::clicked, this, [this] { submit(); });

    m_listArea = listScroll(this, &m_listLayout);
    column->addWidget(m_listArea);
    m_unavailable = text(QStringLiteral("Remote agents aren't available in this workspace yet."),
                         Tokens::typeBody, Tokens::inkSecondary, this, true);
    column->addWidget(m_unavailable);

    m_reveal = new QWidget(this);
    m_reveal->setObjectName(QStringLiteral("room.remoteAgents.reveal"));
    auto *reveal = new QVBoxLayout(m_reveal);
    reveal->setContentsMargins(0, 0, 0, 0);
    reveal->setSpacing(12);
    m_revealText = text({}, Tokens::typeBody, Tokens::inkSecondary, m_reveal, true);
    reveal->addWidget(m_revealText);
    auto *panel = new TWInsetSurface(Tokens::surface, 12, m_reveal);
    auto *panelLine = new QVBoxLayout(panel);
    panelLine->setContentsMargins(12, 12, 12, 12);
    m_handoff = text({}, Tokens::typeMono, Tokens::ink, panel, true);
    m_handoff->setObjectName(QStringLiteral("room.remoteAgents.handoff"));
    m_handoff->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panelLine->addWidget(m_handoff);
    reveal->addWidget(panel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_copy = new SheetButton(QStringLiteral("Copy"), SheetButton::Look::Prominent, Tokens::accent,
                             m_reveal);
    m_copy->setObjectName(QStringLiteral("room.remoteAgents.copyHandoff"));
    m_done = new SheetButton(QStringLiteral("Done"), SheetButton::Look::Bordered, Tokens::ink,
                             m_reveal);
    m_done->setObjectName(QStringLiteral("room.remoteAgents.revealDone"));
    buttons->addWidget(m_copy);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    reveal->addLayout(buttons);
    column->addWidget(m_reveal);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (!m_model->revealed())
            return;
        putOnClipboard(
            remoteAgentHandoffText(m_model->revealed()->guide, m_model->revealed()->url));
        m_copied = true;
        refresh();
    });
    connect(m_done, &QPushButton::clicked, this, [this] {
        m_copied = false;
        m_model->setRevealed(std::nullopt);
        refresh();
    });

    m_error = text({}, Tokens::typeCaption, Tokens::danger, this, true);
    m_error->setObjectName(QStringLiteral("room.remoteAgents.error"));
    column->addWidget(m_error);
    column->addLayout(footer(this, QStringLiteral("room.remoteAgents")));

    connect(m_model.get(), &RoomRemoteAgentsModel::changed, this, [this] {
        rebuildList();
        refresh();
    });
    rebuildList();
    refresh();
    QCoro::connect(m_model->load(), this, [] {});
}

RoomRemoteAgentsSheet::~RoomRemoteAgentsSheet() = default;

void RoomRemoteAgentsSheet::submit()
{
    QPointer<RoomRemoteAgentsSheet> self(this);
    QCoro::connect(m_model->create(m_name->text()), this, [self](bool created) {
        if (self && created)
            self->m_name->clear();
    });
}

void RoomRemoteAgentsSheet::refresh()
{
    const bool revealing = m_model->revealed().has_value();
    const bool unavailable = m_model->unavailable();
    m_reveal->setVisible(revealing);
    m_unavailable->setVisible(!revealing && unavailable);
    m_createRow->setVisible(!revealing && !unavailable);
    m_listArea->setVisible(!revealing && !unavailable);
    m_create->setEnabled(normalizedRemoteAgentName(m_name->text()).has_value() && !m_model->busy());
    if (revealing) {
        const RoomRemoteAgentsModel::Revealed &shown = *m_model->revealed();
        m_revealText->setText(shown.name + middleDot
                              + QStringLiteral("Paste this into the AI app. It is shown only "
                                               "once; if you lose it, give the agent a new URL."));
        m_handoff->setText(remoteAgentHandoffText(shown.guide, shown.url));
        // The sheet's width less its and the panel's margins: the text wraps to all its lines.
        m_handoff->setMinimumHeight(m_handoff->heightForWidth(520 - 2 * 24 - 2 * 12));
    } else {
        m_handoff->clear();
    }
    m_copy->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    const bool showError = m_model->error() && !unavailable;
    m_error->setVisible(showError);
    m_error->setText(showError ? *m_model->error() : QString());
    adjustSize();
}

void RoomRemoteAgentsSheet::rebuildList()
{
    clearLayout(m_listLayout);
    QWidget *content = m_listLayout->parentWidget();
    if (!m_model->loaded()) {
        m_listLayout->addWidget(spinner(content), 0, Qt::AlignLeft);
    } else if (m_model->agents().isEmpty()) {
        m_listLayout->addWidget(text(QStringLiteral("No remote agents yet."), Tokens::typeBody,
                                     Tokens::inkSecondary, content));
    } else {
        addListingRows(m_listLayout, content, *m_model, m_model->agents(),
                       QStringLiteral("room.remoteAgents"), remoteAgentStatusLine,
                       QStringLiteral("The current URL stops working now. The app needs "
                                      "the new one."),
                       QStringLiteral("This URL stops working for good. What the agent "
                                      "already said and did stays."),
                       m_clock.now(),
                       [](RoomRemoteAgentsModel &model) { return model.runConfirmed(); });
    }
    m_listLayout->addStretch(1);
    // As tall as its rows, up to the cap; it scrolls beyond. New rows count once shown.
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (QWidget *widget = m_listLayout->itemAt(i)->widget())
            widget->show();
    }
    m_listArea->setFixedHeight(qMin(280, m_listLayout->sizeHint().height()));
}

void RoomRemoteAgentsSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyleSheet(this);
}

void RoomRemoteAgentsSheet::hideEvent(QHideEvent *event)
{
    m_model->setRevealed(std::nullopt);
    m_copied = false;
    QDialog::hideEvent(event);
}

void RoomRemoteAgentsSheet::reject()
{
    m_model->setRevealed(std::nullopt);
    QDialog::reject();
}

// --- The presenter's factory ---------------------------------------------------------------

QDialog *RoomIntegrationSheets::webhooks(const WorkPackageSummaryDTO &room, QWidget *window)
{
    const std::optional<QString> workspace = m_workspaceId ? m_workspaceId() : std::nullopt;
    if (!workspace)
        return nullptr;
    return new RoomWebhooksSheet(room.displayTitle(),
                                 std::make_unique<IncomingWebhookService>(m_api), *workspace,
                                 room.id, m_help, m_clock, window);
}

QDialog *RoomIntegrationSheets::remoteAgents(const WorkPackageSummaryDTO &room, QWidget *window)
{
    const std::optional<QString> workspace = m_workspaceId ? m_workspaceId() : std::nullopt;
    if (!workspace)
        return nullptr;
    return new RoomRemoteAgentsSheet(room.displayTitle(),
                                     std::make_unique<RemoteAgentService>(m_api), *workspace,
                                     room.id, m_help, m_clock, window);
}

/*
 * Shows whether the account is scheduled for deletion and lets the user schedule or cancel it.
 * load() reads the server's state into m_state, and refresh() sets the widgets from m_state,
 * m_busy and m_error, so a change to any of these must be followed by refresh(). A press either
 * cancels at once or opens a confirmation whose main button sends the request. The requests are
 * coroutines that can outlive the widget, so each one checks a QPointer after waiting and before
 * touching a member.
 */
#include "account_deletion_group.h"

#include "api/api_client.h"
#include "coordination/board/coordination_records.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/settings_primitives.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroCore>

using L = QLatin1String;

// Reads the reply to a cancellation; send() uses only whether this worked, not the value.
std::optional<AccountDeletionGroup::Cancelled>
AccountDeletionGroup::Cancelled::fromJson(const QJsonValue &value)
{
    Json::ObjectReader r(value);
    Cancelled cancelled {r.required<bool>(L("cancelled"))};
    return r.finish(cancelled);
}

QString AccountDeletionGroup::footnoteText(const AccountDeletionStateDTO &state,
                                           const QLocale &locale, const QTimeZone &zone)
{
    // Empty both when nothing is scheduled and when the date cannot be parsed; either way the
    // general text is shown.
    const std::optional<QDateTime> purge
        = state.scheduled ? parseTimestamp(state.scheduled->purgeAt) : std::nullopt;
    if (!purge)
        return QStringLiteral("Deleting your account schedules it for removal in 7 days. You can "
                              "cancel here until then.");
    // The zone can change the day as well as the hour: 23:30 UTC on the 4th is 01:30 on the 5th at
    // UTC+2.
    const QDateTime local = purge->toTimeZone(zone);
    const QString moment = locale.toString(local.date(), QLocale::LongFormat) + QLatin1Char(' ')
        + locale.toString(local.time(), QLocale::ShortFormat);
    return QStringLiteral("Your account is scheduled for deletion on ") + moment
        + QStringLiteral(". Until then everything keeps working.");
}

QString AccountDeletionGroup::planText(const AccountDeletionPlanDTO &plan)
{
    // Workspaces that change hands come first, then those deleted, then those left, and last three
    // lines that hold for any plan. A plan with one transfer and one removal gives five bullets;
    // an empty one gives three.
    QStringList lines;
    // A transfer without a new owner's name reads "another member".
    for (const AccountDeletionPlanDTO::Transfer &entry : plan.transfer)
        lines.append(QStringLiteral("• ") + entry.name + QStringLiteral(" passes to ")
                     + entry.toName.value_or(QStringLiteral("another member"))
                     + QStringLiteral(", who becomes its owner."));
    for (const AccountDeletionPlanDTO::Workspace &entry : plan.remove)
        lines.append(QStringLiteral("• ") + entry.name
                     + QStringLiteral(" is deleted — nobody else is in it."));
    for (const AccountDeletionPlanDTO::Workspace &entry : plan.leave)
        lines.append(QStringLiteral("• You leave ") + entry.name
                     + QStringLiteral("; its other owner keeps it."));
    lines.append(QStringLiteral("• You leave every other workspace you're in. Messages you wrote "
                                "there stay with them."));
    lines.append(
        QStringLiteral("• Keys you created stop working, and personas you published are removed."));
    lines.append(
        QStringLiteral("• Your sign-in is deleted, so this email can sign up again later."));
    return QStringLiteral("In 7 days, unless you cancel:\n") + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nUntil then everything keeps working, and you can cancel here.");
}

// Without an API client load() returns at once, no state arrives and the group stays hidden.
AccountDeletionGroup::AccountDeletionGroup(APIClient *api, HelpLinks &help, TWDialogCenter &dialogs,
                                           QWidget *parent)
    : QWidget(parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("settings.accountDeletion"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup({QStringLiteral("Delete account"), QString(), nullptr}, this);
    layout->addWidget(m_group);

    m_row = new QWidget(m_group);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // There may be no link for this surface; the row then starts with the buttons.
    if (QWidget *link = help.makeLink(HelpSurface::SettingsAccountDeletion, std::nullopt, m_row))
        row->addWidget(link, 0, Qt::AlignVCenter);
    m_keep = new QPushButton(QStringLiteral("Keep my account"), m_row);
    m_keep->setObjectName(QStringLiteral("settings.accountKeep"));
    row->addWidget(m_keep, 0, Qt::AlignVCenter);
    m_delete = new QPushButton(QStringLiteral("Delete account…"), m_row);
    m_delete->setObjectName(QStringLiteral("settings.accountDelete"));
    tintSettingsButton(m_delete, Tokens::danger, false);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    m_spinner = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_row);
    m_spinner->setObjectName(QStringLiteral("settings.accountDeletionBusy"));
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_errorLabel = new TWText(QString(), Tokens::typeCaption, Tokens::danger, m_row);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setObjectName(QStringLiteral("settings.accountDeletionError"));
    row->addWidget(m_errorLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_group->addWidget(m_row);
    // Both buttons share one handler, which decides by the state and not by the button pressed.
    connect(m_keep, &QPushButton::clicked, this, &AccountDeletionGroup::pressAction);
    connect(m_delete, &QPushButton::clicked, this, &AccountDeletionGroup::pressAction);

    m_requester = new TWDialogRequester(dialogs, m_group);
    // Brings the flag back in line when the dialog closes, so that confirmDialog() does not offer
    // it again.
    connect(m_requester, &TWDialogRequester::specChanged, this, [this] {
        // Cancelled, answered or dismissed.
        if (!m_requester->spec())
            m_confirming = false;
    });
    // There is no state yet, so this hides the group until load() has an answer.
    refresh();
    QCoro::connect(load(), this, [] {});
}

// Gives a dialog only while confirming with a known state; setConfirming(false) therefore takes an
// open one away.
std::optional<TWDialogSpec> AccountDeletionGroup::confirmDialog()
{
    if (!m_confirming || !m_state)
        return std::nullopt;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("accountDelete");
    spec.symbol = QStringLiteral("person.crop.circle.badge.xmark");
    spec.scope = QStringLiteral("Account");
    spec.title = QStringLiteral("Delete your account?");
    // The text is made from the state as last read, when the dialog is requested.
    spec.body = planText(m_state->plan);
    spec.primary.title = QStringLiteral("Delete my account");
    // The dialog keeps this action, which may run after the group is destroyed; the pointer is
    // null by then and nothing is sent.
    QPointer<AccountDeletionGroup> self = this;
    spec.primary.perform = [self](const QString &) {
        if (self)
            QCoro::connect(self->send(HTTPMethod::Post), self.data(), [] {});
    };
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

void AccountDeletionGroup::pressAction()
{
    // A press counts only with a known state, a client and no request under way.
    if (!m_state || !m_api || m_busy)
        return;
    // Cancelling removes nothing, so it needs no question; scheduling must be confirmed first.
    if (m_state->scheduled)
        QCoro::connect(send(HTTPMethod::Delete), this, [] {});
    else
        setConfirming(true);
}

void AccountDeletionGroup::setConfirming(bool confirming)
{
    // Must be set before the next line, since confirmDialog() reads it.
    m_confirming = confirming;
    m_requester->setSpec(confirmDialog());
}

QCoro::Task<> AccountDeletionGroup::load()
{
    if (!m_api)
        co_return;
    QPointer<AccountDeletionGroup> self = this;
    const APIRequest request = APIRequest::get(path);
    QCoro::Task<APIResult<AccountDeletionStateDTO>> reading
        = m_api->requestData<AccountDeletionStateDTO>(request);
    const APIResult<AccountDeletionStateDTO> result = co_await reading;
    if (!self)
        co_return;
    // A failed read drops the earlier state too, so the group disappears instead of showing an old
    // schedule.
    m_state = result ? std::optional(result.value()) : std::nullopt;
    refresh();
}

QCoro::Task<> AccountDeletionGroup::send(HTTPMethod method)
{
    if (!m_api)
        co_return;
    QPointer<AccountDeletionGroup> self = this;
    // QCoro starts a task at once, so this is set before the press handler returns and a second
    // press finds it.
    m_busy = true;
    // Clears the last failure so that it does not stand beside a new attempt.
    m_error.reset();
    refresh();
    if (method == HTTPMethod::Post) {
        const QJsonObject body {{QStringLiteral("confirm"), QStringLiteral("delete")}};
        const APIRequest request = APIRequest::withJson(HTTPMethod::Post, path, body);
        QCoro::Task<APIResult<AccountDeletionStateDTO>> scheduling
            = m_api->requestData<AccountDeletionStateDTO>(request);
        const APIResult<AccountDeletionStateDTO> result = co_await scheduling;
        if (!self)
            co_return;
        // The reply holds the whole new state, so no second read is needed. On failure m_state is
        // untouched and the delete button stays for another try.
        if (result)
            m_state = result.value();
        else
            m_error = failedText;
    } else {
        APIRequest request;
        request.method = HTTPMethod::Delete;
        request.path = path;
        QCoro::Task<APIResult<Cancelled>> cancelling = m_api->requestData<Cancelled>(request);
        const APIResult<Cancelled> result = co_await cancelling;
        if (!self)
            co_return;
        if (result) {
            // The reply's flag is not read: the state read next says what is scheduled.
            QCoro::Task<> reloading = load();
            // load() refreshes by itself, but m_busy is still set, so the spinner stays and the
            // row stays disabled until the end of this method.
            co_await reloading;
            // The reload waited as well, so the widget may have gone since the check above.
            if (!self)
                co_return;
        } else {
            m_error = failedText;
        }
    }
    // Reached after success and failure alike; the returns after a wait happen only when the
    // widget is gone, so it is never left busy.
    m_busy = false;
    refresh();
}

void AccountDeletionGroup::refresh()
{
    setVisible(m_state.has_value());
    // The lines below read the state and must not run without one; the children keep their old
    // look while hidden.
    if (!m_state)
        return;
    const bool scheduled = m_state->scheduled.has_value();
    m_group->footnoteLabel()->setText(footnoteText(*m_state));
    // Exactly one of the two buttons shows: keep when a deletion is scheduled, delete when none
    // is.
    m_keep->setVisible(scheduled);
    m_delete->setVisible(!scheduled);
    // Disabling the row blocks the help link and both buttons together.
    m_row->setEnabled(!m_busy);
    m_spinner->setVisible(m_busy);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

/*
 * Shows the AI tools as a card of rows and builds the sheet that asks approval for a plan. The
 * view listens to one model at a time: a change of rows or action errors reruns updateRows, a
 * change of offline state or refresh time reruns updateHeader. Rows only signal their clicks; the
 * view turns them into model calls, and a plan the model then holds for approval is brought up by
 * the presenter made here. The sheet applies nothing itself, it only signals the approval. Showing
 * the view refreshes the model and activates the presenter; hiding it makes the presenter
 * inactive.
 */
#include "sources_view.h"

#include "installers/sources/sources_service.h"
#include "source_approval_presenter.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/settings/settings_primitives.h"

#include <QCoroCore>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString sourcesExplanation = QStringLiteral(
    "Dizuri runs locally on this computer; your workspace memory lives in the cloud. "
    "Connecting a tool only edits that tool's own configuration — never your secrets. A "
    "connected tool can recall workspace memory but never writes to it; saving and publishing "
    "happen from the agents Dizuri runs.");

const QString developmentWarningText = QStringLiteral(
    "This is a development build. The helper path it writes points inside the build folder and "
    "will stop working when that is cleaned — prefer repairing from the installed program.");

// The rounded card the rows sit on.
class SourcesCard final : public QWidget
{
public:
    explicit SourcesCard(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    // The colour is resolved at each paint from the widget's current scheme, so a switch between
    // light and dark needs a repaint and no stored colour. The corners outside the 12 px rounding
    // stay unpainted and show what lies behind the card.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, Tokens::card.resolve(schemeOf(this)));
    }
};

// The height of a wrapping label depends on its width, which is why the sheet, sized by its
// contents, also fixes the width of each label it makes with this.
TWText *sourcesWrapping(const QString &text, const TypeToken &type, const DynamicColor &color,
                        QWidget *parent)
{
    auto *label = new TWText(text, type, color, parent);
    label->setWordWrap(true);
    return label;
}

void makeSourcesButtonSmall(QPushButton *button)
{
    // Push buttons inside a dialog are auto-default unless told otherwise; with this off, Return
    // does not press a row's button when the list sits in one.
    button->setAutoDefault(false);
    button->setFont(kitFont(Tokens::typeCaption));
}

} // namespace

TWStatus sourceToneStatus(SourceTone tone)
{
    // There is no default case, so the compiler can warn when a tone is added without a status
    // here. The return after the switch serves a value outside the enum.
    switch (tone) {
    case SourceTone::Success:
        return TWStatus::Success;
    case SourceTone::Warning:
        return TWStatus::Warning;
    case SourceTone::Error:
        return TWStatus::Error;
    case SourceTone::Neutral:
        return TWStatus::Neutral;
    }
    return TWStatus::Neutral;
}

// --- SourceRowView

SourceRowView::SourceRowView(const SourceRow &row, const std::optional<QString> &error,
                             Required<QDateTime()> now, QWidget *parent)
    : QWidget(parent)
    , m_now(std::move(now))
{
    setObjectName(QStringLiteral("sources.row.") + clientIDText(row.client));
    // A minimum and not a fixed height: the detail and error texts wrap and can make the row
    // taller.
    setMinimumHeight(52);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    m_name = new TWText(QString(), Tokens::typeBody, Tokens::ink, this);
    title->addWidget(m_name);
    m_pill = new TWStatusPill(QString(), TWStatus::Neutral, this);
    title->addWidget(m_pill);
    m_cached = new TWText(QStringLiteral("cached"), Tokens::typeBadge, Tokens::inkTertiary, this);
    title->addWidget(m_cached);
    title->addStretch();
    texts->addLayout(title);
    m_detail = sourcesWrapping(QString(), Tokens::typeCaption, Tokens::inkSecondary, this);
    texts->addWidget(m_detail);
    m_error = sourcesWrapping(QString(), Tokens::typeCaption, Tokens::danger, this);
    m_error->setObjectName(QStringLiteral("sources.rowError"));
    texts->addWidget(m_error);
    // The stretch gives spare width to the texts, while the buttons keep their own size at the
    // right.
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    m_primary = new QPushButton(this);
    m_primary->setObjectName(QStringLiteral("sources.rowPrimary"));
    makeSourcesButtonSmall(m_primary);
    layout->addWidget(m_primary);
    m_disconnect = new QPushButton(QStringLiteral("Disconnect"), this);
    m_disconnect->setObjectName(QStringLiteral("sources.rowDisconnect"));
    makeSourcesButtonSmall(m_disconnect);
    tintSettingsButton(m_disconnect, Tokens::danger, false);
    layout->addWidget(m_disconnect);
    QObject::connect(m_primary, &QPushButton::clicked, this, &SourceRowView::primaryClicked);
    QObject::connect(m_disconnect, &QPushButton::clicked, this, &SourceRowView::disconnectClicked);
    // Comes last because it writes to the labels and buttons made above, which hold empty texts
    // until now.
    setRow(row, error);
}

// Joins up to three parts: verification, activity and helper version. A connected, verified tool
// with recent activity and helper 1.4 reads "Verified … · Active … · helper 1.4"; one configured
// but never verified, with no activity, reads "Not yet verified · No activity yet". A connected
// tool without a verification time gets no verification part.
QString SourceRowView::detailText(const SourceRow &row, const QDateTime &now)
{
    QStringList parts;
    using Kind = SourceConnectionState::Kind;
    if (row.state.kind == Kind::Connected && row.state.lastVerified)
        parts.append(QStringLiteral("Verified ") + lastVerifiedText(row.state.lastVerified, now));
    else if (row.state.kind == Kind::ConfiguredUnverified)
        parts.append(row.state.lastVerified ? QStringLiteral("Last verified ")
                             + lastVerifiedText(row.state.lastVerified, now)
                                            : QStringLiteral("Not yet verified"));
    // One of the two branches always adds a part, so the detail line is never empty, whatever the
    // connection state.
    if (row.activity.kind == SourceActivityState::Kind::Active)
        parts.append(
            (row.activity.recent ? QStringLiteral("Active ") : QStringLiteral("Last active "))
            + lastVerifiedText(row.activity.lastWrite, now));
    else
        parts.append(QStringLiteral("No activity yet"));
    if (row.helperVersion)
        parts.append(QStringLiteral("helper ") + *row.helperVersion);
    return parts.join(QStringLiteral(" · "));
}

// Refills the whole row from the given state, for a new row and a reused one alike. Times are
// worked out against m_now() here and then stand still until setRow runs again.
void SourceRowView::setRow(const SourceRow &row, const std::optional<QString> &error)
{
    m_row = row;
    const QString name = sourceDisplayName(row.client);
    m_name->setText(name);
    m_pill->setStatus(row.state.label(), sourceToneStatus(row.state.tone()));
    m_cached->setVisible(row.fromCache);
    const QString detail = detailText(row, m_now());
    m_detail->setText(detail);
    // An error with an empty text counts as none, so no blank line is left under the detail.
    const bool showsError = error && !error->isEmpty();
    m_error->setText(showsError ? *error : QString());
    m_error->setVisible(showsError);
    const QString primary = sourcePrimaryActionTitle(row.primaryAction());
    m_primary->setText(primary);
    // An empty title means the row has no primary action, and the button is hidden rather than
    // shown blank.
    m_primary->setVisible(!primary.isEmpty());
    // Only the Connected state offers this; a tool that is configured but unverified has no
    // Disconnect button.
    m_disconnect->setVisible(row.state.kind == SourceConnectionState::Kind::Connected);
    // Gives the row one spoken text in the form "name, state. detail", so it is set again whenever
    // any of the three changes.
    setAccessibleName(name + QStringLiteral(", ") + row.state.label() + QStringLiteral(". ")
                      + detail);
}

// --- SourceApprovalSheet

SourceApprovalSheet::SourceApprovalSheet(const SourcesViewModel::PendingPlan &pending,
                                         bool developmentBuild, QWidget *parent)
    : QDialog(parent)
    , m_pending(pending)
{
    using Kind = SourcesViewModel::PendingPlan::Kind;
    // A plan that is neither a disconnect nor a connect is worded as a repair throughout the
    // sheet.
    const bool disconnect = pending.kind == Kind::Disconnect;
    const bool connect = pending.kind == Kind::Connect;
    const QString name = sourceDisplayName(pending.client);
    setObjectName(QStringLiteral("sources.approvalSheet"));
    setWindowModality(Qt::WindowModal);
    const QString titleText
        = (disconnect ? QStringLiteral("Disconnect ")
                      : (connect ? QStringLiteral("Connect ") : QStringLiteral("Repair ")))
        + name;
    setWindowTitle(titleText);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    // Ties the sheet to its layout's size: it grows when the failure text appears, and the person
    // cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // What is left between the two side margins of 32: a sheetWidth of 480 would give 416.
    const int inner = sheetWidth - 64;
    auto *title = new TWText(titleText, Tokens::typeHeadline, Tokens::ink, this);
    title->setObjectName(QStringLiteral("sources.sheetTitle"));
    column->addWidget(title);
    auto *message
        = sourcesWrapping(disconnect ? QStringLiteral("Dizuri will remove only its own "
                                                      "configuration from ")
                                  + name
                                  + QStringLiteral(". Your other settings are "
                                                   "untouched.")
                                     : (connect ? QStringLiteral("Dizuri will make exactly "
                                                                 "these changes to connect ")
                                                + name
                                                + QStringLiteral(" to this workspace; its "
                                                                 "key is stored in your "
                                                                 "keyring:")
                                                : QStringLiteral("Dizuri will make exactly these "
                                                                 "changes to fix the "
                                                                 "configuration drift:")),
                          Tokens::typeBody, Tokens::inkSecondary, this);
    message->setFixedWidth(inner);
    column->addWidget(message);
    // The warning is about a path being written, so connecting and repairing show it, while
    // disconnecting, which removes configuration, does not.
    if (!disconnect && developmentBuild) {
        // Amber as dark as it must be to read on the sheet's light ground.
        m_devWarning = sourcesWrapping(developmentWarningText, Tokens::typeCaption,
                                       readableInk(Tokens::warning, Tokens::canvas), this);
        m_devWarning->setObjectName(QStringLiteral("sources.devWarning"));
        m_devWarning->setFixedWidth(inner);
        column->addWidget(m_devWarning);
    }
    // Changes that would alter nothing are skipped, so the list names only real edits. A plan made
    // up of such changes alone lists none.
    for (const ConfigChange &change : pending.plan.changes) {
        if (change.isNoOp())
            continue;
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto *summary = sourcesWrapping(change.summary, Tokens::typeCallout, Tokens::ink, this);
        summary->setFixedWidth(inner);
        lines->addWidget(summary);
        auto *path = sourcesWrapping(change.path, Tokens::typeMono, Tokens::inkTertiary, this);
        path->setFixedWidth(inner);
        path->setWordWrap(true);
        lines->addWidget(path);
        column->addLayout(lines);
        // Kept beside the labels and in the same order, so changeLines() gives just what the sheet
        // lists.
        m_changeLines.append(change.summary + QLatin1Char('\n') + change.path);
    }
    // m_revoke is set only in this branch. The approve handler tests it for null, so a plan that
    // offers no revoking is approved with false.
    if (pending.offerRevoke) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *switchButton = new SettingsSwitch(this);
        switchButton->setObjectName(QStringLiteral("sources.revokeSwitch"));
        // Starts off because revoking reaches other computers as well: it has to be chosen.
        switchButton->setChecked(false);
        switchButton->setAccessibleName(QStringLiteral("Also revoke this workspace's credential"));
        m_revoke = switchButton;
        row->addWidget(switchButton, 0, Qt::AlignTop);
        auto *labels = new QVBoxLayout;
        labels->setSpacing(2);
        labels->addWidget(new TWText(QStringLiteral("Also revoke this workspace's credential"),
                                     Tokens::typeBody, Tokens::ink, this));
        auto *hint
            = sourcesWrapping(QStringLiteral("Revoking immediately stops every tool using this "
                                             "workspace key — including other computers. Leave "
                                             "off to just disconnect ")
                                  + name + QStringLiteral(" here."),
                              Tokens::typeCaption, Tokens::inkTertiary, this);
        // The row's spacing of 12 and the switch come off the width: with an inner width of 416
        // and a switch 40 wide, the hint gets 364.
        hint->setFixedWidth(inner - 12 - switchButton->sizeHint().width());
        labels->addWidget(hint);
        row->addLayout(labels, 1);
        column->addLayout(row);
    }
    m_failure = sourcesWrapping(QString(), Tokens::typeCaption, Tokens::danger, this);
    m_failure->setObjectName(QStringLiteral("sources.sheetFailure"));
    m_failure->setFixedWidth(inner);
    // Made now and kept hidden, so a failure that comes later only has to fill it in its place
    // above the buttons.
    m_failure->hide();
    column->addWidget(m_failure);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("sources.sheetCancel"));
    // With auto-default off here and on the approve button, the dialog has no default button for
    // Return to press.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_approve = new QPushButton(
        disconnect ? QStringLiteral("Disconnect")
                   : (connect ? QStringLiteral("Connect") : QStringLiteral("Apply repair")),
        this);
    m_approve->setObjectName(QStringLiteral("sources.sheetApprove"));
    m_approve->setAutoDefault(false);
    tintSettingsButton(m_approve, disconnect ? Tokens::danger : Tokens::accent, true);
    buttons->addWidget(m_approve);
    column->addLayout(buttons);
    // Goes the same way as Escape and closing the window, so one handler on rejected serves all
    // three.
    QObject::connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Does not accept the dialog: the sheet stays open while the plan is applied, so a failure can
    // be shown in it and approving tried again.
    QObject::connect(m_approve, &QPushButton::clicked, this,
                     [this] { Q_EMIT approveClicked(m_revoke && m_revoke->isChecked()); });
}

QStringList SourceApprovalSheet::changeLines() const
{
    return m_changeLines;
}

// No text and an empty text both clear and hide the line, which is how the presenter removes an
// old failure before a new try.
void SourceApprovalSheet::setFailure(const std::optional<QString> &text)
{
    m_failure->setText(text.value_or(QString()));
    m_failure->setVisible(text && !text->isEmpty());
}

void SourceApprovalSheet::setBusy(bool busy)
{
    // Keeps a second approval from starting while the first runs. Cancel is left enabled, so the
    // sheet can go away during the wait, and the code that waits has to check for that.
    m_approve->setEnabled(!busy);
}

// --- SourcesView

SourcesView::SourcesView(SourcesViewModel &model, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("sources.view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->addWidget(new TWSectionLabel(QStringLiteral("Connected AI tools"), this));
    header->addStretch();
    m_offline = new TWPrivacySignalView(PrivacySignal::offlineCached(), this);
    header->addWidget(m_offline);
    m_updated = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    m_updated->setObjectName(QStringLiteral("sources.updated"));
    header->addWidget(m_updated);
    column->addLayout(header);
    // Rows and dividers become children of the card and sit in m_list; updateRows fills it.
    m_card = new SourcesCard(this);
    m_list = new QVBoxLayout(m_card);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    column->addWidget(m_card);
    column->addWidget(
        sourcesWrapping(sourcesExplanation, Tokens::typeCaption, Tokens::inkTertiary, this));
    column->addStretch();
    // Reads developmentBuild from m_services because the parameter has been moved from. The view
    // is both the host, whose window the sheet covers, and the parent. The presenter starts
    // inactive, so no sheet comes up before the view is shown.
    m_approvals = new SourceApprovalPresenter(model, this, m_services.developmentBuild, this);
    follow();
}

// Connects to the current model and then draws both parts at once, since the signals tell only of
// later changes. A row shows its state and its error together, so both signals lead to updateRows.
void SourcesView::follow()
{
    QObject::connect(m_model, &SourcesViewModel::rowsChanged, this, &SourcesView::updateRows);
    QObject::connect(m_model, &SourcesViewModel::actionErrorChanged, this,
                     &SourcesView::updateRows);
    QObject::connect(m_model, &SourcesViewModel::isOfflineChanged, this,
                     &SourcesView::updateHeader);
    QObject::connect(m_model, &SourcesViewModel::lastRefreshedChanged, this,
                     &SourcesView::updateHeader);
    updateRows();
    updateHeader();
}

void SourcesView::setModel(SourcesViewModel &model)
{
    if (m_model == &model)
        return;
    // Cut before the new model is followed, or a late signal from the old one would still redraw
    // the view.
    if (m_model)
        QObject::disconnect(m_model, nullptr, this, nullptr);
    m_model = &model;
    follow();
    // The presenter keeps its own pointer to the model and has to be moved along, or it would go
    // on showing the plans of the former one.
    m_approvals->setModel(model);
    // Off screen no refresh is started, since showEvent does that when the view next appears.
    if (isVisible())
        QCoro::connect(m_model->refresh(), this, [] {});
}

SourcesView::~SourcesView() = default;

SourceApprovalSheet *SourcesView::sheet() const
{
    return m_approvals->sheet();
}

// Finds the row of a client that is in the current list. Rows of clients that left it stay in
// m_rows but hidden, and count as missing. isHidden() tells of the row's own hiding, so a listed
// row is found even while the whole view is off screen.
SourceRowView *SourcesView::rowView(ClientID client) const
{
    const auto found = m_rows.find(client);
    return found == m_rows.end() || found->second->isHidden() ? nullptr : found->second;
}

void SourcesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_model)
        QCoro::connect(m_model->refresh(), this, [] {});
    // A plan that waits comes up once the list sits in its window on screen.
    QMetaObject::invokeMethod(
        this, [this] { m_approvals->setActive(isVisible()); }, Qt::QueuedConnection);
}

void SourcesView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Off screen no sheet comes up: a plan waits for the list or the setup wizard to show.
    if (!event->spontaneous())
        m_approvals->setActive(false);
}

// Brings the row widgets in line with the model while making each client's widget only once. All
// rows and dividers are hidden first, then those in the model's list are filled, placed and shown;
// what remains hidden is kept for a client that comes back.
void SourcesView::updateRows()
{
    if (!m_model)
        return;
    const QList<SourceRow> &rows = m_model->sourceRows();
    for (auto &[client, view] : m_rows)
        view->hide();
    for (auto &[client, divider] : m_dividers)
        divider->hide();
    int index = 0;
    for (const SourceRow &row : rows) {
        const ClientID client = row.client;
        auto found = m_rows.find(client);
        if (found == m_rows.end()) {
            auto *view
                = new SourceRowView(row, m_model->actionError(client), m_services.now, m_card);
            // The handlers keep the client and not the row data, so a click acts on the state at
            // that time and not on that of the row's creation.
            QObject::connect(view, &SourceRowView::primaryClicked, this,
                             [this, client] { runPrimary(client); });
            QObject::connect(view, &SourceRowView::disconnectClicked, this, [this, client] {
                QCoro::connect(requestDisconnect(client), this, [] {});
            });
            // emplace returns the place of the new entry, so the code below works the same for a
            // new row and an old one.
            found = m_rows.emplace(client, view).first;
            auto *divider = new QWidget(m_card);
            auto *line = new QHBoxLayout(divider);
            // The left margin of 16 matches the row's own, so the line starts under the text and
            // not at the card's edge.
            line->setContentsMargins(16, 0, 0, 0);
            line->addWidget(makeSettingsDivider(divider));
            m_dividers.emplace(client, divider);
        } else {
            found->second->setRow(row, m_model->actionError(client));
        }
        // Rows keep the model's order: re-insert at their place.
        m_list->removeWidget(found->second);
        m_list->removeWidget(m_dividers[client]);
        // Each row takes two slots, itself and its divider: the row at index 2 goes to slot 4 and
        // its divider to slot 5. Both are removed first, so each stands in the layout once, and
        // hidden leftovers are pushed behind the listed rows.
        m_list->insertWidget(index * 2, found->second);
        m_list->insertWidget(index * 2 + 1, m_dividers[client]);
        found->second->show();
        // No line under the last row: with three rows, indexes 0 and 1 show a divider and index 2
        // does not.
        m_dividers[client]->setVisible(index + 1 < rows.size());
        ++index;
    }
}

// Offline and the refresh time exclude each other: offline shows only the signal, online only the
// time, and online before the first refresh neither. The time text is set here and does not move
// on until the next update.
void SourcesView::updateHeader()
{
    if (!m_model)
        return;
    const bool offline = m_model->isOffline();
    m_offline->setVisible(offline);
    const std::optional<QDateTime> &refreshed = m_model->lastRefreshed();
    m_updated->setVisible(!offline && refreshed);
    if (!offline && refreshed)
        m_updated->setText(QStringLiteral("Updated ")
                           + lastVerifiedText(refreshed, m_services.now()));
}

// Holds its own weak pointer to the model: setModel may switch m_model, or the view may go, during
// the wait. After it only locals are used, and a failure is reported to the model that was asked,
// not to the one shown by then.
QCoro::Task<> SourcesView::requestRepair(ClientID client)
{
    QPointer<SourcesViewModel> model = m_model;
    if (!model)
        co_return;
    if (const auto failure = co_await model->requestRepair(client); failure && model)
        model->reportActionFailure(client, *failure);
}

QCoro::Task<> SourcesView::requestDisconnect(ClientID client)
{
    QPointer<SourcesViewModel> model = m_model;
    if (!model)
        co_return;
    // Asked before the wait, while the view and its services are certain to be there.
    const bool offer = m_services.hasCredential(client);
    if (const auto failure = co_await model->requestDisconnect(client, offer); failure && model)
        model->reportActionFailure(client, *failure);
}

// Runs the action the row offers now, read from its latest data. A client whose row is missing or
// hidden, or a model that is gone, makes the click do nothing.
void SourcesView::runPrimary(ClientID client)
{
    const SourceRowView *view = rowView(client);
    if (!view || !m_model)
        return;
    const SourceRow &row = view->row();
    switch (row.primaryAction()) {
    case SourcePrimaryAction::Verify:
        QCoro::connect(m_model->verify(client), this, [] {});
        break;
    case SourcePrimaryAction::Repair:
        QCoro::connect(requestRepair(client), this, [] {});
        break;
    // A first connection and a renewed one take the same call; only the button's title tells them
    // apart.
    case SourcePrimaryAction::Connect:
    case SourcePrimaryAction::Reconnect:
        QCoro::connect(m_model->connect(client), this, [] {});
        break;
    // Opens the place of the row's path for the person to act on; the model is not called.
    case SourcePrimaryAction::GrantAccess:
        m_services.showInFileManager(row.state.path);
        break;
    case SourcePrimaryAction::UpdateClient:
    case SourcePrimaryAction::None:
        break;
    }
}

/*
 * Shows one hosted project in a dialog and lets its owner change access, restore versions, export
 * saved data, unpublish or delete it. The sheet keeps its own copy of the project; buttons send a
 * request to the service, the answer replaces that copy, and refresh() writes it to the widgets.
 * Requests are coroutines that can outlive the sheet, so each holds the shared alive flag and
 * tests it after every wait, before touching a member. Making public, unpublishing and deleting
 * first pass through a confirmation dialog. On leaving, the current copy goes back through the
 * close callback.
 */
#include "project_details_sheet.h"

#include "models/hosted_project_presentation.h"

#include "hosting/build_output_inspector.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/sheet_exit.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/settings/settings_primitives.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

namespace {

namespace Present = HostedProjectPresentation;

TWText *small(const QString &text, const DynamicColor &color, QWidget *parent)
{
    auto *label = new TWText(text, Tokens::typeCaption, color, parent);
    // Plain text keeps Qt from detecting markup, so a string with tags in it shows as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton *button(const QString &title, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(title, parent);
    b->setObjectName(name);
    // In a QDialog push buttons are auto-default, so Enter could press whichever has the focus.
    // Turning that off leaves Enter to Done.
    b->setAutoDefault(false);
    return b;
}

const DynamicColor &fillColor(Present::Fill::Tone tone)
{
    switch (tone) {
    case Present::Fill::Tone::Error:
        return Tokens::danger;
    case Present::Fill::Tone::Warning:
        return Tokens::warning;
    case Present::Fill::Tone::Accent:
        break;
    }
    return Tokens::accent;
}

// The link line shows only a link that reads as one.
std::optional<QUrl> shownLink(const std::optional<QString> &url)
{
    if (!url)
        return std::nullopt;
    // Strict mode makes a malformed address invalid where the default mode would try to repair it.
    // Text without a scheme, such as "example/page", parses but is dropped below. Unlike
    // openableLink(), other schemes pass, as the result is only shown as text.
    const QUrl parsed(*url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return std::nullopt;
    return parsed;
}

} // namespace

ProjectDetailsSheet::ProjectDetailsSheet(
    HostedProjectDTO project, HostedProjectsServicing &service, TWDialogCenter &dialogs,
    Required<void(const std::optional<HostedProjectDTO> &)> onClose, QWidget *parent)
    : QDialog(parent)
    , m_project(std::move(project))
    , m_service(service)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("hosting.details"));
    // Read from m_project, as the `project` parameter has already been moved from.
    setWindowTitle(m_project.name);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(14);
    buildHeader(column);
    buildBlocks(column);
    m_errorLine = small(QString(), Tokens::danger, this);
    m_errorLine->setObjectName(QStringLiteral("hosting.detailsError"));
    column->addWidget(m_errorLine);
    buildActions(column);

    m_requester = new TWDialogRequester(dialogs, this);
    connect(m_requester, &TWDialogRequester::specChanged, this, [this] {
        // The dialog was answered or dismissed.
        if (!m_requester->spec())
            m_confirming.reset();
    });
    // Runs last because it writes to widgets that the three build methods and the error line above
    // create.
    refresh();
}

// Tells coroutines still waiting for an answer that the sheet is gone. They hold their own shared
// pointer to the flag, so it stays readable after the members are destroyed.
ProjectDetailsSheet::~ProjectDetailsSheet()
{
    *m_alive = false;
    if (m_saveDialog)
        m_saveDialog->deleteLater();
}

void ProjectDetailsSheet::buildHeader(QVBoxLayout *column)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_name = new TWText(QString(), Tokens::typeHeadline, Tokens::ink, this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("hosting.detailsName"));
    m_name->setElided(true);
    header->addWidget(m_name, 0);
    m_pill = new TWStatusPill(QString(), TWStatus::Neutral, this);
    m_pill->setObjectName(QStringLiteral("hosting.detailsStatus"));
    header->addWidget(m_pill, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, this);
    m_loader->setObjectName(QStringLiteral("hosting.detailsBusy"));
    header->addWidget(m_loader);
    column->addLayout(header);
    m_link = new TWText(QString(), Tokens::typeMono, Tokens::inkSecondary, this);
    m_link->setTextFormat(Qt::PlainText);
    m_link->setObjectName(QStringLiteral("hosting.detailsLink"));
    // The address can be selected and copied, but a click doesn't open it.
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_link->setWordWrap(true);
    column->addWidget(m_link);
}

void ProjectDetailsSheet::buildBlocks(QVBoxLayout *column)
{
    // Deleted.
    m_deletedBlock = new QWidget(this);
    auto *deleted = new QVBoxLayout(m_deletedBlock);
    deleted->setContentsMargins(0, 0, 0, 0);
    deleted->setSpacing(8);
    deleted->addWidget(small(QStringLiteral("This project is deleted and no longer opens. You can "
                                            "restore it until it's removed for good."),
                             Tokens::inkSecondary, m_deletedBlock));
    auto *restore
        = button(QStringLiteral("Restore project"), QStringLiteral("hosting.restore"), this);
    // As a child of the block, the button disappears with it when refresh() hides the block.
    restore->setParent(m_deletedBlock);
    connect(restore, &QPushButton::clicked, this,
            [this] { start([this] { return m_service.restore(m_project.id); }); });
    deleted->addWidget(restore, 0, Qt::AlignLeft);
    column->addWidget(m_deletedBlock);

    // Access.
    m_accessBlock = new QWidget(this);
    auto *access = new QVBoxLayout(m_accessBlock);
    access->setContentsMargins(0, 0, 0, 0);
    access->setSpacing(6);
    access->addWidget(new TWSectionLabel(QStringLiteral("Access"), m_accessBlock));
    auto *accessRow = new QHBoxLayout;
    m_accessLine = small(QString(), Tokens::ink, m_accessBlock);
    m_accessLine->setObjectName(QStringLiteral("hosting.detailsAccess"));
    accessRow->addWidget(m_accessLine, 1);
    m_makePrivate
        = button(QStringLiteral("Make private"), QStringLiteral("hosting.makePrivate"), this);
    m_makePrivate->setParent(m_accessBlock);
    // Going private is sent at once, while going public asks for confirmation first.
    connect(m_makePrivate, &QPushButton::clicked, this, [this] {
        start([this] { return m_service.setVisibility(m_project.id, HostedVisibility::Private); });
    });
    accessRow->addWidget(m_makePrivate);
    m_makePublic
        = button(QStringLiteral("Make public…"), QStringLiteral("hosting.makePublic"), this);
    m_makePublic->setParent(m_accessBlock);
    connect(m_makePublic, &QPushButton::clicked, this, [this] { confirm(Confirm::MakePublic); });
    accessRow->addWidget(m_makePublic);
    access->addLayout(accessRow);
    column->addWidget(m_accessBlock);

    // Saved data.
    m_dataBlock = new QWidget(this);
    auto *data = new QVBoxLayout(m_dataBlock);
    data->setContentsMargins(0, 0, 0, 0);
    data->setSpacing(6);
    data->addWidget(new TWSectionLabel(QStringLiteral("Saved data"), m_dataBlock));
    auto *amountRow = new QHBoxLayout;
    m_dataAmount = new TWText(QString(), Tokens::typeCallout, Tokens::ink, m_dataBlock);
    m_dataAmount->setObjectName(QStringLiteral("hosting.dataAmount"));
    amountRow->addWidget(m_dataAmount, 1);
    auto *exportButton
        = button(QStringLiteral("Export…"), QStringLiteral("hosting.exportData"), m_dataBlock);
    // Export has its own coroutine because its answer is bytes, not the project that start() and
    // run() work with.
    connect(exportButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(exportData(), this, [] {}); });
    amountRow->addWidget(exportButton);
    data->addLayout(amountRow);
    m_dataBar = new TWProgressBar(0, Tokens::accent, m_dataBlock);
    m_dataBar->setObjectName(QStringLiteral("hosting.dataBar"));
    data->addWidget(m_dataBar);
    m_fillMessage = small(QString(), Tokens::warning, m_dataBlock);
    m_fillMessage->setObjectName(QStringLiteral("hosting.fillMessage"));
    data->addWidget(m_fillMessage);
    m_formResponses = small(QString(), Tokens::inkSecondary, m_dataBlock);
    m_formResponses->setObjectName(QStringLiteral("hosting.formResponses"));
    data->addWidget(m_formResponses);
    m_visitorWrites
        = new QCheckBox(QStringLiteral("Visitors can save their own data"), m_dataBlock);
    m_visitorWrites->setObjectName(QStringLiteral("hosting.visitorWrites"));
    m_visitorWrites->setFont(kitFont(Tokens::typeCaption));
    // The switch shows the project's value; a press asks the server and the answer sets it.
    connect(m_visitorWrites, &QCheckBox::clicked, this, [this](bool enabled) {
        // `clicked` fires for a person's press but not for setChecked(), so refresh() can set the
        // box without sending another request.
        start([this, enabled] { return m_service.setVisitorWrites(m_project.id, enabled); });
        // The press has already flipped the box, so this puts the project's value back. If it was
        // on, `false` is sent while the box stays on until an answer says otherwise; after a
        // failure it simply remains on.
        refresh();
    });
    data->addWidget(m_visitorWrites);
    data->addWidget(small(QStringLiteral("Export includes shared content, your own data and form "
                                         "responses. Each visitor's saved data stays theirs."),
                          Tokens::inkSecondary, m_dataBlock));
    column->addWidget(m_dataBlock);

    // Versions.
    m_versionsBlock = new QWidget(this);
    auto *versions = new QVBoxLayout(m_versionsBlock);
    versions->setContentsMargins(0, 0, 0, 0);
    versions->setSpacing(6);
    versions->addWidget(new TWSectionLabel(QStringLiteral("Versions"), m_versionsBlock));
    m_noVersions
        = small(QStringLiteral("Nothing published yet."), Tokens::inkSecondary, m_versionsBlock);
    versions->addWidget(m_noVersions);
    // The rows have a layout of their own so that rebuildVersions() can empty it without touching
    // the label and notes around it.
    m_versionRows = new QVBoxLayout;
    m_versionRows->setSpacing(4);
    versions->addLayout(m_versionRows);
    m_restoreNote = small(QStringLiteral("Restoring brings back the app's code, not its data."),
                          Tokens::inkSecondary, m_versionsBlock);
    m_restoreNote->setObjectName(QStringLiteral("hosting.restoreNote"));
    versions->addWidget(m_restoreNote);
    m_newVersionNote = small(QStringLiteral("For a new version, ask the agent that built it. The "
                                            "link stays the same and saved data stays."),
                             Tokens::inkSecondary, m_versionsBlock);
    versions->addWidget(m_newVersionNote);
    column->addWidget(m_versionsBlock);
}

void ProjectDetailsSheet::buildActions(QVBoxLayout *column)
{
    // One widget holds the whole row so that refresh() can disable it in one step while a request
    // runs, Done included.
    m_actions = new QWidget(this);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 6, 0, 0);
    m_unpublish = button(QStringLiteral("Unpublish"), QStringLiteral("hosting.unpublish"), this);
    m_unpublish->setParent(m_actions);
    connect(m_unpublish, &QPushButton::clicked, this, [this] { confirm(Confirm::Unpublish); });
    row->addWidget(m_unpublish);
    m_republish
        = button(QStringLiteral("Publish again"), QStringLiteral("hosting.republish"), this);
    m_republish->setParent(m_actions);
    connect(m_republish, &QPushButton::clicked, this,
            [this] { start([this] { return m_service.republish(m_project.id); }); });
    row->addWidget(m_republish);
    row->addStretch(1);
    m_delete = button(QStringLiteral("Delete…"), QStringLiteral("hosting.delete"), m_actions);
    // Through its palette, so the button keeps its face in either scheme.
    tintSettingsButton(m_delete, Tokens::danger, false);
    connect(m_delete, &QPushButton::clicked, this, [this] { confirm(Confirm::Delete); });
    row->addWidget(m_delete);
    m_done = new QPushButton(QStringLiteral("Done"), m_actions);
    m_done->setObjectName(QStringLiteral("hosting.detailsDone"));
    // Enter presses Done, the one button in this row that changes nothing on the server.
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &ProjectDetailsSheet::reject);
    row->addWidget(m_done);
    column->addWidget(m_actions);
}

// Rebuilds the version rows only when what they were built from has changed, since refresh() runs
// several times per request. State and previous deployment id are compared along with the list,
// because the Restore button depends on the project as well as on the version. The early return
// also matters to rollback(): its first refresh() runs inside a Restore button's own click, and
// with nothing changed that button isn't deleted under it.
void ProjectDetailsSheet::rebuildVersions()
{
    const bool same = m_shownVersions == m_project.deployments && m_shownState == m_project.state
        && m_shownPrevious == m_project.previousDeploymentId;
    // The count test forces a build while there are no rows, even if the remembered values already
    // match. For an empty list this repeats on each refresh but creates nothing.
    if (same && m_versionRows->count() > 0)
        return;
    m_shownVersions = m_project.deployments;
    m_shownState = m_project.state;
    m_shownPrevious = m_project.previousDeploymentId;
    clearLayout(*m_versionRows, ClearedWidgets::DeleteNow);
    // A missing list counts as an empty one.
    for (const HostedDeploymentDTO &deployment :
         m_project.deployments.value_or(QList<HostedDeploymentDTO> {})) {
        auto *row = new QWidget(m_versionsBlock);
        row->setObjectName(QStringLiteral("hosting.version.") + deployment.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(
            new TWText(Present::versionTime(deployment), Tokens::typeCaption, Tokens::ink, row));
        line->addWidget(new TWText(Present::versionFacts(deployment), Tokens::typeCaption,
                                   Tokens::inkSecondary, row));
        line->addStretch(1);
        // The live version gets a pill and no button; of the others, only those canRollBack()
        // accepts can be restored.
        if (deployment.state == QLatin1String("active")) {
            line->addWidget(new TWStatusPill(QStringLiteral("Live"), TWStatus::Success, row));
        } else if (m_project.canRollBack(deployment)) {
            auto *restore
                = button(QStringLiteral("Restore"), QStringLiteral("hosting.rollback"), row);
            // The request carries the project's id and not this row's version, so the choice of
            // which row gets the button rests on canRollBack() alone.
            connect(restore, &QPushButton::clicked, this,
                    [this] { QCoro::connect(rollback(), this, [] {}); });
            line->addWidget(restore);
        }
        m_versionRows->addWidget(row);
    }
}

// Writes the sheet's state to its widgets and sends nothing, so it can be called as often as
// needed. Call it after changing m_project, m_busy, m_error or m_publicAllowed, as nothing else
// carries those changes to the screen.
void ProjectDetailsSheet::refresh()
{
    const HostedProjectDTO &p = m_project;
    m_name->setText(p.name);
    const Present::Pill pill = Present::statusPill(p);
    m_pill->setStatus(pill.label, pill.tone);
    m_loader->setVisible(m_busy);
    const std::optional<QUrl> link = shownLink(p.url);
    m_link->setVisible(link.has_value());
    // The fully encoded form is plain ASCII, so a link with other characters shows, and copies, in
    // its encoded form.
    m_link->setText(link ? link->toString(QUrl::FullyEncoded) : QString());

    const bool deleting = p.state == HostedProjectState::Deleting;
    m_deletedBlock->setVisible(deleting);
    m_accessBlock->setVisible(!deleting);
    m_versionsBlock->setVisible(!deleting);
    // Without usage figures the whole block goes, and with it the export button, the form
    // responses and the visitor switch.
    m_dataBlock->setVisible(!deleting && p.dataUsage.has_value());

    m_accessLine->setText(Present::accessLine(p.visibility));
    m_makePrivate->setVisible(p.visibility == HostedVisibility::Public);
    // Stays hidden until load() has read a policy that allows public projects. Make private
    // doesn't depend on the policy, so a public project can still be closed when public access is
    // off.
    m_makePublic->setVisible(p.visibility == HostedVisibility::Private && m_publicAllowed);

    if (p.dataUsage) {
        const Present::Fill fill = Present::savedDataFill(p.dataUsage->bytes, p.dataUsage->limit);
        m_dataAmount->setText(Present::savedDataAmount(*p.dataUsage));
        m_dataBar->setFraction(fill.fraction);
        m_dataBar->setTint(fillColor(fill.tone));
        m_fillMessage->setVisible(fill.message.has_value());
        m_fillMessage->setText(fill.message.value_or(QString()));
        m_fillMessage->setColor(fillColor(fill.tone));
    }
    m_formResponses->setVisible(p.inboxCount.has_value());
    // The 0 is only a filler: without a count the line above has hidden the label.
    m_formResponses->setText(Present::formResponsesText(p.inboxCount.value_or(0)));
    m_visitorWrites->setVisible(p.visitorWrites.has_value());
    m_visitorWrites->setChecked(p.visitorWrites.value_or(false));

    const qsizetype versions = p.deployments ? p.deployments->size() : 0;
    m_noVersions->setVisible(versions == 0);
    // With a single version there is no earlier one to go back to, so the note would have no use.
    m_restoreNote->setVisible(versions >= 2);
    m_newVersionNote->setVisible(p.state == HostedProjectState::Active
                                 || p.state == HostedProjectState::Unpublished);
    rebuildVersions();

    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(m_error.value_or(QString()));

    m_actions->setEnabled(!m_busy);
    // The state alone isn't enough: an active project without an active deployment has nothing to
    // take down.
    m_unpublish->setVisible(p.state == HostedProjectState::Active && p.activeDeploymentId);
    m_republish->setVisible(p.state == HostedProjectState::Unpublished);
    m_delete->setVisible(!deleting);
    // The height follows the blocks shown.
    adjustSize();
}

// Builds the dialog for the pending confirmation, or none when nothing is pending. The actions it
// hands over run later, when the person agrees, and go through start() like the other buttons.
std::optional<TWDialogSpec> ProjectDetailsSheet::confirmDialog()
{
    if (!m_confirming)
        return std::nullopt;
    switch (*m_confirming) {
    case Confirm::MakePublic:
        return Present::makePublicDialogSpec(m_project, [this] {
            start(
                [this] { return m_service.setVisibility(m_project.id, HostedVisibility::Public); });
        });
    case Confirm::Unpublish:
        return Present::unpublishDialogSpec(
            m_project, [this] { start([this] { return m_service.unpublish(m_project.id); }); });
    case Confirm::Delete:
        // Delete leaves the switch for the return below, which gives the function a value on every
        // path.
        break;
    }
    return Present::deleteDialogSpec(
        m_project, [this] { start([this] { return m_service.deleteProject(m_project.id); }); });
}

void ProjectDetailsSheet::confirm(std::optional<Confirm> which)
{
    // Must be set before the next line, as confirmDialog() reads it to choose the spec.
    m_confirming = which;
    m_requester->setSpec(confirmDialog());
}

// Starts the request without waiting for it. A QCoro task runs at once up to its first wait, so
// the widgets already show the busy state when this returns.
void ProjectDetailsSheet::start(Call call)
{
    QCoro::connect(run(std::move(call)), this, [] {});
}

// Carries one change to the server: busy on, send, take the answer, reload, busy off. `call` is
// taken by value so that it lives in the coroutine's frame for as long as the request does.
QCoro::Task<> ProjectDetailsSheet::run(Call call)
{
    // A copy on the coroutine's frame: after the sheet is destroyed, m_alive itself could no
    // longer be read.
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    m_error.reset();
    refresh();
    APIResult<HostedProjectDTO> answer = co_await call();
    if (!*alive)
        co_return;
    // A failure leaves m_project as it was, so the controls fall back to the last known values
    // with the error beneath them.
    if (!answer) {
        m_error = failedText;
        m_busy = false;
        refresh();
        co_return;
    }
    m_project = answer.value();
    // Shows the answer at once; the loader stays on until the reload below has finished too.
    refresh();
    co_await load();
    // Needed again, as the sheet can close during this second wait as well.
    if (!*alive)
        co_return;
    m_busy = false;
    refresh();
}

// Fetches the project and then the policy, keeping the old value of whichever fails and reporting
// no error. It leaves m_busy alone: callers that set it clear it themselves.
QCoro::Task<> ProjectDetailsSheet::load()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString id = m_project.id;
    APIResult<HostedProjectDTO> fresh = co_await m_service.project(id);
    if (!*alive)
        co_return;
    // The copy may have been replaced during the wait, so an answer is taken only if it is for the
    // project now shown.
    if (fresh && fresh->id == m_project.id)
        m_project = fresh.value();
    APIResult<HostingPolicyDTO> policy = co_await m_service.policy();
    if (!*alive)
        co_return;
    if (policy)
        m_publicAllowed = policy->publicEnabled;
    refresh();
}

QCoro::Task<> ProjectDetailsSheet::exportData()
{
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    m_error.reset();
    refresh();
    APIResult<QByteArray> bytes = co_await m_service.exportData(m_project.id);
    if (!*alive)
        co_return;
    // Cleared before the panel opens, since the request is over and the panel may stay open for
    // any length of time.
    m_busy = false;
    if (!bytes) {
        m_error = exportFailedText;
        refresh();
        co_return;
    }
    refresh();
    // One save panel at a time; a second export replaces what the first would have written.
    if (m_saveDialog)
        m_saveDialog->deleteLater();
    auto *panel = new QFileDialog(this);
    panel->setObjectName(QStringLiteral("hosting.exportPanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(QStringLiteral("JSON (*.json)"));
    // A name typed without an ending gets this one: "notes" is saved as "notes.json".
    panel->setDefaultSuffix(QStringLiteral("json"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    // Suggests a name from the project's: "Quiz" gives "Quiz data.json".
    panel->selectFile(m_project.name + QStringLiteral(" data.json"));
    panel->setWindowModality(Qt::NonModal);
    connect(panel, &QFileDialog::fileSelected, this,
            [this, data = bytes.value()](const QString &path) { writeExport(data, path); });
    m_saveDialog = panel;
    // show() returns at once, so the coroutine ends here and writeExport() runs later from the
    // panel's signal.
    panel->show();
}

void ProjectDetailsSheet::writeExport(const QByteArray &bytes, const QString &path)
{
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed open
    // or a short write stops the chain before that, so an existing file at the path keeps its
    // contents.
    QSaveFile file(path);
    const bool written
        = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        m_error = exportFailedText;
        refresh();
    }
}

// Has its own body rather than using run(), because a rollback answers with a different record.
// The updated project therefore comes from load(), not from the answer.
QCoro::Task<> ProjectDetailsSheet::rollback()
{
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    m_error.reset();
    refresh();
    APIResult<HostedRollbackDTO> answer = co_await m_service.rollback(m_project.id);
    if (!*alive)
        co_return;
    if (!answer) {
        m_error = rollbackFailedText;
        m_busy = false;
        refresh();
        co_return;
    }
    co_await load();
    if (!*alive)
        co_return;
    m_busy = false;
    refresh();
}

// The callback gets the last copy the service answered with, so the caller sees the changes made
// here. Leaving in the middle of a request hands over the copy from before its answer.
void ProjectDetailsSheet::reject()
{
    // Done, Escape and the window's close alike hand the copy back and leave.
    leaveSheet(*this, [this] { m_onClose(m_project); });
}

void ProjectDetailsSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A widget can be shown more than once, for instance after being hidden, so only the first
    // time fetches. This load doesn't set m_busy, so the sheet opens usable with the copy it was
    // given.
    if (m_loadedOnce)
        return;
    m_loadedOnce = true;
    QCoro::connect(load(), this, [] {});
}

QFileDialog *ProjectDetailsSheet::saveDialog() const
{
    return m_saveDialog;
}

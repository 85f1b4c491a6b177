/*
 * Shows the publish form and, once the coordinator reports `Published`, the result page in its
 * place. What the person enters and the setup in `m_inputs` become a target in `publish`, and the
 * coordinator does the work. Its `phaseChanged` leads back to `refresh`, which derives the state
 * of the widgets from the phase, the inputs and a few flags. Fetching copies swaps in a new build,
 * after which the findings are rebuilt as well. The two makers at the end create the sheet, either
 * around a session's coordinator or from a setup the caller has filled in.
 */
#include "publish_sheet.h"

#include "models/hosted_project_presentation.h"
#include "models/publish_sheet_rules.h"

#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using Phase = PublishCoordinator::Phase;
using Item = HostedPageTransformer::Report::Item;
namespace Rules = PublishSheetRules;

// Names, paths and messages come from outside, so the format is pinned to plain text: a file
// called "<b>x</b>" shows exactly those characters instead of a bold x.
TWText *plain(const QString &text, const TypeToken &type, const DynamicColor &color,
              QWidget *parent)
{
    auto *label = new TWText(text, type, color, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

TWText *wrapped(const QString &text, const TypeToken &type, const DynamicColor &color,
                QWidget *parent)
{
    auto *label = plain(text, type, color, parent);
    label->setWordWrap(true);
    return label;
}

// A hairline between facts, in the scheme's own colour.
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
        // The colour is resolved at each paint, so a changed scheme takes effect with the next
        // repaint.
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

QWidget *divider(QWidget *parent)
{
    return new Divider(parent);
}

QHBoxLayout *factRow(const QString &label, QWidget *value, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(plain(label, Tokens::typeCallout, Tokens::inkSecondary, parent));
    row->addStretch(1);
    row->addWidget(value);
    return row;
}

void makeProminent(QPushButton *button)
{
    // The accent goes into a style sheet as a fixed value, so the button keeps the light scheme's
    // accent in either scheme.
    const QColor accent = Tokens::accent.resolve(ColorScheme::Light);
    button->setStyleSheet(kitButtonStyle(accent, Qt::white, accent));
}

// One findings list: its title in the list's colour, then a row per item (path, gap, message),
// scrolling once it has five rows or more.
QWidget *findingsList(const QString &title, const DynamicColor &color,
                      const QList<InspectedBuild::Problem> &items, const QString &name,
                      QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(name);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(plain(title, Tokens::typeCallout, color, block));
    // Created without a parent because its home depends on the number of items: the scroll area
    // takes it over for a long list, the block itself for a short one.
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(2);
    for (const InspectedBuild::Problem &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *path = plain(Rules::findingPath(item.path), Tokens::typeMono, Tokens::ink, rows);
        path->setObjectName(QStringLiteral("hosting.findingPath"));
        // Eliding in the middle keeps the first folders and the file name readable, the two ends
        // that tell similar paths apart.
        path->setElided(true, Qt::ElideMiddle);
        auto *message = plain(item.message, Tokens::typeCaption, Tokens::inkSecondary, rows);
        message->setElided(true);
        row->addWidget(path, 1);
        row->addWidget(message, 1);
        rowColumn->addLayout(row);
    }
    // The fixed height keeps a long list from stretching the sheet; a shorter list takes just the
    // height of its rows.
    if (items.size() >= Rules::scrollingFindings) {
        auto *scroll = new QScrollArea(block);
        scroll->setObjectName(name + QStringLiteral(".scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(rows);
        scroll->setFixedHeight(Rules::findingsScrollHeight);
        column->addWidget(scroll);
    } else {
        rows->setParent(block);
        column->addWidget(rows);
    }
    return block;
}

// Turns report items into the shape of build problems, so one list builder serves both kinds of
// findings.
QList<InspectedBuild::Problem> asProblems(const QList<Item> &items)
{
    QList<InspectedBuild::Problem> problems;
    for (const Item &item : items)
        problems.append({item.path, item.message});
    return problems;
}

} // namespace

// The coordinator is initialised from `m_inputs`, not from the moved-from `setup`, which holds
// only while `m_inputs` is declared before `m_coordinator` in the class. The constructor builds
// both pages before the first `refresh`, since that writes to widgets of either page without
// checking most of them for null.
PublishSheet::PublishSheet(PublishSheetSetup setup, Around around, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(setup))
    , m_around(std::move(around))
    , m_coordinator(m_inputs.coordinator)
{
    // A setup without a coordinator gets one of the sheet's own, kept alive by this pointer and by
    // any running `doPublish`.
    if (!m_coordinator)
        m_coordinator = std::make_shared<PublishCoordinator>(m_inputs.service, m_around.sleeper);
    setObjectName(QStringLiteral("hosting.sheet"));
    setFixedWidth(sheetWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    // The order fixes the indexes `refresh` relies on: 0 is the form, 1 the result.
    m_pages->addWidget(buildForm());
    m_pages->addWidget(buildResult());
    // A stacked layout takes the largest size hint among its pages but leaves out those with an
    // ignored policy, so the hidden result page doesn't enlarge the form.
    m_pages->widget(1)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    outer->addWidget(m_pages);
    connect(m_coordinator.get(), &PublishCoordinator::phaseChanged, this, [this] { refresh(); });
    rebuildFindings();
    refresh();
}

PublishSheet::~PublishSheet() = default;

// Builds the form without a parent; the page stack adopts it. The name field, the access choice
// and its caption are made for a new project and stay null for an update, so code that uses them
// has to allow for that. Most labels start empty and get their text from the first `refresh`.
QWidget *PublishSheet::buildForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(12);
    const bool update = updateMode();

    auto *title = plain(Rules::title(update), Tokens::typeHeadline, Tokens::ink, form);
    title->setObjectName(QStringLiteral("hosting.sheetTitle"));
    column->addWidget(title);
    column->addWidget(
        wrapped(Rules::subtitle(update), Tokens::typeCallout, Tokens::inkSecondary, form));

    if (!update) {
        column->addWidget(plain(QStringLiteral("Name"), Tokens::typeCallout, Tokens::ink, form));
        m_name = new QLineEdit(m_inputs.suggestedName, form);
        m_name->setObjectName(QStringLiteral("hosting.nameField"));
        m_name->setPlaceholderText(QStringLiteral("Daily Habits"));
        m_name->setFont(kitFont(Tokens::typeBody));
        // Whether publishing is allowed depends on the name too, so each edit has to bring the
        // Publish button up to date.
        connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
        // Return presses the sheet's default button, not a field action of its own.
        connect(m_name, &QLineEdit::returnPressed, this, [this] { publish(); });
        column->addWidget(m_name);
        column->addWidget(plain(QStringLiteral("Access"), Tokens::typeCallout, Tokens::ink, form));
        // When the policy rules out public projects there is no choice to show, and `m_visibility`
        // keeps its initial value; the caption below still states it.
        if (m_inputs.policy.publicEnabled) {
            // The control carries its values as `QVariant`, so the visibility travels as an int
            // and is cast back in the handler. Both sides have to use the same conversion.
            m_access = new TWSegmentedControl(
                {{QVariant::fromValue(int(HostedVisibility::Private)), QStringLiteral("Private")},
                 {QVariant::fromValue(int(HostedVisibility::Public)), QStringLiteral("Public")}},
                QVariant::fromValue(int(m_visibility)), QStringLiteral("Access"), form);
            m_access->setObjectName(QStringLiteral("hosting.access"));
            connect(m_access, &TWSegmentedControl::selectionChanged, this,
                    [this](const QVariant &value) {
                        m_visibility = HostedVisibility(value.toInt());
                        refresh();
                    });
            column->addWidget(m_access);
        }
        m_accessCaption = plain(QString(), Tokens::typeCaption, Tokens::inkSecondary, form);
        m_accessCaption->setObjectName(QStringLiteral("hosting.accessCaption"));
        column->addWidget(m_accessCaption);
    }

    // Facts.
    auto *facts = new QVBoxLayout;
    facts->setSpacing(6);
    m_siteSize = plain(QString(), Tokens::typeCallout, Tokens::ink, form);
    m_siteSize->setObjectName(QStringLiteral("hosting.siteSize"));
    facts->addLayout(factRow(QStringLiteral("Site size"), m_siteSize, form));
    m_siteBar = new TWProgressBar(0, Tokens::accent, form);
    m_siteBar->setObjectName(QStringLiteral("hosting.siteBar"));
    facts->addWidget(m_siteBar);
    facts->addWidget(divider(form));
    m_savedData = plain(QString(), Tokens::typeCallout, Tokens::ink, form);
    m_savedData->setObjectName(QStringLiteral("hosting.savedData"));
    facts->addLayout(factRow(QStringLiteral("Saved data"), m_savedData, form));
    if (!update) {
        facts->addWidget(divider(form));
        // This count is written once, here; `refresh` doesn't touch it, unlike the two facts
        // above.
        auto *projects = plain(Rules::projectsUsed(m_inputs.policy.projectsUsed,
                                                   m_inputs.policy.policy.maxProjectsPerOwner),
                               Tokens::typeCallout, Tokens::ink, form);
        projects->setObjectName(QStringLiteral("hosting.projectsUsed"));
        facts->addLayout(factRow(QStringLiteral("Projects"), projects, form));
    }
    column->addLayout(facts);

    // Findings, rebuilt when the build is replaced.
    m_findingsBox = new QWidget(form);
    m_findings = new QVBoxLayout(m_findingsBox);
    m_findings->setContentsMargins(0, 0, 0, 0);
    m_findings->setSpacing(10);
    column->addWidget(m_findingsBox);

    m_downloadRow = new QWidget(form);
    auto *download = new QVBoxLayout(m_downloadRow);
    download->setContentsMargins(0, 0, 0, 0);
    download->setSpacing(4);
    auto *buttonRow = new QHBoxLayout;
    m_download = new QPushButton(m_downloadRow);
    m_download->setObjectName(QStringLiteral("hosting.downloadCopies"));
    // In a dialog, a focused auto-default button takes over Return. Switching that off here and on
    // Cancel leaves Return to Publish.
    m_download->setAutoDefault(false);
    connect(m_download, &QPushButton::clicked, this, [this] { fetchCopies(); });
    buttonRow->addWidget(m_download);
    m_downloadLoader
        = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_downloadRow);
    buttonRow->addWidget(m_downloadLoader);
    buttonRow->addStretch(1);
    download->addLayout(buttonRow);
    download->addWidget(wrapped(
        QStringLiteral("Dizuri downloads these files from the sites they come from and publishes "
                       "copies with this page. Nothing is downloaded until you choose this."),
        Tokens::typeCaption, Tokens::inkSecondary, m_downloadRow));
    column->addWidget(m_downloadRow);

    // Progress.
    m_progress = new QWidget(form);
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    auto *progressRow = new QHBoxLayout;
    m_progressLoader
        = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_progress);
    progressRow->addWidget(m_progressLoader);
    m_progressLine = wrapped(QString(), Tokens::typeCallout, Tokens::inkSecondary, m_progress);
    m_progressLine->setObjectName(QStringLiteral("hosting.progress"));
    progressRow->addWidget(m_progressLine, 1);
    progress->addLayout(progressRow);
    m_uploadBar = new TWProgressBar(0, Tokens::accent, m_progress);
    m_uploadBar->setObjectName(QStringLiteral("hosting.uploadBar"));
    progress->addWidget(m_uploadBar);
    column->addWidget(m_progress);

    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), form);
    m_cancel->setObjectName(QStringLiteral("hosting.cancel"));
    m_cancel->setAutoDefault(false);
    // The sheet doesn't close itself; `onFinished` leaves that to whoever set it up. `refresh`
    // disables this button while the coordinator is busy.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_inputs.onFinished(); });
    buttons->addWidget(m_cancel);
    m_publish = new QPushButton(Rules::publishTitle(update), form);
    m_publish->setObjectName(QStringLiteral("hosting.publish"));
    m_publish->setDefault(true);
    makeProminent(m_publish);
    connect(m_publish, &QPushButton::clicked, this, [this] { publish(); });
    buttons->addWidget(m_publish);
    column->addLayout(buttons);
    return form;
}

// Builds the result page ahead of time with empty texts. `refresh` fills them in once the phase is
// `Published`, when the address is known.
QWidget *PublishSheet::buildResult()
{
    auto *result = new QWidget;
    auto *column = new QVBoxLayout(result);
    column->setContentsMargins(24, 28, 24, 20);
    column->setSpacing(10);
    auto *symbol = new TWSymbolView(QStringLiteral("checkmark.circle"), 52, result);
    symbol->setColor(Tokens::success);
    symbol->setWeight(SymbolWeight::Thin);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_ready = wrapped(QString(), Tokens::typeHeadline, Tokens::ink, result);
    m_ready->setObjectName(QStringLiteral("hosting.resultName"));
    m_ready->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_ready);
    m_link = wrapped(QString(), Tokens::typeMono, Tokens::inkSecondary, result);
    m_link->setObjectName(QStringLiteral("hosting.resultLink"));
    m_link->setAlignment(Qt::AlignHCenter);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_link);
    m_resultAccess = wrapped(QString(), Tokens::typeCaption, Tokens::inkSecondary, result);
    m_resultAccess->setObjectName(QStringLiteral("hosting.resultAccess"));
    m_resultAccess->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_resultAccess);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_copy = new QPushButton(QStringLiteral("Copy link"), result);
    m_copy->setObjectName(QStringLiteral("hosting.resultCopy"));
    m_copy->setAutoDefault(false);
    // The address is read from the coordinator at the click, because none exists yet when this
    // page is built.
    connect(m_copy, &QPushButton::clicked, this, [this] { copyLink(m_coordinator->phase().url); });
    actions->addWidget(m_copy);
    m_open = new QPushButton(QStringLiteral("Open project"), result);
    m_open->setObjectName(QStringLiteral("hosting.resultOpen"));
    m_open->setAutoDefault(false);
    makeProminent(m_open);
    connect(m_open, &QPushButton::clicked, this, [this] {
        // The same test decides in `refresh` whether the button shows, so an address that isn't
        // openable neither offers the button nor opens anything.
        if (const std::optional<QUrl> link
            = HostedProjectPresentation::openableLink(m_coordinator->phase().url))
            m_around.actions.openLink(*link);
    });
    actions->addWidget(m_open);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), result);
    m_done->setObjectName(QStringLiteral("hosting.done"));
    connect(m_done, &QPushButton::clicked, this, [this] { m_inputs.onFinished(); });
    footer->addWidget(m_done);
    column->addLayout(footer);
    return result;
}

// Shows the findings of the current build: problems first, then skipped files, then the page
// report's lists. An empty list gets no block at all. `refresh` doesn't do this, so any code that
// replaces `m_inputs.build` has to call it.
void PublishSheet::rebuildFindings()
{
    // The old lists go first, and at once, so they neither appear beside the new ones nor count in
    // the box's size.
    clearLayout(*m_findings, ClearedWidgets::DeleteNow);
    const InspectedBuild &build = m_inputs.build;
    if (!build.problems.isEmpty())
        m_findings->addWidget(findingsList(QStringLiteral("These files can't be published"),
                                           Tokens::danger, build.problems,
                                           QStringLiteral("hosting.problems"), m_findingsBox));
    if (!build.skipped.isEmpty())
        m_findings->addWidget(findingsList(QStringLiteral("Not published"), Tokens::inkSecondary,
                                           build.skipped, QStringLiteral("hosting.skipped"),
                                           m_findingsBox));
    // The report is optional and is dereferenced right below, so this test has to fail when there
    // is none.
    if (Rules::showsReport(build.pageReport)) {
        const HostedPageTransformer::Report &report = *build.pageReport;
        if (!report.adapted.isEmpty())
            m_findings->addWidget(findingsList(QStringLiteral("Adapted for online"),
                                               Tokens::inkSecondary, asProblems(report.adapted),
                                               QStringLiteral("hosting.adapted"), m_findingsBox));
        if (!report.leftOut.isEmpty()) {
            m_findings->addWidget(findingsList(QStringLiteral("Left out"), Tokens::warning,
                                               asProblems(report.leftOut),
                                               QStringLiteral("hosting.leftOut"), m_findingsBox));
            m_findings->addWidget(
                wrapped(QStringLiteral("Links to these won't open online. To publish everything "
                                       "together, ask the agent that made it to publish it."),
                        Tokens::typeCaption, Tokens::inkSecondary, m_findingsBox));
        }
        if (!report.wontWork.isEmpty())
            m_findings->addWidget(findingsList(QStringLiteral("Won't work online"), Tokens::warning,
                                               asProblems(report.wontWork),
                                               QStringLiteral("hosting.wontWork"), m_findingsBox));
    }
    // Widgets added to a box already on screen start out hidden, and the layout would show them
    // only on a later turn of the event loop. Showing them here lets the layout count them
    // straight away.
    for (int i = 0; i < m_findings->count(); ++i) {
        if (QWidget *shown = m_findings->itemAt(i)->widget())
            shown->show();
    }
    // An empty box is hidden so that it doesn't cost the form an extra gap between its neighbours.
    m_findingsBox->setVisible(m_findings->count() > 0);
}

// Brings both pages in line with the present state and may be called at any time, as often as
// needed. It reads the name field and the access choice but doesn't write to them, so their change
// signals can lead here without a loop.
void PublishSheet::refresh()
{
    const Phase &phase = m_coordinator->phase();
    const bool published = phase.kind == Phase::Kind::Published;
    // The stack is touched only when the page really changes, so typing a name or upload progress
    // doesn't resize the sheet. A coordinator that has already published when the sheet opens goes
    // straight to the result.
    if (m_pages->currentIndex() != (published ? 1 : 0)) {
        m_pages->setCurrentIndex(published ? 1 : 0);
        // The sheet takes the height of the page it shows.
        for (int i = 0; i < m_pages->count(); ++i)
            m_pages->widget(i)->setSizePolicy(
                i == m_pages->currentIndex()
                    ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                    : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
        // The width is fixed, so this changes the height alone.
        adjustSize();
    }
    const InspectedBuild &build = m_inputs.build;
    const qint64 maxSite = m_inputs.policy.policy.maxSiteBytes;

    if (m_accessCaption)
        m_accessCaption->setText(HostedProjectPresentation::accessCaption(m_visibility));
    m_siteSize->setText(Rules::siteSize(build.totalBytes, maxSite));
    m_siteBar->setFraction(Rules::siteFraction(build.totalBytes, maxSite));
    // A site exactly at the limit still fits: with a limit of 100 bytes, 100 keeps the accent
    // colour and 101 turns the bar to the danger colour.
    m_siteBar->setTint(build.totalBytes > maxSite ? Tokens::danger : Tokens::accent);
    m_savedData->setText(Rules::savedData(build.usesProjectData));

    const std::optional<QString> downloadTitle
        = Rules::downloadTitle(build.pageReport ? build.pageReport->downloadable.size() : 0);
    // The offer needs a report worth showing, a title for the button, a way to download and no
    // earlier attempt. `m_downloadTried` is set when an attempt ends, so the row stays up with its
    // loader during the download and then goes away, even if nothing was fetched.
    const bool offered = Rules::showsReport(build.pageReport) && downloadTitle
        && m_inputs.downloadCopies && !m_downloadTried;
    m_downloadRow->setVisible(offered);
    if (downloadTitle)
        m_download->setText(*downloadTitle);
    m_download->setEnabled(!m_downloading && !phase.isBusy());
    m_downloadLoader->setVisible(m_downloading);

    const std::optional<QString> line = Rules::progressLine(phase);
    m_progress->setVisible(line.has_value());
    m_progressLine->setText(line.value_or(QString()));
    m_progressLine->setColor(phase.kind == Phase::Kind::Failed ? Tokens::danger
                                                               : Tokens::inkSecondary);
    // These two phases have no count to show, so they get the loader; uploading gets the bar
    // instead.
    m_progressLoader->setVisible(phase.kind == Phase::Kind::Preparing
                                 || phase.kind == Phase::Kind::Activating);
    m_uploadBar->setVisible(phase.kind == Phase::Kind::Uploading);
    // With 3 of 12 done the bar stands at 0.25. The conversion to double avoids integer division,
    // which would give 0, and `max` keeps a total of 0 from dividing by zero.
    if (phase.kind == Phase::Kind::Uploading)
        m_uploadBar->setFraction(double(phase.done) / double(std::max(1, phase.total)));

    m_cancel->setEnabled(!phase.isBusy());
    m_publish->setEnabled(canPublish());

    if (published) {
        // An update shows the existing project's name. A new project's name comes from the field,
        // which still holds its text on the hidden form page, trimmed by the same function as the
        // name `publish` sent.
        const QString name = m_inputs.existing
            ? m_inputs.existing->name
            : Rules::trimmedName(m_name ? m_name->text() : QString());
        m_ready->setText(Rules::readyLine(name));
        m_link->setText(phase.url.toString(QUrl::FullyEncoded));
        m_resultAccess->setText(Rules::resultAccess(updateMode(), m_visibility));
        // Nothing here sets `m_copied` back, so after one copy the button goes on reading
        // "Copied".
        m_copy->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy link"));
        m_open->setVisible(HostedProjectPresentation::openableLink(phase.url).has_value());
        // The form's Publish button was the default until now; on this page Return should finish.
        m_done->setDefault(true);
    }
}

// The one test behind both the state of the Publish button and the guard in `publish`, so the two
// can't disagree. A running download of copies counts too, as it may still replace the build. An
// update has no name field and passes an empty name.
bool PublishSheet::canPublish() const
{
    return Rules::canPublish(m_inputs.build, m_coordinator->phase(), m_downloading, updateMode(),
                             m_name ? m_name->text() : QString());
}

// Turns the form into a target and starts the run without waiting for it. An existing project
// keeps its own id, name and visibility; the name field and access choice matter for a new one
// alone.
void PublishSheet::publish()
{
    // Checked again because Return in the name field gets here without passing through the button.
    if (!canPublish())
        return;
    const HostedProjectDTO *existing = m_inputs.existing ? &*m_inputs.existing : nullptr;
    PublishCoordinator::Target target = existing
        ? PublishCoordinator::Target::update(existing->id, existing->name, existing->visibility)
        : PublishCoordinator::Target::newProject(Rules::trimmedName(m_name->text()), m_visibility);
    // The empty callback is deliberate: progress and outcome reach the sheet through
    // `phaseChanged`. Tying it to `this` drops the callback, not the run, if the sheet is deleted
    // first.
    QCoro::connect(doPublish(std::move(target)), this, [] {});
}

QCoro::Task<> PublishSheet::doPublish(PublishCoordinator::Target target)
{
    // The coordinator outlives the sheet's closing while its run finishes.
    std::shared_ptr<PublishCoordinator> coordinator = m_coordinator;
    // The members are read before the coroutine first suspends and none is touched afterwards, so
    // the sheet may be deleted during the wait. Code added after this line would need a check such
    // as the one in `doFetchCopies`.
    co_await coordinator->publish(m_inputs.build, std::move(target), m_inputs.originWorkspaceId);
}

void PublishSheet::fetchCopies()
{
    if (!m_inputs.downloadCopies || m_downloading)
        return;
    // Raised before the task starts, so a second click returns at the guard above, and `refresh`
    // can disable both Download and Publish and show the loader.
    m_downloading = true;
    refresh();
    QCoro::connect(doFetchCopies(), this, [] {});
}

// Waits for the copies and then swaps in the build that came with them. An empty result leaves the
// current build and its findings as they were, but still counts as the one attempt.
QCoro::Task<> PublishSheet::doFetchCopies()
{
    QPointer<PublishSheet> self = this;
    // The coroutine keeps its own copy of the function: if the sheet goes during the wait,
    // `m_inputs` goes with it, and a callable that is still running would lose what it captured.
    DownloadCopies download = *m_inputs.downloadCopies;
    std::optional<Download> fetched = co_await download();
    // Past the wait the sheet may no longer exist, so this check has to come before any use of a
    // member.
    if (!self)
        co_return;
    if (fetched) {
        if (!m_coordinator->phase().isBusy())
            m_coordinator->setScratch(std::move(fetched->second));
        m_inputs.build = std::move(fetched->first);
        // `refresh` updates sizes and buttons but not the lists, so the new build's findings have
        // to be built separately.
        rebuildFindings();
    }
    // Both flags change before `refresh` reads them: the first lets Publish be enabled again, the
    // second takes the download row away.
    m_downloading = false;
    m_downloadTried = true;
    refresh();
}

void PublishSheet::copyLink(const QUrl &url)
{
    // The same encoded form that `refresh` puts in the link label, so the copied text matches what
    // is on screen.
    m_around.actions.copyText(url.toString(QUrl::FullyEncoded));
    m_copied = true;
    refresh();
}

// Wraps a session in a sheet. The empty second value means there is no download function, so a
// sheet made here doesn't offer to fetch copies. `session.service` is dereferenced and must not be
// null.
QWidget *HostedPublishSheets::makeSheet(PublishSheetInputs inputs, QWidget *parent)
{
    HostedPublishCenter::Session &session = inputs.session;
    // The session owns its coordinator; the sheet only points at it.
    std::shared_ptr<PublishCoordinator> coordinator(std::shared_ptr<void>(),
                                                    session.coordinator.get());
    return new PublishSheet({session.build, std::nullopt, session.policy, session.existing,
                             *session.service, session.destination.workspaceId,
                             std::move(coordinator), session.name, std::move(inputs.onFinished)},
                            {m_sleeper, m_actions}, parent);
}

// The setup passes through as the caller filled it in. It may bring a download function, and if it
// brings no coordinator, the sheet's constructor creates one.
QWidget *HostedPublishSheets::makePageSheet(PublishSheetSetup setup, QWidget *parent)
{
    return new PublishSheet(std::move(setup), {m_sleeper, m_actions}, parent);
}

/*
 * Runs a two-step dialog that collects a room draft, then a team choice, and hands both to the
 * callback given at construction. Step one is a form made anew by each showRoomStep; its
 * submission fills m_draft and switches to the team page, which is built once and whose rows
 * follow the recipe and roster signals. Row clicks store m_choice, while Create, Skip and Return
 * all go through submit. One refresh derives the state of rows and buttons from m_choice and
 * m_creating, so code that changes either must call it.
 */
#include "ui/rooms/setup/new_room_wizard.h"

#include "teams/room_team_choices.h"

#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "teams/persona_reading.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/setup/create_work_package_form.h"
#include "ui/rooms/setup/room_setup_rows.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The step strip over the team step: "Room" done, "Team" current.
class NewRoomStepStrip final : public QWidget
{
public:
    explicit NewRoomStepStrip(QWidget *parent)
        : QWidget(parent)
    {
        // The current disc is 20 high and centred: at 22 the middle is 11, so it spans 1 to 21 and
        // keeps a pixel free above and below.
        setFixedHeight(22);
    }

protected:
    // Lays out from both ends inward: "Room" from the left edge, "Team" back from the right, the
    // line in what remains. At width 400, with words 32 and 30 wide, "Room" ends at 56, "Team"
    // starts at 369, its disc covers 345 to 365 and the line runs from 64 to 337.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Tokens::accent.resolve(this);
        const QFont caption = kitFont(Tokens::typeCaption);
        const QFont captionMedium = kitFont(Tokens::typeCaption, QFont::Medium);
        const qreal cy = height() / 2.0;
        // Finished step.
        QRectF done(0.5, cy - 10, 19, 19);
        // The pen straddles the ellipse's edge, so the half-pixel inset and the width of 19 make
        // the outline cover 0 to 20 across, uncut at the widget's left side.
        p.setPen(QPen(accent, 1));
        p.setBrush(withAlpha(accent, 0.15));
        p.drawEllipse(done);
        paintKitIcon(p, done.adjusted(5, 5, -5, -5), QStringLiteral("checkmark"), accent);
        p.setFont(caption);
        p.setPen(Tokens::inkSecondary.resolve(this));
        const QString room = QStringLiteral("Room");
        const qreal roomX = 24;
        const qreal roomW = QFontMetricsF(caption).horizontalAdvance(room);
        p.drawText(QRectF(roomX, 0, roomW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, room);
        // Current step, at the right end.
        const QString team = QStringLiteral("Team");
        const qreal teamW = QFontMetricsF(captionMedium).horizontalAdvance(team);
        // The text box below is one wider than the measured word, and the 1 taken off here makes
        // that box end exactly at width().
        const qreal teamX = width() - teamW - 1;
        QRectF current(teamX - 24, cy - 10, 20, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(fillUnderWhite(accent));
        p.drawEllipse(current);
        QFont digit = kitFont({11, QFont::Medium});
        p.setFont(digit);
        p.setPen(Qt::white);
        p.drawText(current, Qt::AlignCenter, QStringLiteral("2"));
        p.setFont(captionMedium);
        p.setPen(Tokens::ink.resolve(this));
        p.drawText(QRectF(teamX, 0, teamW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, team);
        // The line between them takes the free width.
        const qreal lineFrom = roomX + roomW + 8;
        const qreal lineTo = current.left() - 8;
        // On a strip too narrow for both words the ends cross, and the line is left out rather
        // than drawn backwards over them.
        if (lineTo > lineFrom) {
            p.setPen(QPen(Tokens::hairline.resolve(this), 1));
            p.drawLine(QPointF(lineFrom, cy), QPointF(lineTo, cy));
        }
    }
};

} // namespace

// The recipes and the roster are held by reference and read again on every rebuild, so both must
// outlive the wizard. The team page is built first because applyChrome styles its buttons.
NewRoomWizard::NewRoomWizard(
    Required<void(const WorkPackageDraft &, const NewRoomTeamChoice &)> onCreate,
    const PersonaReading &recipes, const WorkspaceRosterStore &roster, QWidget *parent)
    : QDialog(parent)
    , m_onCreate(std::move(onCreate))
    , m_recipes(recipes)
    , m_roster(roster)
{
    setObjectName(QStringLiteral("newRoomSheet"));
    setWindowTitle(QStringLiteral("New room"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    m_teamPage = buildTeamStep();
    m_pages->addWidget(m_teamPage);
    applyChrome();
    showRoomStep();

    // These can fire while step one is showing; the rebuild then works on the hidden team page,
    // which exists from construction on.
    connect(&recipes, &PersonaReading::deployedTeamsChanged, this, &NewRoomWizard::rebuildTeams);
    connect(&recipes, &PersonaReading::savedTeamsChanged, this, &NewRoomWizard::rebuildTeams);
    connect(&roster, &WorkspaceRosterStore::agentsChanged, this, &NewRoomWizard::rebuildTeams);
}

// Resolves a deployed team's member ids against the roster and passes a plain count along with the
// names, "3 agents" for three ids. The count comes from the team, not from the names found.
QString NewRoomWizard::memberSummary(const DeployedTeam &team, const QList<DiscussionAgent> &roster)
{
    return memberNamesSummary(rosterMemberNames(team, roster),
                              QStringLiteral("%1 agents").arg(team.agentIds.size()));
}

void NewRoomWizard::showRoomStep()
{
    // The form empties itself on submission, so step one is made anew, seeded with the draft.
    if (m_formPage) {
        // removeWidget only takes the page out of the stack, without deleting it, so the old form
        // has to be released separately.
        m_pages->removeWidget(m_formPage);
        m_formPage->deleteLater();
    }
    CreateWorkPackageForm::Options options;
    options.title = QStringLiteral("New room");
    options.subtitle = QStringLiteral("Name it, say what you want to do, pick a few that fit.");
    options.icon = QStringLiteral("square.grid.2x2");
    options.primaryLabel = QStringLiteral("Next");
    options.minimal = true;
    options.showBand = false;
    // After Back this is the draft last submitted, so the person finds their entries again.
    options.initial = m_draft;
    m_form = new CreateWorkPackageForm(options, m_pages);
    m_formPage = m_form;
    m_pages->insertWidget(0, m_form);
    connect(m_form, &CreateWorkPackageForm::cancelled, this, [this] { reject(); });
    // The draft is copied before the step changes, since the form clears its own fields once it
    // has handed it on.
    connect(m_form, &CreateWorkPackageForm::created, this, [this](const WorkPackageDraft &draft) {
        m_draft = draft;
        showTeamStep();
    });
    m_step = Step::Room;
    m_pages->setCurrentWidget(m_form);
    m_form->setFocus();
    fitToPage();
}

// m_choice is not reset here, so a team picked before going Back is still picked on return. The
// rows are rebuilt before fitToPage because their height sets the height of the page.
void NewRoomWizard::showTeamStep()
{
    m_step = Step::Team;
    rebuildTeams();
    m_pages->setCurrentWidget(m_teamPage);
    refresh();
    // Return on the team step is the primary button.
    m_create->setFocus();
    fitToPage();
}

// Creates the widgets that refresh, rebuildTeams and applyChrome reach through members, so it must
// run before any of them. The rows and the Create button's colours are filled in later.
QWidget *NewRoomWizard::buildTeamStep()
{
    auto *page = new RoomSetupSurface(Tokens::card, m_pages);
    page->setObjectName(QStringLiteral("room.wizard.teamStep"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *steps = new NewRoomStepStrip(page);
    steps->setObjectName(QStringLiteral("room.wizard.steps"));
    column->addWidget(steps);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(
        new TWText(QStringLiteral("Cast a team"), Tokens::typeHeadline, Tokens::ink, page));
    auto *lead = new TWText(
        QStringLiteral("Pick a team for this room, or build a new one. You can change it later."),
        Tokens::typeCaption, Tokens::inkSecondary, page);
    lead->setWordWrap(true);
    heading->addWidget(lead);
    column->addLayout(heading);

    auto *scroll = new QScrollArea(page);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(240);
    auto *list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    scroll->setWidget(list);
    // The rows sit on the sheet's own surface (setWidget fills the list's background).
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll);

    column->addWidget(new RoomSetupDivider(page));

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_back = new QPushButton(QStringLiteral("Back"), page);
    m_back->setObjectName(QStringLiteral("room.wizard.back"));
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (!m_creating)
            showRoomStep();
    });
    footer->addWidget(m_back);
    footer->addStretch(1);
    m_skip = new QPushButton(QStringLiteral("Skip for now"), page);
    m_skip->setObjectName(QStringLiteral("room.wizard.skip"));
    // Skip is passed straight to submit and never stored in m_choice, so the selection in the list
    // survives it.
    connect(m_skip, &QPushButton::clicked, this, [this] { submit(NewRoomTeamChoice::skip()); });
    footer->addWidget(m_skip);
    m_create = new QPushButton(page);
    m_create->setObjectName(QStringLiteral("room.wizard.create"));
    m_create->setDefault(true);
    auto *label = new QHBoxLayout(m_create);
    label->setContentsMargins(14, 0, 14, 0);
    label->setSpacing(4);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::inkOnDark, m_create);
    label->addWidget(m_loader);
    m_createLabel = new TWText(QStringLiteral("Create room"), Tokens::typeCallout,
                               Tokens::inkOnDark, m_create);
    // The label and loader lie on top of the button; without this they would take the clicks meant
    // for it.
    m_createLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_loader->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(m_createLabel);
    connect(m_create, &QPushButton::clicked, this, [this] { submit(m_choice); });
    footer->addWidget(m_create);
    column->addLayout(footer);
    return page;
}

// Replaces all rows with the current teams, followed by the build row, which is there even when no
// team is. The selection lives in m_choice rather than in the rows, so the closing refresh can
// restore it on the new ones.
void NewRoomWizard::rebuildTeams()
{
    if (!m_rows)
        return;
    clearLayout(*m_rows, ClearedWidgets::DeleteNow);
    // Must go together with the clearing above: refresh walks this list and would otherwise touch
    // deleted rows.
    m_rowButtons.clear();
    QWidget *list = m_rows->parentWidget();
    const QList<RoomTeamChoice> teams = roomTeamChoices(m_recipes);
    if (teams.isEmpty()) {
        auto *none
            = new TWText(QStringLiteral("No teams deployed yet — build one to cast this room."),
                         Tokens::typeCaption, Tokens::inkTertiary, list);
        none->setObjectName(QStringLiteral("room.wizard.noTeams"));
        none->setWordWrap(true);
        none->setContentsMargins(0, 4, 0, 4);
        m_rows->addWidget(none);
    }
    for (const RoomTeamChoice &team : teams) {
        // A deployed team is summed up from the roster's agents, which is why a roster change
        // rebuilds the rows; other teams carry their persona names themselves.
        const QString summary = team.deployed
            ? memberSummary(*team.deployed, m_roster.agents())
            : memberNamesSummary(team.personaNames,
                                 QStringLiteral("%1 agents").arg(team.personaNames.size()));
        auto *row = new RoomTeamRow(team.name, summary, RoomTeamRow::Style::Radio, list);
        row->setObjectName(QStringLiteral("room.wizard.team.") + accessibilitySlug(team.id));
        // Copied for the lambda, because the list of teams is gone by the time the row is clicked.
        const QString id = team.id;
        connect(row, &QAbstractButton::clicked, this,
                [this, id] { choose(NewRoomTeamChoice::existing(id)); });
        // refresh matches rows by this id rather than by name, so two teams sharing a name are not
        // both marked.
        row->setProperty("teamID", id);
        m_rows->addWidget(row);
        m_rowButtons.append(row);
    }
    auto *build = new RoomBuildTeamRow(list);
    build->setObjectName(QStringLiteral("room.wizard.build"));
    connect(build, &QAbstractButton::clicked, this, [this] { choose(NewRoomTeamChoice::build()); });
    m_rows->addWidget(build);
    m_rowButtons.append(build);
    // Rows show whole up to the list's cap; more scroll.
    list->adjustSize();
    // With the maximum of 240 set on the scroll area, rows needing 130 give a minimum of 130, and
    // rows needing 400 pin it at 240.
    m_scroll->setMinimumHeight(std::min(240, m_rows->sizeHint().height()));
    refresh();
}

// Calls refresh and not rebuildTeams: a rebuild would delete the very row whose click is being
// handled.
void NewRoomWizard::choose(const NewRoomTeamChoice &choice)
{
    if (m_creating)
        return;
    m_choice = choice;
    refresh();
}

// The one gate before the callback. The step check keeps it from running with a draft that step
// one has not yet handed over. m_creating is not set here; the callback's owner does that through
// setCreating, which then holds further submissions back.
void NewRoomWizard::submit(const NewRoomTeamChoice &choice)
{
    if (m_creating || m_step != Step::Team)
        return;
    m_onCreate(m_draft, choice);
}

void NewRoomWizard::setCreating(bool creating)
{
    if (m_creating == creating)
        return;
    m_creating = creating;
    refresh();
}

// Brings the rows and footer in line with m_choice and m_creating; calling it twice does no harm.
// When the choice is neither an existing team nor a build, no row is marked and the button reads
// "Create room".
void NewRoomWizard::refresh()
{
    const bool build = m_choice.kind == NewRoomTeamChoice::Kind::Build;
    for (QAbstractButton *button : std::as_const(m_rowButtons)) {
        button->setEnabled(!m_creating);
        if (auto *row = qobject_cast<RoomTeamRow *>(button))
            row->setSelected(m_choice.kind == NewRoomTeamChoice::Kind::Existing
                             && m_choice.teamID == row->property("teamID").toString());
        else if (auto *buildRow = qobject_cast<RoomBuildTeamRow *>(button))
            buildRow->setSelected(build);
    }
    m_back->setEnabled(!m_creating);
    // Building a team and skipping one exclude each other, so Skip disappears while the build row
    // is chosen.
    m_skip->setVisible(!build);
    m_skip->setEnabled(!m_creating);
    m_create->setEnabled(!m_creating);
    m_loader->setVisible(m_creating);
    m_createLabel->setText(m_creating  ? QStringLiteral("Creating…")
                               : build ? QStringLiteral("Create & build")
                                       : QStringLiteral("Create room"));
    // The button has no text of its own, so its size hint ignores the inner layout. This comes
    // last, to measure the label and loader as just set.
    m_create->setMinimumWidth(m_create->layout()->sizeHint().width());
}

// A stacked widget asks for the size of its largest page, so without a fixed height the shorter
// step would keep the taller one's empty space. Call it after the current page or its content has
// changed.
void NewRoomWizard::fitToPage()
{
    // The tag cloud wraps: the sheet is as tall as its page is at the sheet's width.
    QWidget *page = m_pages->currentWidget();
    if (!page)
        return;
    page->ensurePolished();
    const int height
        = page->hasHeightForWidth() ? page->heightForWidth(sheetWidth) : page->sizeHint().height();
    // Never below the page's own minimum: a height of 300 with a minimum of 320 gives 320.
    const int fitted = std::max(height, page->minimumSizeHint().height());
    m_pages->setFixedHeight(fitted);
    adjustSize();
}

// Measures again on showing, since the constructor's fit was made before the dialog was visible.
void NewRoomWizard::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitToPage();
}

// The style sheet holds resolved colours as text and does not follow the palette, so it is written
// anew on each palette change.
void NewRoomWizard::applyChrome()
{
    m_back->setIcon(kitIcon(QStringLiteral("arrow.left"), 14, Tokens::ink));
    // The scheme's accent, darkened as far as its label must read on it.
    const QColor fill
        = readableOn(Tokens::accent.resolve(this), Tokens::inkOnDark.resolve(this), 4.5);
    // The disabled fill needs the HexArgb form; the plain name() would drop its alpha and look the
    // same as the enabled one.
    m_create->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 6px; "
                                           "min-height: 28px; } QPushButton:disabled { "
                                           "background: %2; }")
                                .arg(fill.name(), withAlpha(fill, 0.5).name(QColor::HexArgb)));
}

void NewRoomWizard::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A palette change may arrive before the team step's buttons exist, and applyChrome would then
    // have nothing to style.
    if (event->type() == QEvent::PaletteChange && m_back)
        applyChrome();
}

void NewRoomWizard::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Escape with reject() and lose the draft, so the key stops here, also
    // while the room is being created.
    if (event->key() == Qt::Key_Escape) {
        // Step one's form cancels on its own; the team step has Back instead.
        event->accept();
        return;
    }
    // Catches a Return that the focused widget left unhandled, such as one pressed in the list. It
    // is accepted even when submit declines, so QDialog does not go on to click the default
    // button.
    if (m_step == Step::Team && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        submit(m_choice);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window's close button ends the wizard through reject(), like the form's cancel. The event
// itself is always ignored, so while a room is being created the sheet stays open until the owner
// is finished.
void NewRoomWizard::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (m_creating)
        return;
    reject();
}

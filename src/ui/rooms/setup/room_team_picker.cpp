/*
 * Lists the deployed teams as clickable rows in a window-modal sheet and reports the picked id, or
 * the wish to recruit, through two handlers. The constructor lays out the title, the lead and the
 * footer once around m_list; rebuild() refills just that middle part, first at construction and
 * then on each connected store signal. Each row's text comes from memberSummary(), which reads the
 * recipes and, for some teams, the roster. Both stores are held by reference, so they have to
 * outlive the sheet.
 */
#include "ui/rooms/setup/room_team_picker.h"

#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "teams/persona_reading.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/setup/room_setup_rows.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

RoomTeamPicker::RoomTeamPicker(QString roomID, QString roomName, Required<void()> onRecruit,
                               Required<void(const QString &)> onPick,
                               const PersonaReading &recipes, const WorkspaceRosterStore &roster,
                               QWidget *parent)
    : QDialog(parent)
    , m_roomID(std::move(roomID))
    , m_onRecruit(std::move(onRecruit))
    , m_onPick(std::move(onPick))
    , m_recipes(recipes)
    , m_roster(roster)
{
    setObjectName(QStringLiteral("room.teamMenu"));
    setWindowTitle(QStringLiteral("Choose a team"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *surface = new RoomSetupSurface(Tokens::canvas, this);
    outer->addWidget(surface);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    m_title = new TWText(QString(), Tokens::typeHeadline, Tokens::ink, surface);
    m_title->setObjectName(QStringLiteral("room.teamMenu.title"));
    // A room name that looks like markup is shown literally instead of being rendered as rich
    // text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    header->addWidget(m_title);
    // Writes into m_title, so the label has to exist before this call.
    setRoomName(roomName);
    auto *lead = new TWText(QStringLiteral("A room's team is its cast: who appears here, who "
                                           "coordinates, and who “@all” reaches."),
                            Tokens::typeCaption, Tokens::inkSecondary, surface);
    lead->setWordWrap(true);
    header->addWidget(lead);
    column->addLayout(header);

    m_list = new QWidget(surface);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    column->addWidget(m_list);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_recruit = new QPushButton(buildTeamTitle(), surface);
    m_recruit->setObjectName(QStringLiteral("room.teamRecruit"));
    connect(m_recruit, &QPushButton::clicked, this, [this] {
        m_onRecruit();
        accept();
    });
    footer->addWidget(m_recruit);
    footer->addStretch(1);
    m_notNow = new QPushButton(QStringLiteral("Not now"), surface);
    m_notNow->setObjectName(QStringLiteral("room.teamNotNow"));
    // Push buttons in a dialog are auto-default unless told otherwise; switching it off here keeps
    // Enter from being routed to this button.
    m_notNow->setAutoDefault(false);
    connect(m_notNow, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_notNow);
    column->addLayout(footer);

    rebuild();
    // Rows show member names as well as teams, so a change of recipes or roster agents can alter a
    // row even when the teams stay the same.
    connect(&recipes, &PersonaReading::deployedTeamsChanged, this, &RoomTeamPicker::rebuild);
    connect(&recipes, &PersonaReading::customChanged, this, &RoomTeamPicker::rebuild);
    connect(&recipes, &PersonaReading::bundledChanged, this, &RoomTeamPicker::rebuild);
    connect(&roster, &WorkspaceRosterStore::agentsChanged, this, &RoomTeamPicker::rebuild);
}

void RoomTeamPicker::setRoomName(const QString &roomName)
{
    // With "Design" the title reads "Who's in Design?". The name goes in through a single arg()
    // call, so a "%1" inside the name itself is not replaced.
    m_title->setText(roomName.isEmpty() ? QStringLiteral("Who's in this room?")
                                        : QStringLiteral("Who's in %1?").arg(roomName));
}

QString RoomTeamPicker::buildTeamTitle()
{
    return QStringLiteral("Build a team in ") + placeName(AppDestination::Team)
        + QStringLiteral("…");
}

QString RoomTeamPicker::noTeamsHint()
{
    return QStringLiteral("Build one in ") + placeName(AppDestination::Team)
        + QStringLiteral(" to cast this room.");
}

QString RoomTeamPicker::memberSummary(const DeployedTeam &team, const QList<AgentRecipe> &personas,
                                      const QList<DiscussionAgent> &roster)
{
    // A missing list and an empty one are treated alike: both fall back to the team's agents on
    // the roster.
    if (!team.memberRecipeIds || team.memberRecipeIds->isEmpty())
        return memberNamesSummary(rosterMemberNames(team, roster),
                                  QStringLiteral("No members on the roster"));
    QStringList names;
    for (const QString &id : *team.memberRecipeIds) {
        const auto found = std::find_if(personas.cbegin(), personas.cend(),
                                        [&id](const AgentRecipe &p) { return p.id == id; });
        // Ids without a matching persona are skipped, so ids a, b, c with b unknown give the names
        // of a and c, in that order. If none match, the list stays empty; the roster is not tried
        // as a second source.
        if (found != personas.cend())
            names.append(found->name);
    }
    return memberNamesSummary(names, QStringLiteral("No members on the roster"));
}

void RoomTeamPicker::rebuild()
{
    // Every fill starts from an empty layout, so rows do not pile up over repeated store changes.
    clearLayout(*m_rows, ClearedWidgets::DeleteNow);
    const QList<DeployedTeam> teams = m_recipes.deployedTeams();
    if (teams.isEmpty()) {
        auto *empty = new QWidget(m_list);
        auto *stack = new QVBoxLayout(empty);
        stack->setContentsMargins(0, 8, 0, 8);
        stack->setSpacing(8);
        stack->addWidget(new TWText(QStringLiteral("No teams deployed yet."), Tokens::typeBody,
                                    Tokens::inkSecondary, empty));
        stack->addWidget(
            new TWText(noTeamsHint(), Tokens::typeCaption, Tokens::inkTertiary, empty));
        m_rows->addWidget(empty);
        return;
    }
    auto *scroll = new QScrollArea(m_list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(220);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget(scroll);
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    // Read once before the loop, since every row looks its members up in the same list.
    const QList<AgentRecipe> personas = m_recipes.allRecipes();
    for (const DeployedTeam &team : teams) {
        auto *row = new RoomTeamRow(team.name, memberSummary(team, personas, m_roster.agents()),
                                    RoomTeamRow::Style::Plain, inner);
        // Built from the id and not the name, so renaming a team leaves the row's object name as
        // it was.
        row->setObjectName(QStringLiteral("room.team.") + accessibilitySlug(team.id));
        // The click comes long after this loop and its local team list are gone, so the lambda
        // keeps its own copy of the id.
        const QString id = team.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            m_onPick(id);
            accept();
        });
        rows->addWidget(row);
    }
    scroll->setWidget(inner);
    // The rows sit on the sheet's own surface (setWidget fills the list's background).
    inner->setAutoFillBackground(false);
    // Measured after the rows are in, so the hint counts them all. A list hinting 96 px gets a
    // minimum of 96 and needs no scrolling; one hinting 500 px is held at 220, the same as the
    // maximum, and scrolls.
    scroll->setMinimumHeight(std::min(220, inner->sizeHint().height()));
    m_rows->addWidget(scroll);
}

/*
 * Builds the teams home once, in the constructor, and afterwards only refills it: each `changed`
 * from the controller runs refresh(), which reads the values again and writes them into the
 * existing widgets. Cast cells and team cards are the parts that come and go, as their numbers
 * follow the data. Clicks go to the controller, apart from the community sheet and the
 * recommendation, which the view opens itself. The recommendation overlay has two stages, open in
 * m_overlay and fading in m_leaving, and the destructor clears up both.
 */
#include "ui/teams/home/teams_home_view.h"

#include "teams/recipe_store.h"
#include "teams/recommend/team_recommend_service.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/teams/home/teams_home_cards.h"
#include "ui/teams/home/teams_home_controller.h"
#include "ui/teams/recommend/team_recommend_overlay.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The screen's background, reaching under everything.
class HomeCanvas final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The colour is resolved at each paint and not stored, so a repaint picks up the current one.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::canvas.resolve(this));
    }
};

// The running team's card: the card surface in a half-accent outline.
class RunningSurface final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Tokens::surface.resolve(this));
        painter.setPen(QPen(withAlpha(Tokens::accent.resolve(this), 0.5), 1));
        // The half-pixel inset puts the centre of the 1 px pen in the middle of the edge pixels:
        // for a width of 200 the outline runs from 0.5 to 199.5. On the bare rectangle, half of
        // the line would fall outside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// The chip naming the running team's room: accent text on a faint accent capsule.
class RoomChip final : public TWText
{
public:
    RoomChip()
        : TWText(QString(), TypeToken {12, QFont::DemiBold}, Tokens::accent)
    {
        // Room between the text and the capsule's edge; the capsule itself is drawn over the full
        // rectangle.
        setContentsMargins(7, 2, 7, 2);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner scope ends this painter before the base class paints, since a widget takes
            // only one active painter at a time. The capsule has to come first, or it would cover
            // the text.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QColor accent = Tokens::accent.resolve(this);
            painter.setBrush(withAlpha(accent, 0.12));
            painter.setPen(QPen(withAlpha(accent, 0.35), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        TWText::paintEvent(event);
    }
};

// The title: 30 px heavy, set smaller down to 60 % when the row is too narrow, then elided.
class FittedTitle final : public TWText
{
public:
    FittedTitle()
        : TWText(QString(), TypeToken {30, QFont::Black}, Tokens::ink)
    {
        // Elision takes over only once fit() has reached its smallest size and the text is still
        // too wide.
        setElided(true);
    }

    // Tries whole pixel sizes from 30 down to 18 and keeps the first that fits. A title 360 px
    // wide at full size in a 300 px widget ends near 25. When none fits, the font is left at 18.
    // It must be called after a text change, as a new text alone does not bring a resize.
    void fit()
    {
        QFont font = kitFont(TypeToken {30, QFont::Black});
        for (int size = 30; size >= 18; --size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).horizontalAdvance(text()) <= width())
                break;
        }
        // Setting a font makes the layout measure again, so an unchanged one is not set; otherwise
        // each resize would cause needless layout work.
        if (font != this->font())
            setFont(font);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        TWText::resizeEvent(event);
        fit();
    }
};

// The heading's line: the titles, then the buttons beside them where the title fits there at
// its full size, else the buttons on a line of their own under the titles.
class HeadingLine final : public QWidget
{
public:
    // The title is only measured here; it must already be part of `texts`, whose widgets this line
    // takes in along with the buttons.
    HeadingLine(QLayout *texts, const FittedTitle *title, const QList<QWidget *> &buttons)
        : m_title(title)
    {
        m_line = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_line->setContentsMargins(0, 0, 0, 0);
        m_line->setSpacing(spacing);
        // The stretch gives the titles all the width that the buttons leave over.
        m_line->addLayout(texts, 1);
        m_buttons = new QHBoxLayout;
        m_buttons->setSpacing(8);
        for (QWidget *button : buttons)
            m_buttons->addWidget(button, 0, Qt::AlignTop);
        m_line->addLayout(m_buttons);
    }

    // Again after the title changed.
    void arrange()
    {
        // Measures at the full 30 px and not in the title's present font. A title already shrunk
        // by fit() would otherwise seem to leave room for the buttons, and they would stay beside
        // it.
        const int title = QFontMetrics(kitFont(TypeToken {30, QFont::Black}))
                              .horizontalAdvance(m_title->text());
        // A title of 320 and buttons of 400 need 728 with the spacing: at a width of 760 they
        // share the line, at 700 the buttons move below. An exact fit still counts as beside.
        const bool beside = title + spacing + m_buttons->sizeHint().width() <= width();
        const QBoxLayout::Direction direction
            = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Runs on each resize, so it stops here unless the arrangement really flips.
        if (m_line->direction() == direction)
            return;
        m_line->setDirection(direction);
        // Below the titles the buttons keep their natural width at the left; without the alignment
        // their row would be given the full width. Beside the titles the alignment is cleared
        // again.
        m_buttons->setAlignment(beside ? Qt::Alignment() : Qt::AlignLeft);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    static constexpr int spacing = 8;
    const FittedTitle *m_title;
    QBoxLayout *m_line = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};

// Sets the margins to zero because a new layout otherwise takes the style's own. The owner must
// not have a layout yet, since Qt does not replace an existing one.
QVBoxLayout *homeColumn(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

TeamsHomeView::TeamsHomeView(TeamsHomeController &home, TeamRecommendService &recommender,
                             TeamsHomeSheets sheets, QWidget *parent)
    : QWidget(parent)
    , m_home(home)
    , m_recommender(recommender)
    , m_sheets(std::move(sheets))
{
    setObjectName(QStringLiteral("teamsHome"));
    auto *outer = homeColumn(this, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With no horizontal scroll bar, this is what makes
    // the heading and the grids rearrange instead of being cut off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyOverlayScrollers(m_scroll);
    outer->addWidget(m_scroll);

    auto *content = new HomeCanvas;
    auto *sections = homeColumn(content, 24);
    sections->setContentsMargins(24, 24, 24, 24);
    sections->addWidget(buildHeader());
    sections->addWidget(new FinishSetupRow(false, m_sheets.notifications));
    m_runningSection = new QWidget;
    auto *running = homeColumn(m_runningSection, 12);
    // A placeholder text: refreshRunning() sets the real one whenever a team runs.
    m_runningHeader = sectionHeader(QStringLiteral("Working now"), std::nullopt);
    m_runningHeader->setObjectName(QStringLiteral("teamsHome.running.title"));
    running->addWidget(m_runningHeader);
    running->addWidget(buildRunning());
    sections->addWidget(m_runningSection);
    sections->addWidget(buildSaved());
    sections->addWidget(buildCrews());
    // Takes up spare height, so the sections stay at the top when they are shorter than the
    // viewport.
    sections->addStretch(1);
    // The scroll area takes ownership of the content. It is handed over only after its layout is
    // in place, as QScrollArea requires.
    m_scroll->setWidget(content);

    connect(&m_home, &TeamsHomeController::changed, this, &TeamsHomeView::refresh);
    // Comes last because refresh() uses the widgets made above without checking them. It is called
    // directly, as `changed` only reports later changes.
    refresh();
}

TeamsHomeView::~TeamsHomeView()
{
    // The overlay lives in the window and reads the service this screen owns: it goes first,
    // also while it fades out.
    m_recommender.cancel();
    // Either pointer may be null at this point, and deleting null does nothing.
    delete m_overlay;
    delete m_leaving;
}

// Turns false as soon as the overlay is told to leave, even though it may still be fading out.
bool TeamsHomeView::recommending() const
{
    return m_overlay != nullptr;
}

TeamRecommendOverlay *TeamsHomeView::overlay() const
{
    return m_overlay;
}

QWidget *TeamsHomeView::buildHeader()
{
    auto *header = new QWidget;
    auto *rows = homeColumn(header, 10);

    auto *eyebrow = new QHBoxLayout;
    eyebrow->setSpacing(10);
    auto *label
        = new TWText(QStringLiteral("TEAMS"), TypeToken {11, QFont::Normal, true}, Tokens::accent);
    label->setTracking(2);
    eyebrow->addWidget(label);
    auto *rule = new TWDivider(Qt::Horizontal);
    rule->setFixedWidth(120);
    eyebrow->addWidget(rule, 0, Qt::AlignVCenter);
    eyebrow->addStretch(1);
    rows->addLayout(eyebrow);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    // Starts without text; the first refresh() sees the difference from the controller's title and
    // fills it in.
    m_title = new FittedTitle;
    m_title->setObjectName(QStringLiteral("teamsHome.title"));
    m_subtitle = new TWText(QString(), Tokens::typeBodyLarge, Tokens::inkSecondary);
    m_subtitle->setObjectName(QStringLiteral("teamsHome.subtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setMaximumWidth(560);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    m_community
        = new HomeActionButton(QStringLiteral("person.2"), QStringLiteral("Browse the community"),
                               HomeActionButton::Look::Quiet);
    m_community->setObjectName(QStringLiteral("teamsHome.community"));
    m_community->setToolTip(QStringLiteral("Share your personas and adopt others'"));
    // The window is looked up at the click, because the view may not yet be in its final window
    // while it is being built.
    connect(m_community, &QAbstractButton::clicked, this,
            [this] { m_sheets.openCommunity(window()); });
    m_recommend
        = new HomeActionButton(QStringLiteral("sparkles"), QStringLiteral("Recommend a team"),
                               HomeActionButton::Look::Quiet);
    m_recommend->setObjectName(QStringLiteral("teamsHome.recommend"));
    m_recommend->setToolTip(
        QStringLiteral("Tell your lead what the team is for and get three casts to pick from"));
    connect(m_recommend, &QAbstractButton::clicked, this, &TeamsHomeView::startRecommending);
    m_newTeam = new HomeActionButton(QStringLiteral("plus"), QStringLiteral("New team"),
                                     HomeActionButton::Look::Tinted);
    m_newTeam->setObjectName(QStringLiteral("teamsHome.newTeam"));
    m_newTeam->setToolTip(QStringLiteral("Create a team and add specialists from the bench"));
    connect(m_newTeam, &QAbstractButton::clicked, &m_home, &TeamsHomeController::compose);
    // Starts out unwanted; refresh() turns it on or off with each change.
    m_newTeamCue = new AttentionCueTarget(m_newTeam, QStringLiteral("teams-newTeam"),
                                          AttentionCue::Edge::Bottom, false);
    // The cast holds because m_title is assigned in this function only, and with a FittedTitle.
    // refresh() relies on the same when it casts m_title and m_headingLine back.
    m_headingLine = new HeadingLine(texts, static_cast<FittedTitle *>(m_title),
                                    {m_community, m_recommend, m_newTeam});
    rows->addWidget(m_headingLine);
    return header;
}

// The team's facts and cast go on the left and take the spare width; the actions keep a fixed
// width on the right, so long names do not squeeze the buttons.
QWidget *TeamsHomeView::buildRunning()
{
    m_running = new RunningSurface;
    m_running->setObjectName(QStringLiteral("teamsHome.running"));
    auto *columns = new QHBoxLayout(m_running);
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(16);

    auto *left = new QVBoxLayout;
    left->setSpacing(12);
    auto *badge = new QHBoxLayout;
    badge->setSpacing(6);
    m_runningDot = new TWText(QStringLiteral("●"), TypeToken {7, QFont::Normal}, Tokens::success);
    m_runningBadge = new TWText(QStringLiteral("DEPLOYED & RUNNING"),
                                TypeToken {10, QFont::Bold, true}, Tokens::success);
    m_runningBadge->setObjectName(QStringLiteral("teamsHome.running.badge"));
    m_runningBadge->setTracking(1);
    badge->addWidget(m_runningDot);
    badge->addWidget(m_runningBadge);
    badge->addStretch(1);
    left->addLayout(badge);
    m_runningName = new TWText(QString(), TypeToken {21, QFont::Bold}, Tokens::ink);
    m_runningName->setObjectName(QStringLiteral("teamsHome.running.name"));
    m_runningName->setElided(true);
    left->addWidget(m_runningName);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    m_roomChip = new RoomChip;
    m_roomChip->setObjectName(QStringLiteral("teamsHome.running.room"));
    m_onlineSummary = new TWText(QString(), Tokens::typeCallout, Tokens::inkSecondary);
    m_onlineSummary->setObjectName(QStringLiteral("teamsHome.running.online"));
    facts->addWidget(m_roomChip);
    facts->addWidget(m_onlineSummary);
    facts->addStretch(1);
    left->addLayout(facts);
    m_castGrid = new QWidget;
    m_castLayout = new AdaptiveGridLayout(138, 210, 12, 8, m_castGrid);
    m_castLayout->setContentsMargins(0, 4, 0, 0);
    left->addWidget(m_castGrid);
    columns->addLayout(left, 1);

    auto *right = new QWidget;
    right->setFixedWidth(172);
    auto *actions = homeColumn(right, 8);
    m_openRoom = new HomeActionButton(QStringLiteral("arrow.right"), QString(),
                                      HomeActionButton::Look::Prominent);
    m_openRoom->setObjectName(QStringLiteral("teamsHome.openRoom"));
    // Made once and owned by the button. refreshRunning() fills it and attaches it only when there
    // are several rooms to choose from.
    m_openMenu = new QMenu(m_openRoom);
    connect(m_openRoom, &QAbstractButton::clicked, &m_home, &TeamsHomeController::openFirstRoom);
    m_manageCast = new HomeActionButton(QStringLiteral("person.2"), QStringLiteral("Manage cast"),
                                        HomeActionButton::Look::Plain);
    m_manageCast->setObjectName(QStringLiteral("teamsHome.manageCast"));
    // Asks for the id at the click. If the saved copy has gone in the meantime, nothing happens.
    connect(m_manageCast, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<QString> id = m_home.manageCastTeamId())
            m_home.manageTeam(*id);
    });
    actions->addWidget(m_openRoom);
    actions->addWidget(m_manageCast);
    actions->addStretch(1);
    columns->addWidget(right, 0, Qt::AlignTop);
    return m_running;
}

QWidget *TeamsHomeView::buildSaved()
{
    auto *saved = new QWidget;
    auto *rows = homeColumn(saved, 12);
    m_savedHeader = sectionHeader(QString(), std::nullopt);
    m_savedHeader->setObjectName(QStringLiteral("teamsHome.savedHeader"));
    rows->addWidget(m_savedHeader);
    m_savedGrid = new QWidget;
    m_savedLayout = new AdaptiveGridLayout(214, 280, 12, 12, m_savedGrid);
    m_newTeamTile = new NewTeamTile;
    connect(m_newTeamTile, &QAbstractButton::clicked, &m_home, &TeamsHomeController::compose);
    // Added here because refreshSaved() touches the grid only when the number of teams changes.
    // With no saved teams it would otherwise not add the tile.
    m_savedLayout->addWidget(m_newTeamTile);
    rows->addWidget(m_savedGrid);
    return saved;
}

QWidget *TeamsHomeView::buildCrews()
{
    auto *crews = new QWidget;
    auto *rows = homeColumn(crews, 12);
    rows->addWidget(sectionHeader(QStringLiteral("Or start fresh from a crew"), std::nullopt));
    auto *strip = new QWidget;
    auto *flow = new FlowStrip(8, strip);
    // The crews are read once, so the set of tiles is fixed for the life of the view; refresh()
    // changes only their members and notices.
    for (const CrewPreset &crew : m_home.services().crews) {
        auto *tile = new CrewTile(crew);
        // The id is copied into the lambda, so the click does not depend on the loop's reference
        // to the crew.
        connect(tile, &QAbstractButton::clicked, this,
                [this, id = crew.id] { m_home.composeFromCrew(id); });
        flow->addWidget(tile);
        // Only the crew tiles are kept for refresh(); the button for building one's own has
        // nothing to update.
        m_crewTiles.append(tile);
    }
    auto *own = new BuildOwnButton;
    connect(own, &QAbstractButton::clicked, &m_home, &TeamsHomeController::compose);
    flow->addWidget(own);
    rows->addWidget(strip);
    return crews;
}

void TeamsHomeView::refresh()
{
    // A new text does not resize the heading, so both steps are called by hand, and only if the
    // text differs. The arrangement comes first, because it decides how much width the title gets;
    // if that width then changes, the resize event calls fit() once more.
    if (m_title->text() != m_home.title()) {
        m_title->setText(m_home.title());
        static_cast<HeadingLine *>(m_headingLine)->arrange();
        static_cast<FittedTitle *>(m_title)->fit();
    }
    m_subtitle->setText(m_home.subtitle());
    m_newTeamCue->setWanted(m_home.wantsNewTeamCue());
    refreshRunning();
    refreshSaved();
    for (CrewTile *tile : std::as_const(m_crewTiles))
        tile->setMembers(m_home.crewMembers(tile->crew()), m_home.crewNeeds(tile->crew()));
}

// Without a running team the section is hidden and its old contents are left alone. That is
// harmless, since the call that shows it again also fills in every value below.
void TeamsHomeView::refreshRunning()
{
    const std::optional<DeployedTeam> team = m_home.runningTeam();
    m_runningSection->setVisible(team.has_value());
    if (!team)
        return;
    m_runningName->setText(team->name);
    // What the section and its badge say follows who of the cast is online.
    const bool online = m_home.runningOnline();
    m_runningHeader->setTexts(m_home.runningTitle(), std::nullopt);
    m_runningBadge->setText(m_home.runningBadge());
    for (TWText *mark : {m_runningDot, m_runningBadge})
        mark->setColor(online ? Tokens::success : Tokens::inkTertiary);
    const std::optional<QString> chip = m_home.roomChipText();
    m_roomChip->setText(chip.value_or(QString()));
    // An empty chip would still paint its capsule, so it is hidden when there is no room title.
    m_roomChip->setVisible(chip.has_value());
    m_onlineSummary->setText(m_home.onlineSummary());

    const QList<TeamsHomeController::CastMember> cast = m_home.castMembers();
    // Cells are reused by position and only the difference is made or deleted: going from five
    // members to three drops the last two. Each remaining cell is then set again, because the
    // order may have changed as well.
    while (m_castCells.size() > cast.size())
        delete m_castCells.takeLast();
    while (m_castCells.size() < cast.size()) {
        auto *cell = new CastCell;
        m_castLayout->addWidget(cell);
        m_castCells.append(cell);
    }
    for (int i = 0; i < cast.size(); ++i)
        m_castCells[i]->setMember(cast[i]);

    m_openRoom->setTitle(m_home.openTitle());
    const QList<QPair<QString, QString>> entries = m_home.openMenuEntries();
    // Clearing deletes the menu's own actions together with their connections, so old entries do
    // not pile up over repeated refreshes.
    m_openMenu->clear();
    // A title such as "R&D" is added as "R&&D", which the menu shows as "R&D"; a single ampersand
    // would vanish and underline the next letter.
    for (const auto &[room, title] : entries) {
        // A room's title is plain text, never a mnemonic.
        QAction *action
            = m_openMenu->addAction(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The room id is copied, because `entries` ends with this call while the action lives on.
        connect(action, &QAction::triggered, &m_home, [this, id = room] { m_home.openRoom(id); });
    }
    // Below two rooms the menu is taken off, which leaves the button with its plain click to
    // openFirstRoom().
    m_openRoom->setMenu(entries.isEmpty() ? nullptr : m_openMenu);
    m_manageCast->setVisible(m_home.manageCastTeamId().has_value());
}

// Rebuilds the cards only when their number changes; otherwise they stay and just get new content.
// If teams A and B swap places, the same two cards swap what they show.
void TeamsHomeView::refreshSaved()
{
    m_savedHeader->setTexts(m_home.savedSectionTitle(), m_home.savedSectionTrailing());
    const QList<SavedTeam> teams = m_home.savedTeams();
    if (m_teamCards.size() != teams.size()) {
        while (!m_teamCards.isEmpty())
            delete m_teamCards.takeLast();
        // The tile closes the grid: it leaves and comes back after the cards.
        m_savedLayout->removeWidget(m_newTeamTile);
        for (qsizetype i = 0; i < teams.size(); ++i) {
            auto *card = new TeamCard;
            // The team id is read from the card's content at the click and not captured here,
            // because refreshes may give the card another team.
            connect(card, &QAbstractButton::clicked, this,
                    [this, card] { m_home.manageTeam(card->content().team.id); });
            m_savedLayout->addWidget(card);
            m_teamCards.append(card);
        }
        m_savedLayout->addWidget(m_newTeamTile);
    }
    // Asked once, before the loop, since runningOnline() works out the whole cast on each call.
    const bool online = m_home.runningOnline();
    for (qsizetype i = 0; i < teams.size(); ++i) {
        const SavedTeam &team = teams[i];
        const bool live = m_home.isLive(team);
        // The last flag needs both conditions: the running team being online must not make the
        // other teams' cards look online.
        m_teamCards[i]->setContent({team, m_home.teamPersonas(team), live,
                                    m_home.deployedRoomTitle(team), live && online});
    }
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. They are passed over, so only being shown by the program counts as appearing.
void TeamsHomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_home.appeared();
}

void TeamsHomeView::startRecommending()
{
    // A second click while the overlay is open must not put another on top, nor reset the
    // recommendation in progress.
    if (m_overlay)
        return;
    // A fresh recommendation always starts at its first step.
    m_recommender.reset();
    // In both outcomes the overlay is ended before the request goes out, so recommending() is
    // already false when the presenter's handler runs.
    TeamRecommendOverlay::Handlers handlers {
        .onUse =
            [this](const QString &name, const QString &lead, const QStringList &members) {
                endRecommending();
                m_home.handlers().onUseRecommendedTeam(name, lead, members);
            },
        .onBuildOwn =
            [this] {
                endRecommending();
                m_home.compose();
            },
        .onClose = [this] { endRecommending(); }};
    m_overlay = new TeamRecommendOverlay(m_recommender, m_home.services().store, m_sheets.help,
                                         std::move(handlers), this);
    m_overlay->present();
}

// Can be called again without harm to the state: with no open overlay, it only cancels the
// recommender.
void TeamsHomeView::endRecommending()
{
    m_recommender.cancel();
    if (TeamRecommendOverlay *overlay = m_overlay) {
        // The pointer moves to m_leaving before dismiss(), so a close request arriving during the
        // dismissal finds no open overlay. The destructor can still reach the overlay through
        // m_leaving if the view goes away during the fade.
        m_overlay = nullptr;
        m_leaving = overlay;
        overlay->dismiss();
    }
}

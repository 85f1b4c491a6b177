/*
 * Builds a team's page once and then keeps it in step with the TeamPageController, which holds the
 * page's state. Buttons, drops, dialogs and sheets report to the controller, and its `changed`
 * signal runs refresh, which fills the hero, the member rows, the starters strip and the side
 * panel before it updates the dialogs and the one open sheet. A dialog or sheet that ends clears
 * its request in the controller, so the same state never reopens it. Member rows are reused by
 * position, and their menus are rebuilt only when the persona or the offer differs. Without a
 * team, the page shows an empty placeholder and tells the host.
 */
#include "ui/teams/page/team_detail_view.h"

#include "agents/adapters/cli_readiness_store.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/recipe_store.h"
#include "teams/retirement/retirement_planners.h"
#include "teams/store/team_names.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"
#include "ui/teams/bench/team_bench_strip.h"
#include "ui/teams/members/team_lead_change.h"
#include "ui/teams/members/team_member_menu.h"
#include "ui/teams/members/team_roster_row.h"
#include "ui/teams/page/team_header_panel.h"
#include "ui/teams/page/team_page_controller.h"
#include "ui/teams/persona_detail_sheet.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The status pill beside the title: upper-cased, success on a 15 % wash when deployed,
// secondary text on the raised surface otherwise.
class TeamStatusPill final : public QWidget
{
public:
    explicit TeamStatusPill(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("team.status"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setStatus(const QString &text, bool deployed)
    {
        // refresh calls this on every change of the page, so an equal status must not cause a new
        // layout pass.
        if (text == m_text && deployed == m_deployed)
            return;
        m_text = text;
        m_deployed = deployed;
        setAccessibleName(text);
        // The size policy is fixed in both directions, so the pill is exactly as large as sizeHint
        // says, and a new text needs the layout to ask again.
        updateGeometry();
        update();
    }
    const QString &text() const { return m_text; }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(pillFont());
        // Measures the upper-cased text in the painting font, since capitals are wider and would
        // be cut off otherwise. The additions are 8 on each side and 4 above and below: a text 40
        // wide and 12 high makes a pill of 56 by 20.
        return {metrics.horizontalAdvance(m_text.toUpper()) + 16, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_deployed ? Tokens::success.resolve(this) : Tokens::cardRaised.resolve(this);
        // Only the deployed fill is thinned to a wash; the text below resolves the same colour
        // again at full strength.
        if (m_deployed)
            fill.setAlphaF(0.15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF shape(rect());
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.setPen(m_deployed ? Tokens::success.resolve(this)
                                  : Tokens::inkSecondary.resolve(this));
        painter.setFont(pillFont());
        painter.drawText(rect(), Qt::AlignCenter, m_text.toUpper());
    }

private:
    // Used for both measuring and painting, so the two can't drift apart.
    QFont pillFont() const
    {
        QFont font = this->font();
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return font;
    }

    QString m_text;
    bool m_deployed = false;
};

// The section heading: "AGENTS IN THIS TEAM" and a hairline filling the rest of the row.
QWidget *sectionHeading()
{
    // Made without a parent; the page's layout adopts it when it is added.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *label = new TWText(QStringLiteral("AGENTS IN THIS TEAM"), TypeToken {11, QFont::Normal},
                             Tokens::accent);
    QFont font = label->font();
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    label->setTracking(1.6);
    layout->addWidget(label);
    auto *rule = new TWDivider(Qt::Horizontal);
    layout->addWidget(rule, 1, Qt::AlignVCenter);
    return row;
}

// The starters disclosure: a chevron and "Start from a starter".
class StartersToggle final : public QAbstractButton
{
public:
    StartersToggle(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setText(QStringLiteral("Start from a starter"));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("team.starters"));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(labelFont());
        // The label starts at 16, which is the 10 wide chevron and a gap of 6, and 2 more are left
        // at the end. A change here has to match the offset in paintEvent.
        return {metrics.horizontalAdvance(text()) + 18, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = Tokens::inkSecondary.resolve(this);
        paintKitIcon(painter, QRectF(0, (height() - 10) / 2.0, 10, 10),
                     isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                     color);
        painter.setFont(labelFont());
        painter.setPen(color);
        painter.drawText(rect().adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QFont labelFont() const
    {
        QFont font = this->font();
        font.setPixelSize(13);
        return font;
    }
};

// What a member menu offers, as one text to compare.
QString menuKey(const QList<MemberMenuItem> &items)
{
    // The 0x1F separator keeps neighbouring fields apart, so "ab" with "c" and "a" with "bc" give
    // different keys. Children are added by recursion inside brackets, so an item that moves into
    // or out of a submenu changes the key too. A field added to MemberMenuItem must be added here,
    // or a change in it alone would leave the old menu in place.
    QString key;
    for (const MemberMenuItem &item : items)
        key += QString::number(int(item.action)) + QChar(0x1F) + item.label + QChar(0x1F)
            + item.symbol + QChar(0x1F) + item.accessibilityId + QChar(0x1F) + item.argument
            + QChar(0x1F) + QString::number(item.destructive)
            + QString::number(item.separatorBefore) + QLatin1Char('[') + menuKey(item.children)
            + QLatin1Char(']');
    return key;
}

// The roster column: never squeezed below what it asks for, the scroll area scrolls instead.
class PageColumn final : public QWidget
{
public:
    QSize minimumSizeHint() const override
    {
        // A resizable scroll area shrinks its widget down to this minimum before it scrolls at
        // all. With a wanted height of 800 in a viewport of 500, the column stays at 800 and the
        // other 300 are scrolled. The width keeps the layout's own minimum, so the column can
        // still become narrower.
        return {QWidget::minimumSizeHint().width(), sizeHint().height()};
    }
};

// Splits dropped text into one payload per line. Empty lines are skipped, so "a\n\nb" gives two
// entries, and data without text gives none.
QStringList droppedTexts(const QMimeData *mime)
{
    if (!mime || !mime->hasText())
        return {};
    return mime->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Stacks the member rows above the "Add agent" button and takes drops anywhere over both. The row
// layout starts empty; TeamDetailView fills it through rows() as the roster changes.
TeamCrewArea::TeamCrewArea(TeamPageController &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("team.") + accessibilitySlug(page.teamId())
                  + QStringLiteral(".crew"));
    setAcceptDrops(true);
    auto *stack = new QVBoxLayout(this);
    // 8 of inset inside the highlight, which reaches 8 past the content on every side.
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(8);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    stack->addLayout(m_rows);
    TeamPageButton::Look look;
    look.foreground = &Tokens::ink;
    look.stroke = &Tokens::hairline;
    look.dashed = true;
    look.leading = true;
    look.fontSize = 14;
    look.semibold = false;
    look.padding = {16, 12, 16, 12};
    auto *add = new TeamPageButton(QStringLiteral("Add agent"), QStringLiteral("plus"), look);
    add->setObjectName(QStringLiteral("team.") + accessibilitySlug(page.teamId())
                       + QStringLiteral(".addAgent"));
    m_addAgent = add;
    stack->addWidget(add);
    // The click only records the request in the controller. The wizard opens when the page's
    // refresh finds it there.
    connect(add, &QAbstractButton::clicked, this, [this] { m_page.setAddingAgent(true); });
}

void TeamCrewArea::paintEvent(QPaintEvent *)
{
    // The highlight's state lives in the controller and not in this widget, so whoever changes it
    // has to have this area repainted.
    if (!m_page.crewDropTargeted())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor wash = Tokens::accent.resolve(this);
    wash.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(shape, 12, 12);
    QPen pen(Tokens::accent.resolve(this), 1);
    // Dash lengths count in pen widths; at a width of 1 this is 5 pixels drawn and 4 left out.
    pen.setDashPattern({5, 4});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape, 12, 12);
}

void TeamCrewArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Any text is let in here, since only the drop itself finds out whether the page can use it.
    // Ignoring the enter event also keeps the move and drop events of that drag away.
    if (!event->mimeData()->hasText())
        return event->ignore();
    m_page.setCrewDropTargeted(true);
    event->acceptProposedAction();
    update();
}

void TeamCrewArea::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void TeamCrewArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_page.setCrewDropTargeted(false);
    update();
    event->accept();
}

void TeamCrewArea::dropEvent(QDropEvent *event)
{
    // A drop ends the drag without a leave event, so the highlight has to be cleared here too. It
    // goes before the drop is handled, whatever the outcome.
    m_page.setCrewDropTargeted(false);
    update();
    // The answer goes back to the drag's source: an ignored drop tells it that nothing was taken.
    if (m_page.acceptCrewDrop(droppedTexts(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Creates all widgets up front, most of them without a parent because the layouts adopt them. The
// connections follow once both ends exist, and refresh comes last because it reads nearly every
// member set here and no `changed` signal has filled the page yet.
TeamDetailView::TeamDetailView(TeamPageController &page, TWDialogCenter &dialogs,
                               TeamPageSheets sheets, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_sheets(std::move(sheets))
    , m_renameDialog(new TWDialogRequester(dialogs, this))
    , m_leadDialog(new TWDialogRequester(dialogs, this))
    , m_redeployDialog(new TWDialogRequester(dialogs, this))
    , m_restartDialog(new TWDialogRequester(dialogs, this))
{
    const QString prefix = QStringLiteral("team.") + accessibilitySlug(page.teamId());
    setObjectName(prefix);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The team is gone: nothing drawn, the host told each time this shows.
    m_placeholder = new QWidget;
    m_placeholder->setObjectName(prefix + QStringLiteral(".missing"));
    outer->addWidget(m_placeholder);

    m_content = new QWidget;
    outer->addWidget(m_content, 1);
    auto *columns = new QHBoxLayout(m_content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto *column = new PageColumn;
    auto *left = new QVBoxLayout(column);
    left->setContentsMargins(24, 24, 24, 24);
    left->setSpacing(16);
    m_hero = new TWPageHero(QString(), QString(), QString(), std::nullopt, 560);
    // Kept as a plain QWidget pointer, since the pill's class is local to this file; refresh casts
    // it back.
    m_pillWidget = new TeamStatusPill;
    m_hero->setTitleTrailing(m_pillWidget);
    left->addWidget(m_hero);
    left->addWidget(sectionHeading());
    m_crew = new TeamCrewArea(m_page);
    left->addWidget(m_crew);
    auto *caption = new TWText(
        QStringLiteral("Agents belong to this team. Copy an agent to reuse it in another team."),
        Tokens::typeCaption, Tokens::inkTertiary);
    caption->setWordWrap(true);
    left->addWidget(caption);
    auto *toggle = new StartersToggle;
    m_startersToggle = toggle;
    left->addWidget(toggle, 0, Qt::AlignLeft);
    m_startersContent = new QWidget;
    m_startersContent->setObjectName(prefix + QStringLiteral(".starters.content"));
    m_startersLayout = new QVBoxLayout(m_startersContent);
    m_startersLayout->setContentsMargins(0, 8, 0, 0);
    m_startersLayout->setSpacing(0);
    m_bench = new TeamBenchStrip(page.teamId(), page.services().store, page.services().roster,
                                 m_sheets.defaults);
    m_startersLayout->addWidget(m_bench);
    left->addWidget(m_startersContent);
    left->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the width left for the column does not jump, and wrapped text does not
    // reflow, when the roster grows past the viewport.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setWidget(column);
    m_scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns this property on for the widget it takes, so it must be turned off after
    // that call. The canvas colour painted by the page then shows through.
    column->setAutoFillBackground(false);
    columns->addWidget(m_scroll, 1);

    auto *side = new QVBoxLayout;
    side->setContentsMargins(0, 24, 24, 24);
    m_panel = new TeamHeaderPanel(m_page, dialogs);
    side->addWidget(m_panel);
    columns->addLayout(side);

    TeamPageController *controller = &m_page;
    connect(m_bench, &TeamBenchStrip::addRequested, controller, &TeamPageController::addFromBench);
    connect(m_bench, &TeamBenchStrip::recastAndAddRequested, controller,
            &TeamPageController::recastAndAdd);
    connect(m_bench, &TeamBenchStrip::setUpRequested, controller,
            [controller](const QString &kind) { controller->setSettingUpCLI(kind); });
    connect(m_bench, &TeamBenchStrip::memberDropped, controller, &TeamPageController::dropMember);
    connect(m_bench, &TeamBenchStrip::leadWithManagedRequested, controller,
            [controller] { leadWithManagedCoordinator(*controller); });
    // The button is checkable and has already flipped when `clicked` comes, so `checked` is the
    // state the user wants.
    connect(toggle, &QAbstractButton::clicked, this,
            [this](bool checked) { m_page.setStartersExpanded(checked); });
    // Writes the end of a dialog back to the controller, however it ended: once the requester has
    // no spec, the request behind it is cleared. Without this the flag would stay set, and the
    // next refresh would ask for the same dialog again.
    const auto resetWhenEnded = [](TWDialogRequester *dialog, std::function<void()> reset) {
        QObject::connect(dialog, &TWDialogRequester::specChanged, dialog, [dialog, reset] {
            if (!dialog->spec())
                reset();
        });
    };
    resetWhenEnded(m_renameDialog, [this] { m_page.setRenaming(false); });
    resetWhenEnded(m_leadDialog, [this] { m_page.setLeadToConfirm(std::nullopt); });
    resetWhenEnded(m_redeployDialog, [this] { m_page.setRedeployNote(false); });
    resetWhenEnded(m_restartDialog, [this] { m_page.setRestartPrompt(std::nullopt); });
    connect(&m_page, &TeamPageController::changed, this, &TeamDetailView::refresh);
    refresh();
}

TeamDetailView::~TeamDetailView()
{
    // The sheets are the window's children: they go with the page.
    if (m_sheet)
        delete m_sheet.data();
}

void TeamDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page whose team is gone reports that to the host and does not count as having appeared.
    if (!m_page.team()) {
        m_page.callbacks().onDeleted();
        return;
    }
    m_page.appeared();
}

void TeamDetailView::paintEvent(QPaintEvent *)
{
    // The page colour, resolved at each paint so the scheme follows the application's.
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::canvas.resolve(this));
}

void TeamDetailView::refresh()
{
    // Setting dialogs and sheets below can call the controller, whose `changed` signal leads
    // straight back here. Such a nested call returns at once and nothing is queued for later.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const std::optional<SavedTeam> team = m_page.team();
    m_placeholder->setVisible(!team);
    m_content->setVisible(team.has_value());
    if (team) {
        m_hero->eyebrowView()->setText(m_page.eyebrowText());
        m_hero->titleView()->setText(team->name);
        const std::optional<AgentRecipe> lead = m_page.leadPersona();
        QStringList memberNames;
        for (const AgentRecipe &member : m_page.memberPersonas())
            memberNames << member.name;
        m_hero->ledeView()->setText(
            rosterSummary(lead ? std::optional(lead->name) : std::nullopt, memberNames));
        // The cast is sound because the constructor puts a TeamStatusPill here.
        static_cast<TeamStatusPill *>(m_pillWidget)
            ->setStatus(m_page.statusText(), m_page.deployedCopy().has_value());
        const bool expanded = m_page.startersExpanded();
        // setChecked does not emit `clicked`, so this does not travel back to the controller as a
        // user's choice.
        m_startersToggle->setChecked(expanded);
        m_startersContent->setVisible(expanded);
        refreshRows();
        const TeamBenchStripInputs bench = m_page.benchInputs();
        m_bench->setTeam(bench.team);
        m_bench->setLibrary(bench.library);
        m_bench->setReadiness(bench.readiness, bench.models);
        m_bench->setCueAddHint(bench.cueAddHint);
        m_bench->setLeadWithManagedOffered(bench.offersLeadWithManaged);
        m_panel->refresh();
        // The drop highlight is read from the controller at paint time, so a change there needs a
        // repaint of the area.
        m_crew->update();
    }
    // These two run without a team as well: refreshSheets then wants no sheet and closes one that
    // is still open.
    refreshDialogs();
    refreshSheets();
    m_refreshing = false;
}

void TeamDetailView::refreshRows()
{
    const std::optional<SavedTeam> team = m_page.team();
    const QList<AgentRecipe> personas = m_page.teamPersonas();
    // The rows' `opened` handlers look their persona up in this list, so it is replaced before the
    // rows are.
    m_shownPersonas = personas;
    // Rows come and go only at the end, and m_rowMenus keeps the same length. Going from four
    // personas to two retires the last two rows, whoever was removed, and the first two are given
    // their new personas in the loop below.
    while (m_memberRows.size() > personas.size()) {
        // The change may come from this row's own menu or from a drag it is still running, so the
        // row is handed to RowLifetime and not deleted on the spot.
        RowLifetime::retire(m_memberRows.takeLast());
        m_rowMenus.removeLast();
    }
    while (m_memberRows.size() < personas.size()) {
        // Captured by value below. It stays right for the row's whole life because rows are never
        // inserted or moved, and the persona is looked up at the time of the click.
        const qsizetype index = m_memberRows.size();
        auto *row = new TeamRosterRow;
        connect(row, &TeamRosterRow::opened, this, [this, index] {
            // A retired row may outlive its place in the list, and its index then points past the
            // end.
            if (index < m_shownPersonas.size())
                m_page.setEditingPersona(m_shownPersonas.at(index));
        });
        m_crew->rows()->addWidget(row);
        m_memberRows.append(row);
        // The blank entry matches no real persona, so the loop below builds the new row's first
        // menu.
        m_rowMenus.append(QPair<AgentRecipe, QString>());
    }
    const CLICatalog &catalog = m_page.services().catalog.catalog();
    for (qsizetype i = 0; i < personas.size(); ++i) {
        const AgentRecipe &persona = personas.at(i);
        const bool isLead = team && persona.id == team->leadRecipeId;
        TeamRosterRow *row = m_memberRows.at(i);
        row->setMember(m_page.teamId(), persona, isLead, m_page.memberWarning(persona),
                       TeamRosterRow::modelLine(persona, catalog));
        // A menu is replaced only when what it offers changes (never under an open one).
        const QString items = menuKey(memberMenuItems(memberMenuFacts(m_page, persona, isLead)));
        // The menu is built for one persona, and an edit that leaves the labels alone does not
        // show in the key, so the persona is compared as well.
        if (m_rowMenus.at(i).first != persona || m_rowMenus.at(i).second != items) {
            m_rowMenus[i] = {persona, items};
            row->setMenu(memberMenu(m_page, persona, isLead, row));
        }
    }
}

// Gives each requester what the controller asks for now; an empty spec means no dialog. When a
// spec goes away here, the reset connected in the constructor runs too and finds its request
// already over.
void TeamDetailView::refreshDialogs()
{
    m_renameDialog->setSpec(m_page.renameSpec());
    m_leadDialog->setSpec(leadConfirmationSpec(m_page));
    m_redeployDialog->setSpec(redeployNoteSpec(m_page));
    m_restartDialog->setSpec(m_page.restartSpec());
}

// At most one sheet is open, and the order of the tests decides which: with both a tool to set up
// and an agent being added, the tool's setup is shown.
void TeamDetailView::refreshSheets()
{
    Sheet wanted = Sheet::None;
    if (m_page.team()) {
        if (m_page.settingUpCLI())
            wanted = Sheet::CliSetup;
        else if (m_page.addingAgent())
            wanted = Sheet::AddAgent;
        else if (m_page.editingPersona())
            wanted = Sheet::PersonaDetail;
    }
    // Only the kind is compared. A refresh for some other reason therefore leaves an open sheet
    // alone, along with anything typed into it.
    if (m_sheet && wanted == m_sheetKind)
        return;
    closeSheet();
    if (wanted != Sheet::None)
        presentSheet(wanted);
}

void TeamDetailView::closeSheet()
{
    m_sheetKind = Sheet::None;
    if (QDialog *sheet = m_sheet) {
        // close() makes the dialog emit `finished`, whose handler calls the controller. The
        // pointer is let go first, so nothing reached from there finds this sheet still current.
        m_sheet = nullptr;
        sheet->close();
        // This may run inside the sheet's own `finished` signal, so the deletion waits for the
        // event loop.
        sheet->deleteLater();
    }
}

// Creates the sheet of the given kind and records it as the current one. The controller's matching
// request must be set, since the tool and the persona are read from it unchecked; refreshSheets
// picks the kind by those same requests. The handlers hold the controller and not this view.
QDialog *TeamDetailView::presentSheet(Sheet kind)
{
    TeamPageController *page = &m_page;
    const TeamPageController::Services &services = m_page.services();
    QWidget *host = window();
    QDialog *sheet = nullptr;
    switch (kind) {
    case Sheet::None:
        return nullptr;
    case Sheet::CliSetup: {
        const QString tool = *m_page.settingUpCLI();
        const auto clear = [page] { page->setSettingUpCLI(std::nullopt); };
        sheet = new CLISetupSheet(
            tool, [] {}, m_page.blockedPersonas(tool), clear, m_sheets.cliSetup, host);
        // Covers the ways of ending the sheet that don't use the callback, such as Escape. If both
        // run, the second clears what is already clear.
        connect(sheet, &QDialog::finished, page, clear);
        // open() returns at once, unlike exec(), which would hold refresh, and its guard flag,
        // until the sheet closed.
        sheet->open();
        break;
    }
    case Sheet::AddAgent: {
        AddAgentOpening opening {
            services.store,
            services.catalog,
            services.cliReadiness,
            m_page.teamId(),
            m_sheets.purposeStep,
            [page](const std::optional<QString> &) { page->setAddingAgent(false); },
            m_page.preferredNewAgentKind()};
        sheet = openAddAgentWizard(opening, host);
        // Without a wizard the request has to be withdrawn, or each later refresh would try again.
        // The early return leaves no current sheet, as closeSheet set it.
        if (!sheet) {
            m_page.setAddingAgent(false);
            return nullptr;
        }
        connect(sheet, &QDialog::finished, page, [page] { page->setAddingAgent(false); });
        break;
    }
    case Sheet::PersonaDetail: {
        const AgentRecipe persona = *m_page.editingPersona();
        QStringList teammates;
        // Told apart by id, so a teammate with the same name stays in the list.
        for (const AgentRecipe &other : m_page.teamPersonas())
            if (other.id != persona.id)
                teammates << other.name;
        // Saving and closing are separate callbacks: a save stores the persona, and only the
        // second one ends the request.
        PersonaDetailSheet::Setup setup {
            persona, m_page.team() ? std::optional(m_page.team()->name) : std::nullopt, teammates,
            [page](const AgentRecipe &saved) { page->savePersona(saved); },
            [page] { page->setEditingPersona(std::nullopt); }};
        sheet = new PersonaDetailSheet(std::move(setup), services.catalog, services.cliReadiness,
                                       host);
        connect(sheet, &QDialog::finished, page, [page] { page->setEditingPersona(std::nullopt); });
        sheet->open();
        break;
    }
    }
    // Reached only with a sheet in hand, so the kind and the pointer are always recorded together.
    m_sheet = sheet;
    m_sheetKind = kind;
    return sheet;
}

/*
 * Draws the agents pane with its tabs, search, rows and inspector, and opens the dialogs and
 * sheets that the controller's state asks for. Clicks and typing go to the controller, whose
 * changed signal runs refresh(); that reads the state again and rebuilds the tabs and rows only
 * where it differs from what was last shown. A flag set during refresh keeps the view's own dialog
 * updates from being taken for a person's dismissal. Sheets come one at a time and report their
 * end back to the controller. A row shows one fixed entry and moves its status under the name when
 * it gets narrow.
 */
#include "persona_library_view.h"

#include "agents/admin/manage_agents_view_model.h"
#include "agents/admin/role_labels.h"
#include "teams/persona_reading.h"
#include "teams/recipe_store.h"
#include "ui/agents/agent_inspector_view.h"
#include "ui/agents/agent_roster_avatar.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/status_views.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/teams/persona_detail_sheet.h"
#include "ui/teams/persona_library/send_to_room_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString idPrefix = QStringLiteral("settings.agents.");
// The status column's width, and the narrowest row that keeps it beside a name of some length.
constexpr int statusWidth = 130;
constexpr int wideRow = 420;

QString where(const AgentRosterEntry &entry)
{
    return entry.locationLabel();
}

// Has to equal the separator the subtitle was joined with. Otherwise subtitleLead finds no suffix
// to cut and the row shows the team twice.
QString entrySeparator()
{
    return QStringLiteral(" · ");
}

// The subtitle before its team, which the row shows on its own.
QString subtitleLead(const AgentRosterEntry &entry)
{
    if (!entry.team)
        return entry.subtitle;
    // Only an owner team is part of the subtitle; a deployed one is not, hence the test. "Reviewer
    // · Claude · Alpha" with the team "Alpha" gives "Reviewer · Claude", and a subtitle without
    // that ending comes back whole.
    const QString suffix = entrySeparator() + *entry.team;
    return entry.subtitle.endsWith(suffix) ? entry.subtitle.chopped(suffix.size()) : entry.subtitle;
}

// The 8 px dot in the token of the entry's dot.
const DynamicColor &dotColor(const AgentRosterEntry &entry)
{
    switch (entry.dot()) {
    case AgentRosterEntry::Dot::Online:
        return Tokens::success;
    case AgentRosterEntry::Dot::Warning:
        return Tokens::warning;
    case AgentRosterEntry::Dot::Muted:
        break;
    }
    return Tokens::inkTertiary;
}

// The menu starts empty and belongs to the button; the caller fills it. An empty text gives an
// icon-only button.
QToolButton *menuButton(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setPopupMode(QToolButton::InstantPopup);
    if (!symbol.isEmpty())
        button->setIcon(kitIcon(symbol, 16, Tokens::inkSecondary));
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextBesideIcon);
    button->setMenu(new QMenu(button));
    return button;
}

} // namespace

// The row copies its entry and has no way to change it: refreshRows makes new rows when the
// entries differ. `recipes` is handed to the avatar as a pointer, so it has to outlive the row.
PersonaLibraryRow::PersonaLibraryRow(const AgentRosterEntry &entry, const PersonaReading &recipes,
                                     QWidget *parent)
    : QAbstractButton(parent)
    , m_entry(entry)
{
    const QString slug = accessibilitySlug(entry.key);
    setObjectName(idPrefix + QStringLiteral("row.") + slug);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The list's width decides; the texts elide.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto *layout = new QHBoxLayout(this);
    m_line = layout;
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    auto *avatar = new AgentRosterAvatar(34, this);
    avatar->setRecipes(&recipes);
    avatar->setEntry(entry);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    m_texts = texts;
    texts->setSpacing(1);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    auto *name = new TWText(entry.name, Tokens::typeBody, Tokens::ink, this);
    name->setWeight(QFont::Medium);
    name->setElided(true);
    nameLine->addWidget(name);
    if (entry.catalogTag) {
        nameLine->addWidget(new TWStatusPill(
            *entry.catalogTag,
            *entry.catalogTag == QLatin1String("NEW") ? TWStatus::Success : TWStatus::Info, this));
    }
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    // The team tells namesakes apart, so a narrow row shortens the role and kind, never it.
    auto *subtitleLine = new QHBoxLayout;
    subtitleLine->setSpacing(0);
    auto *subtitle
        = new TWText(subtitleLead(entry), Tokens::typeCaption, Tokens::inkTertiary, this);
    subtitle->setElided(true);
    subtitleLine->addWidget(subtitle, 1);
    if (entry.team) {
        auto *team = new TWText(entrySeparator() + *entry.team, Tokens::typeCaption,
                                Tokens::inkTertiary, this);
        team->setObjectName(idPrefix + QStringLiteral("team"));
        team->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // The subtitle has the stretch, so without this limit it would take all spare width and
        // push the team to the far edge.
        subtitle->setMaximumWidth(subtitle->sizeHint().width());
        subtitleLine->addWidget(team);
        // Left, at most as wide as its texts: a narrow row takes its width from the subtitle.
        subtitleLine->setAlignment(Qt::AlignLeft);
    }
    texts->addLayout(subtitleLine);
    layout->addLayout(texts, 1);
    layout->addSpacing(8);

    auto *status = new QWidget(this);
    m_status = status;
    status->setFixedWidth(statusWidth);
    auto *statusLine = new QHBoxLayout(status);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(8);
    statusLine->addWidget(new TWDot(8, dotColor(entry), status), 0, Qt::AlignVCenter);
    const bool seated = !entry.seats.isEmpty();
    m_where = new TWText(where(entry), Tokens::typeCaption,
                         seated ? Tokens::ink : Tokens::inkTertiary, status);
    m_where->setElided(true);
    statusLine->addWidget(m_where, 1);
    layout->addWidget(status);

    // The button has no menu yet; refreshRows sets one through optionsButton().
    m_options = new QToolButton(this);
    m_options->setObjectName(idPrefix + QStringLiteral("options.") + slug);
    m_options->setIcon(kitIcon(QStringLiteral("ellipsis"), 11, Tokens::inkTertiary));
    m_options->setFixedSize(20, 18);
    m_options->setAutoRaise(true);
    m_options->setPopupMode(QToolButton::InstantPopup);
    // Qt would otherwise draw its own menu arrow on this small button beside the ellipsis.
    m_options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_options->setToolTip(QStringLiteral("Options for ") + entry.name);
    m_options->setAccessibleName(QStringLiteral("Options for ") + entry.name);
    layout->addWidget(m_options, 0, Qt::AlignVCenter);

    setAccessibleName(entry.name + QStringLiteral(", ") + where(entry));
}

void PersonaLibraryRow::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeStatus();
}

// Moves the one status widget between the row's line and the column under the name. Which layout
// holds it tells where it is now, so no separate flag can fall out of step, and a resize that
// stays on the same side of the limit changes nothing. A width of 419 puts it under the name, 420
// beside it.
void PersonaLibraryRow::placeStatus()
{
    const bool narrow = width() < wideRow;
    const bool underName = m_texts->indexOf(m_status) >= 0;
    if (narrow == underName)
        return;
    if (narrow) {
        m_line->removeWidget(m_status);
        // setFixedWidth set both the minimum and the maximum, so both have to be undone before the
        // status can take the width of the column. QWIDGETSIZE_MAX is Qt's value for no limit.
        m_status->setMinimumWidth(0);
        m_status->setMaximumWidth(QWIDGETSIZE_MAX);
        m_texts->addWidget(m_status);
    } else {
        m_texts->removeWidget(m_status);
        m_status->setFixedWidth(statusWidth);
        // Inserted at the index of the options button, which keeps the order of texts, status,
        // options; adding it at the end would put it after the button.
        m_line->insertWidget(m_line->indexOf(m_options), m_status);
    }
}

void PersonaLibraryRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// Paints only the background of a selected row. The texts, the dot and the button are child
// widgets that draw themselves on top.
void PersonaLibraryRow::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::cardRaised.resolve(this));
}

// The order matters: refresh() uses the widgets the build methods create, and buildDialogs
// connects to the requesters, so those have to exist before it runs. The controller is held by
// reference and has to outlive the view.
PersonaLibraryView::PersonaLibraryView(PersonaLibraryController &controller,
                                       TWDialogCenter &dialogs, Sheets sheets, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_sheets(std::move(sheets))
{
    setObjectName(QStringLiteral("settings.agents"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildProviderRow());
    column->addWidget(buildStatusRow());
    column->addWidget(buildList(), 1);
    for (Dialog &dialog : m_dialogs)
        dialog.requester = new TWDialogRequester(dialogs, this);
    buildDialogs();
    connect(&m_controller, &PersonaLibraryController::changed, this, &PersonaLibraryView::refresh);
    refresh();
}

PersonaLibraryView::~PersonaLibraryView()
{
    // Sheets are opened with the window as host, not this view, so one that is still open would
    // not be deleted along with the view's children.
    if (m_sheet)
        m_sheet->deleteLater();
}

QWidget *PersonaLibraryView::buildProviderRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // The tabs inside are deleted and made again by refreshTabs. The holder stays, keeps their
    // place in the line and is hidden when there are none.
    m_providerHolder = new QWidget(row);
    m_providerSlot = new QHBoxLayout(m_providerHolder);
    m_providerSlot->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_providerHolder);
    line->addStretch(1);

    m_add = menuButton(QStringLiteral("Add"), QStringLiteral("plus"), row);
    m_add->setObjectName(idPrefix + QStringLiteral("add"));
    // The Add menu is filled once, here, unlike the More menu, which is filled each time it is
    // about to open.
    fillLibraryMenu(m_add->menu(), m_controller.addMenuItems());
    line->addWidget(m_add);

    m_more = menuButton(QString(), QStringLiteral("ellipsis.circle"), row);
    m_more->setObjectName(idPrefix + QStringLiteral("more"));
    m_more->setAutoRaise(true);
    m_more->setToolTip(QStringLiteral("More"));
    m_more->setAccessibleName(QStringLiteral("More"));
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // The more menu's items depend on the catalog and the missing default agents.
    connect(m_more->menu(), &QMenu::aboutToShow, this,
            [this] { fillLibraryMenu(m_more->menu(), m_controller.moreMenuItems()); });
    line->addWidget(m_more);
    return row;
}

QWidget *PersonaLibraryView::buildStatusRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Holds the status tabs, which refreshTabs creates on the first refresh and replaces whenever
    // a count changes.
    m_statusSlot = new QHBoxLayout;
    m_statusSlot->setContentsMargins(0, 0, 0, 0);
    line->addLayout(m_statusSlot);
    line->addStretch(1);
    m_search = new TWSearchField(QStringLiteral("Search agents"), false, row);
    m_search->setObjectName(idPrefix + QStringLiteral("search"));
    m_search->setFixedWidth(searchWidth);
    connect(m_search, &TWSearchField::queryChanged, this,
            [this](const QString &query) { m_controller.setQuery(query); });
    line->addWidget(m_search);
    return row;
}

QWidget *PersonaLibraryView::buildList()
{
    auto *body = new QWidget(this);
    m_bodyRow = new QHBoxLayout(body);
    m_bodyRow->setContentsMargins(0, 0, 0, 0);
    m_bodyRow->setSpacing(16);

    // The sunken list surface, a 12 px rounded rectangle.
    auto *surface = new TWInsetSurface(Tokens::surface, 12, body);
    auto *surfaceLayout = new QVBoxLayout(surface);
    surfaceLayout->setContentsMargins(1, 1, 1, 1);
    m_scroll = new QScrollArea(surface);
    m_scroll->setObjectName(idPrefix + QStringLiteral("list"));
    m_scroll->setWidgetResizable(true);
    // Rows elide their texts to the list's width instead of scrolling sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyOverlayScrollers(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Neither the viewport nor the content fills its background, so the rounded surface behind
    // them shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_listColumn = new QVBoxLayout(content);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, content);
    m_loader->setContentsMargins(16, 16, 16, 16);
    m_listColumn->addWidget(m_loader, 0, Qt::AlignHCenter);
    m_empty = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, content);
    m_empty->setObjectName(idPrefix + QStringLiteral("empty"));
    m_empty->setAlignment(Qt::AlignHCenter);
    m_empty->setMargin(16);
    m_listColumn->addWidget(m_empty);
    // refreshRows inserts its rows from index 0, so they stay above the loader, the empty text and
    // this stretch. The stretch takes the spare height and keeps a short list at the top.
    m_listColumn->addStretch(1);
    // The content was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(content);
    surfaceLayout->addWidget(m_scroll);
    m_bodyRow->addWidget(surface, 1);
    m_inspector = new AgentInspectorView(m_controller.actions(), body);
    m_inspector->setObjectName(idPrefix + QStringLiteral("inspector"));
    m_inspector->setRecipes(&m_controller.services().recipes);
    m_inspector->setFixedWidth(inspectorWidth);
    // Stays hidden until refreshInspector finds a selected entry.
    m_inspector->hide();
    m_bodyRow->addWidget(m_inspector, 0, Qt::AlignTop);
    return body;
}

// Gives each slot a pair: `spec` tells whether its dialog should be up and what it says, and
// `dismissed` clears the controller state that `spec` reads. The two have to belong to the same
// state, or an ended dialog would be wanted again on the next refresh.
void PersonaLibraryView::buildDialogs()
{
    PersonaLibraryController *c = &m_controller;
    m_dialogs[0].spec = [c] { return c->shareNoticeDialog(); };
    m_dialogs[0].dismissed = [c] { c->dismissShareNotice(); };
    m_dialogs[1].spec = [c] { return c->removePersonaDialog(); };
    m_dialogs[1].dismissed = [c] { c->dismissRemovePersona(); };
    m_dialogs[2].spec = [c] { return c->restartDialog(); };
    m_dialogs[2].dismissed = [c] { c->dismissRestart(); };
    m_dialogs[3].spec = [c] { return c->deleteDefaultDialog(); };
    m_dialogs[3].dismissed = [c] { c->dismissDeleteDefault(); };
    m_dialogs[4].spec = [c] { return c->errorDialog(); };
    m_dialogs[4].dismissed = [c] { c->dismissError(); };
    for (Dialog &dialog : m_dialogs) {
        // The handler keeps this pointer, so the elements of m_dialogs have to stay where they are
        // after this call.
        Dialog *d = &dialog;
        connect(dialog.requester, &TWDialogRequester::specChanged, this, [this, d] {
            // Three cases are not a dismissal: the change came from refreshDialogs itself, the
            // requester still has a spec, or the dialog was not marked as posted.
            if (m_refreshing || d->requester->spec() || !d->posted)
                return;
            // The person ended it: clear the state it showed.
            d->posted = false;
            // The flag is cleared before this call because it may lead straight back into
            // refresh(). refreshDialogs then finds no spec and nothing posted, and leaves the
            // dialog alone.
            d->dismissed();
        });
    }
}

void PersonaLibraryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the application counts as the pane appearing.
    if (!event->spontaneous())
        m_controller.appeared();
}

// Brings the whole view in line with the controller. The sheets come last, after the flag is
// cleared, because refreshSheets can change the controller's state itself when a factory gives no
// sheet, and that may start another refresh.
void PersonaLibraryView::refresh()
{
    m_refreshing = true;
    refreshTabs();
    refreshRows();
    refreshInspector();
    refreshDialogs();
    m_refreshing = false;
    refreshSheets();
}

// Tabs are made anew only when their items or counts differ from the last ones. In every other
// case just the selection is set, so the existing widgets stay.
void PersonaLibraryView::refreshTabs()
{
    QList<TWPillTabs::Item> providers;
    const QList<std::optional<QString>> options = m_controller.providerOptions();
    for (const std::optional<QString> &option : options) {
        if (option)
            providers << TWPillTabs::Item {*option, agentKindLabel(*option), std::nullopt};
        else
            providers << TWPillTabs::Item {QStringLiteral("all"), QStringLiteral("All providers"),
                                           std::nullopt};
    }
    const auto sameItems = [](const QList<TWPillTabs::Item> &a, const QList<TWPillTabs::Item> &b) {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                          [](const TWPillTabs::Item &x, const TWPillTabs::Item &y) {
                              return x.key == y.key && x.label == y.label && x.count == y.count;
                          });
    };
    if (!m_providerTabs || !sameItems(providers, m_providerItems)) {
        delete m_providerTabs;
        m_providerTabs = nullptr;
        m_providerItems = providers;
        // One option is "All providers", so two items would offer all or the only kind there is,
        // which is no real choice. Tabs appear from two kinds on.
        if (providers.size() >= 3) {
            m_providerTabs = new TWPillTabs(
                providers, m_controller.providerKey(), QStringLiteral("Provider tabs"),
                [](const QString &key) {
                    return idPrefix + QStringLiteral("provider.") + accessibilitySlug(key);
                },
                m_providerHolder);
            connect(m_providerTabs, &TWPillTabs::selectionChanged, this,
                    [this](const QString &key) { m_controller.setProviderKey(key); });
            m_providerSlot->addWidget(m_providerTabs);
        }
    }
    m_providerHolder->setVisible(m_providerTabs != nullptr);
    if (m_providerTabs)
        m_providerTabs->setSelection(m_controller.providerKey());

    const PersonaLibraryEntries::StatusCounts counts = m_controller.statusCounts();
    // The counts are part of the tab items, so a new count needs new tabs. A change of filter
    // alone leaves the counts as they are and goes through setSelection below.
    if (!m_statusTabs || counts != m_counts) {
        m_counts = counts;
        delete m_statusTabs;
        m_statusTabs = new TWPillTabs(
            {{QStringLiteral("all"), QStringLiteral("All"), counts.all},
             {QStringLiteral("working"), QStringLiteral("Working"), counts.working},
             {QStringLiteral("bench"), QStringLiteral("On the bench"), counts.bench}},
            m_controller.filterKey(), QStringLiteral("Status tabs"),
            [](const QString &key) {
                return idPrefix + QStringLiteral("filter.") + accessibilitySlug(key);
            },
            this);
        connect(m_statusTabs, &TWPillTabs::selectionChanged, this,
                [this](const QString &key) { m_controller.setFilterKey(key); });
        m_statusSlot->addWidget(m_statusTabs);
    }
    m_statusTabs->setSelection(m_controller.filterKey());
    // Text typed into the field comes back from the controller unchanged and is not written again,
    // so typing is not disturbed. Only a query that was changed elsewhere is put into the field.
    if (m_search->query() != m_controller.query())
        m_search->setQuery(m_controller.query());
}

// Rebuilds the rows only when the visible entries differ. The loader, the empty text and the
// selection can change without that, so they are set on every call.
void PersonaLibraryView::refreshRows()
{
    const QList<AgentRosterEntry> visible = m_controller.visibleRows();
    if (visible != m_shownEntries) {
        m_shownEntries = visible;
        // Rows are handed to RowLifetime, not deleted here, because each has a menu that may be
        // open; holdWhileShown below ties that menu to its row. The dividers have no menu and are
        // deleted directly.
        for (PersonaLibraryRow *row : std::as_const(m_rows))
            RowLifetime::retire(row);
        m_rows.clear();
        qDeleteAll(m_dividers);
        m_dividers.clear();
        // Counts positions in the layout, where rows and dividers alternate, so it runs ahead of
        // `i`: three rows take the positions 0, 2 and 4, with dividers at 1 and 3.
        int at = 0;
        for (qsizetype i = 0; i < visible.size(); ++i) {
            const AgentRosterEntry &entry = visible.at(i);
            auto *row
                = new PersonaLibraryRow(entry, m_controller.services().recipes, m_scroll->widget());
            // The click handler holds the key, not the entry or its index, so it selects the right
            // agent even if the order has changed by then.
            const QString key = entry.key;
            connect(row, &QAbstractButton::clicked, this,
                    [this, key] { m_controller.select(key); });
            QMenu *menu = rowMenu(entry, row->optionsButton());
            row->optionsButton()->setMenu(menu);
            RowLifetime::holdWhileShown(menu, row);
            m_listColumn->insertWidget(at++, row);
            m_rows << row;
            // Dividers sit between rows, never below the last.
            if (i + 1 < visible.size()) {
                auto *divider = new TWDivider(Qt::Horizontal, m_scroll->widget());
                m_dividers << divider;
                m_listColumn->insertWidget(at++, divider);
            }
        }
    }
    const bool empty = visible.isEmpty();
    // The loader shows only while there is nothing to list. Rows already there stay visible during
    // a later load.
    const bool loading = empty && m_controller.isLoading();
    m_loader->setVisible(loading);
    m_empty->setVisible(empty && !loading);
    m_empty->setText(m_controller.emptyText());
    // This may be the first visible row standing in for a selection that is hidden, so the
    // highlight follows the controller's answer and not the last click.
    const std::optional<AgentRosterEntry> selected = m_controller.selectedEntry();
    for (PersonaLibraryRow *row : std::as_const(m_rows))
        row->setSelected(selected && selected->key == row->entry().key);
}

void PersonaLibraryView::refreshInspector()
{
    const std::optional<AgentRosterEntry> selected = m_controller.selectedEntry();
    m_inspector->setVisible(selected.has_value());
    // Whole entries are compared, not just keys, so an agent whose status changed is shown again
    // under the same key. With no selection the last entry is remembered, and choosing it again
    // only makes the inspector visible.
    if (!selected || selected == m_inspected)
        return;
    m_inspected = selected;
    m_inspector->setEntry(*selected);
}

// Passes on only that a dialog comes or goes. A spec whose content changes while its dialog is up
// is not sent again.
void PersonaLibraryView::refreshDialogs()
{
    for (Dialog &dialog : m_dialogs) {
        const std::optional<TWDialogSpec> spec = dialog.spec();
        if (spec.has_value() == dialog.posted)
            continue;
        dialog.posted = spec.has_value();
        // Withdrawing a spec here may signal specChanged, which the handler ignores because
        // m_refreshing is still set; the state is already gone from the controller and needs no
        // dismissal.
        dialog.requester->setSpec(spec);
    }
}

// Opens at most one sheet, the first whose state is set in the order below. Anything asked for
// while a sheet or the gallery is up waits for a refresh after it has gone.
void PersonaLibraryView::refreshSheets()
{
    if (m_sheet || m_community)
        return;
    PersonaLibraryController *c = &m_controller;
    // The window is the host, so a sheet covers the whole window and not just this pane.
    QWidget *host = window();
    if (const std::optional<AgentRecipe> &persona = c->editing()) {
        // Cancel only clears the controller's state; it does not close the sheet. The changed
        // handler below takes it down once editing() is empty, whatever emptied it.
        PersonaDetailSheet::Setup setup {
            .persona = *persona,
            .teamName = std::nullopt,
            .teammateNames = {},
            .onSave = [c](const AgentRecipe &edited) { c->savePersona(edited); },
            .onCancel = [c] { c->setEditing(std::nullopt); }};
        auto *sheet
            = new PersonaDetailSheet(std::move(setup), m_sheets.catalog, m_sheets.readiness, host);
        // The sheet closes itself when the state it was opened on goes.
        connect(c, &PersonaLibraryController::changed, sheet, [c, sheet] {
            // The connection has the sheet as its context, so Qt drops it when the sheet is
            // deleted and the captured pointer is not used afterwards.
            if (!c->editing()) {
                sheet->hide();
                sheet->deleteLater();
            }
        });
        m_sheet = sheet;
        sheet->open();
        return;
    }
    if (const auto &target = c->agentEditor()) {
        QDialog *editor = m_sheets.agentEditor(
            *target, c->agentsModel(), [c] { c->setAgentEditor(std::nullopt); }, host);
        if (!editor) {
            // Without this the state would stay set: each later refresh would ask the factory
            // again and never reach the sheets further down.
            c->setAgentEditor(std::nullopt);
            return;
        }
        // The state is cleared however the editor ends, through its own callback or by being
        // closed. deleteLater lets the other slots of `finished` run before the editor goes.
        connect(editor, &QDialog::finished, c, [c] { c->setAgentEditor(std::nullopt); });
        connect(editor, &QDialog::finished, editor, &QObject::deleteLater);
        m_sheet = editor;
        editor->open();
        return;
    }
    if (c->showCommunity()) {
        QWidget *gallery = m_sheets.community(host);
        if (!gallery) {
            c->setShowCommunity(false);
            return;
        }
        // The gallery is a plain widget without a `finished` signal, so its destruction marks its
        // end. It is kept in m_community, which holds back other sheets just as m_sheet does.
        connect(gallery, &QObject::destroyed, c, [c] { c->setShowCommunity(false); });
        m_community = gallery;
        return;
    }
    if (const std::optional<AgentRecipe> &persona = c->sendingToRoom()) {
        // The controller's state is cleared when the sheet finishes, so the callback carries its
        // own copy of the persona and does not depend on the order of the two.
        const AgentRecipe sent = *persona;
        auto *sheet = new SendToRoomSheet(
            sent.name, c->sendToRoomChoices(),
            [c, sent](const QString &roomId) { c->sendToRoom(sent, roomId); }, host);
        connect(sheet, &QDialog::finished, c, [c] { c->setSendingToRoom(std::nullopt); });
        connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        m_sheet = sheet;
        sheet->open();
        return;
    }
    if (c->showLocalCoordinator()) {
        QDialog *sheet = m_sheets.localCoordinator(
            c->agentsModel(), [c] { c->setShowLocalCoordinator(false); }, host);
        if (!sheet) {
            // As with the agent editor, a state left set would make every refresh try again.
            c->setShowLocalCoordinator(false);
            return;
        }
        connect(sheet, &QDialog::finished, c, [c] { c->setShowLocalCoordinator(false); });
        connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        m_sheet = sheet;
        sheet->open();
    }
}

// Builds the options menu of one row from its entry. The menu is not updated later; a changed
// entry gets a new row and with it a new menu.
QMenu *PersonaLibraryView::rowMenu(const AgentRosterEntry &entry, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    for (const RosterMenuItem &item : rosterMenuItems(entry)) {
        if (item.action == RosterMenuItem::Action::Divider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(literalButtonText(item.title));
        action->setObjectName(item.title);
        if (item.destructive)
            action->setProperty("destructive", true);
        // After the menu has closed: the action may rebuild the row that owns the menu.
        connect(action, &QAction::triggered, this, [this, entry, item] {
            // The entry and the item are copied, so the call still has its data if the row was
            // replaced in between. As the view is the context object, Qt drops the queued call if
            // the view is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, entry, item] { m_controller.trigger(entry, item); },
                Qt::QueuedConnection);
        });
    }
    return menu;
}

// Fills the Add menu once and the More menu on each opening, so it has to start by clearing. That
// also deletes the old actions the menu owns, and their connections with them; otherwise the items
// would pile up.
void PersonaLibraryView::fillLibraryMenu(QMenu *menu, const QList<LibraryMenuItem> &items)
{
    menu->clear();
    for (const LibraryMenuItem &item : items) {
        if (item.action == LibraryMenuItem::Action::Divider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(literalButtonText(item.title));
        action->setObjectName(item.title);
        if (!item.symbol.isEmpty())
            action->setIcon(kitIcon(item.symbol, 16, Tokens::inkSecondary));
        if (!item.help.isEmpty()) {
            action->setToolTip(item.help);
            action->setStatusTip(item.help);
        }
        // `items` is only borrowed for this call, so the handler keeps a copy of the one value it
        // needs when the item is chosen later.
        const LibraryMenuItem::Action what = item.action;
        connect(action, &QAction::triggered, this, [this, what] { m_controller.trigger(what); });
    }
    // QMenu does not show the tool tips of its actions unless this is turned on.
    menu->setToolTipsVisible(true);
}

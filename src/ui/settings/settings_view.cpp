/*
 * Lays out the settings screen as a sidebar beside one pane and keeps both in step with a model.
 * Row clicks, search text, the developer tools preference and router requests all go into m_model
 * first; its signals then run refreshList() for the sidebar and showPane() for the pane. The
 * sidebar's widgets are built once and afterwards shown, hidden and checked, while the pane is
 * deleted and rebuilt when the selection changes. The constructor has to create the widgets before
 * the first refresh, because both functions use them without a null check.
 */
#include "settings_view.h"

#include "foundation/settings/app_preferences.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/settings/settings_primitives.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SettingsSectionRow::SettingsSectionRow(SettingsSection section, QWidget *parent)
    : QAbstractButton(parent)
    , m_section(section)
{
    setObjectName(QStringLiteral("settings.section.") + rawValue(section));
    // The checked state marks the selected section, but a click does not flip it: nextCheckState()
    // is empty, and refreshList() sets the state from the model.
    setCheckable(true);
    setText(title(section));
    setAccessibleName(title(section));
    // paintEvent() sets no font of its own; a painter opened on a widget starts with that widget's
    // font, so this one decides how the title is drawn.
    setFont(kitFont(Tokens::typeBody));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SettingsSectionRow::sizeHint() const
{
    // The list has 8 px margins on both sides, hence 220 - 16 = 204. The vertical policy is Fixed,
    // so the 32 here is also the height the layout gives the row.
    return {SettingsView::sidebarWidth - 16, 32};
}

void SettingsSectionRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Rows are stacked without spacing, so the highlight is inset 1 px at top and bottom: 30 px
    // tall in a 32 px row, leaving 2 px between neighbouring highlights.
    const QRectF frame = QRectF(rect()).adjusted(0, 1, 0, -1);
    if (isChecked()) {
        QColor fill = Tokens::accent.resolve(this);
        fill.setAlphaF(0.16);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(frame, 6, 6);
    }
    const QColor symbolInk
        = isChecked() ? Tokens::ink.resolve(this) : Tokens::inkSecondary.resolve(this);
    // Centred vertically: in a 32 px row the glyph starts at (32 - 16) / 2 = 8. It ends at x = 26,
    // and the title below starts at 34, 8 px further on.
    const QRect glyph(10, (height() - 16) / 2, 16, 16);
    p.drawPixmap(glyph, kitIconPixmap(symbolName(m_section), 16, symbolInk, devicePixelRatioF()));
    p.setPen(Tokens::ink.resolve(this));
    p.drawText(rect().adjusted(34, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

SettingsView::SettingsView(UserDefaults &defaults, AppPreferences &preferences,
                           DashboardRouter &router, std::unique_ptr<SettingsPaneBuilding> panes,
                           QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_panes(std::move(panes))
    , m_model(defaults, preferences.developerToolsEnabled())
{
    setObjectName(QStringLiteral("settings.view"));
    setWindowTitle(QStringLiteral("Settings"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSidebar());
    auto *divider = makeSettingsDivider(this);
    // Upright: the full height, 1 px wide.
    divider->setMinimumHeight(0);
    // Lifts any cap on the height, so the layout can stretch the line from top to bottom.
    divider->setMaximumHeight(QWIDGETSIZE_MAX);
    divider->setFixedWidth(1);
    layout->addWidget(divider);

    auto *detailArea = new QWidget(this);
    auto *detailColumn = new QHBoxLayout(detailArea);
    detailColumn->setContentsMargins(32, 24, 32, 32);
    detailColumn->setSpacing(0);
    m_detail = new QWidget(detailArea);
    m_detail->setObjectName(QStringLiteral("settings.detail"));
    m_detailLayout = new QVBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    detailColumn->addWidget(m_detail, 1);
    // m_detail holds all the stretch, so it grows first, up to the maximum width showPane() gives
    // it; this spacer takes the rest and keeps a capped pane at the left. In a 1200 px window the
    // column has 1200 - 220 - 1 - 64 = 915 px: 760 for the pane and 155 for the spacer.
    detailColumn->addStretch(0);
    layout->addWidget(detailArea, 1);

    connect(&preferences, &AppPreferences::developerToolsEnabledChanged, this,
            [this, &preferences] {
                m_model.setDeveloperToolsEnabled(preferences.developerToolsEnabled());
            });
    connect(&m_model, &SettingsShellModel::groupsChanged, this, &SettingsView::refreshList);
    // The query travels both ways. Typing reaches the model from the field, so the texts already
    // agree and the field is left alone; the Clear button changes the model first, so the field
    // still holds the old text and is updated here. The comparison stops the field from being
    // rewritten under the user's cursor.
    connect(&m_model, &SettingsShellModel::queryChanged, this, [this](const QString &query) {
        if (m_search->query() != query)
            m_search->setQuery(query);
        refreshList();
    });
    connect(&m_model, &SettingsShellModel::selectionChanged, this, [this] {
        refreshList();
        showPane();
    });
    // Covers requests made while this screen exists; one made before it was built is picked up by
    // restore() below.
    connect(&router, &DashboardRouter::settingsSectionRequested, this,
            &SettingsView::consumePending);

    // The router's request is cleared only when the model reports that it took it; left in place,
    // it would be offered again the next time.
    if (m_model.restore(router.pendingSettingsSection))
        router.pendingSettingsSection.reset();
    // Called directly so that the list and the pane are filled even if restore() emitted no
    // signal.
    refreshList();
    showPane();
}

// Creates a row for each listed section whose group is named in the loop below. Later changes only
// show or hide these widgets, so m_rows and m_headers keep the same entries for the life of the
// screen.
QWidget *SettingsView::buildSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("settings.sidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_search = new TWSearchField(QStringLiteral("Search settings"), true, sidebar);
    m_search->setObjectName(QStringLiteral("settings.search"));
    auto *searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(12, 12, 12, 8);
    searchBox->addWidget(m_search);
    column->addLayout(searchBox);
    connect(m_search, &TWSearchField::queryChanged, this,
            [this](const QString &query) { m_model.setQuery(query); });

    auto *scroll = m_listScroll = new QScrollArea(sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("settings.list"));
    auto *rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(8, 0, 8, 8);
    rows->setSpacing(0);
    // This list sets the order of the headings. A group left out of it would get neither a heading
    // nor rows, even if its sections are listed.
    for (const SettingsGroupID id : {SettingsGroupID::Dizuri, SettingsGroupID::Agents,
                                     SettingsGroupID::Workspace, SettingsGroupID::Advanced}) {
        auto *header = new TWSectionLabel(title(id), m_list);
        header->setObjectName(QStringLiteral("settings.group.") + rawValue(id));
        header->setContentsMargins(10, 12, 0, 4);
        rows->addWidget(header);
        m_headers.insert(id, header);
        for (const SettingsSection section : listedSections()) {
            if (group(section) != id)
                continue;
            auto *row = new SettingsSectionRow(section, m_list);
            rows->addWidget(row);
            m_rows.insert(section, row);
            // The click only tells the model; the highlight and the pane follow from
            // selectionChanged.
            connect(row, &QAbstractButton::clicked, this,
                    [this, section] { m_model.setSelection(section); });
        }
    }
    // Keeps the remaining rows at the top when a search hides the others.
    rows->addStretch();
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    // Takes the place of the list when nothing matches. Both have stretch 1 in the column, but
    // refreshList() shows just one at a time, so the visible one gets all the space below the
    // search field.
    m_noMatch = new QWidget(sidebar);
    m_noMatch->setObjectName(QStringLiteral("settings.noMatch"));
    auto *empty = new QVBoxLayout(m_noMatch);
    empty->setContentsMargins(16, 16, 16, 16);
    empty->setSpacing(8);
    m_noMatchText = makeSettingsText({}, Tokens::typeCaption, Tokens::inkSecondary, m_noMatch);
    m_noMatchText->setAlignment(Qt::AlignHCenter);
    empty->addWidget(m_noMatchText);
    auto *clear = new QPushButton(QStringLiteral("Clear"), m_noMatch);
    clear->setObjectName(QStringLiteral("settings.searchClear"));
    clear->setFlat(true);
    clear->setFont(kitFont(Tokens::typeCaption));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; }").arg(Tokens::accent.light));
    empty->addWidget(clear, 0, Qt::AlignHCenter);
    empty->addStretch();
    column->addWidget(m_noMatch, 1);
    // Goes through the model, whose queryChanged handler then empties the field and refreshes the
    // list.
    connect(clear, &QPushButton::clicked, this, [this] { m_model.setQuery(QString()); });
    return sidebar;
}

void SettingsView::consumePending()
{
    if (m_model.consumePending(m_router.pendingSettingsSection))
        m_router.pendingSettingsSection.reset();
}

// Brings the sidebar in line with the model: visible headings and rows, the checked row and the
// empty message. It changes nothing in the model, so it can be run at any time after
// buildSidebar().
void SettingsView::refreshList()
{
    const QList<SettingsGroupSections> visible = m_model.visibleGroups();
    // A heading shows only if the visible groups include its own, so a group that is filtered out
    // leaves no stray title behind.
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it) {
        bool shown = false;
        for (const SettingsGroupSections &entry : visible)
            shown = shown || entry.group == it.key();
        it.value()->setVisible(shown);
    }
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        it.value()->setVisible(containsSection(visible, it.key()));
        // The check follows the selection even for a hidden row, so the highlight is right when
        // the search is cleared and the row returns.
        it.value()->setChecked(it.key() == m_model.selection());
    }
    const bool nothing = visible.isEmpty();
    m_listScroll->setVisible(!nothing);
    m_noMatch->setVisible(nothing);
    // The query as typed, between typographic quotes.
    m_noMatchText->setText(QStringLiteral("No settings match “") + m_model.query()
                           + QStringLiteral("”"));
}

void SettingsView::showPane()
{
    // Deleted at once, not later, which also takes the old pane out of m_detailLayout before its
    // successor is added. On the first call m_pane is null and the delete does nothing.
    delete m_pane;
    const SettingsSection section = m_model.selection();
    m_pane = m_panes->buildPane(section, m_detail);
    // A name the builder chose is kept; otherwise the pane is named after its section. buildPane()
    // must return a widget, as the result is used unchecked.
    m_pane->setObjectName(m_pane->objectName().isEmpty()
                              ? QStringLiteral("settings.pane.") + rawValue(section)
                              : m_pane->objectName());
    // Set on every switch because m_detail outlives the panes: without the reset, the width limit
    // of the previous section would carry over.
    m_detail->setMaximumWidth(section == SettingsSection::Agents ? QWIDGETSIZE_MAX : paneMaxWidth);
    m_detailLayout->addWidget(m_pane);
}

/*
 * Draws the pane that lists the store's Steps lists and turns clicks into editor openings and
 * removal requests. The store is the only source of what is shown: refresh() copies its lists into
 * m_shown and fills one reused row per entry, and a row's click handlers look their list up in
 * m_shown by position. Saving and removing write to the store alone, and its recipesChanged signal
 * leads back to refresh(), so no handler changes the rows itself. m_editing and m_confirmDelete
 * merely record which list is in the editor or awaits an answer.
 */
#include "ui/teams/recipe_library_view.h"

#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/teams/recipe_editor_sheet.h"
#include "ui/teams/steps_blank.h"
#include "ui/teams/steps_controls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace recipe_library {

// The list box: the panel colour under rounded corners.
class ListBox final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Resolved at each paint rather than stored, so the box follows a change of colour scheme.
        painter.setBrush(Tokens::surface.resolve(this));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

class RowDivider final : public QWidget
{
public:
    RowDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

} // namespace recipe_library

using namespace recipe_library;

// The pill's text never changes, so its size is fixed and showing or hiding it needs no new
// geometry.
RecipeLibraryRow::RecipeLibraryRow(QWidget *parent)
    : QAbstractButton(parent)
    , m_pill(new TWStatusPill(QStringLiteral("Default"), TWStatus::Neutral, this))
{
    // Without this a click on the pill would stop there instead of pressing the row.
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pill->setObjectName(QStringLiteral("recipes.default"));
    setCursor(Qt::PointingHandCursor);
    // The row takes focus from the Tab key but not from a click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString RecipeLibraryRow::infoLine(const WorkflowRecipe &recipe)
{
    // One phase gives "1 step", none gives "0 steps". The summary is appended rather than passed
    // through arg(), so a "%1" typed by the user stays as it is.
    const qsizetype n = recipe.phases.size();
    QString line = QStringLiteral("%1 step%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
    if (!recipe.summary.isEmpty())
        line += QStringLiteral(" \u00b7 ") + recipe.summary;
    return line;
}

void RecipeLibraryRow::setRecipe(const WorkflowRecipe &recipe, bool showsDefault)
{
    m_recipe = recipe;
    m_pill->setVisible(showsDefault);
    // Object name, accessible name and description are set anew each time because refresh() hands
    // the same row to different lists.
    setObjectName(QStringLiteral("recipes.row.") + accessibilitySlug(recipe.id));
    setAccessibleName(recipe.name);
    setAccessibleDescription(QStringLiteral("/") + recipe.id + QStringLiteral(", ")
                             + infoLine(recipe)
                             + (showsDefault ? QStringLiteral(", Default") : QString()));
    // Name, slash name and info line are painted by hand, so nothing else asks for a repaint when
    // they change.
    update();
}

QSize RecipeLibraryRow::sizeHint() const
{
    // The two text lines with a one-pixel gap, but at least 28 so the icon column stays square.
    // Font heights of 17 and 14 give 32; 14 and 11 would give 26 and are raised to 28.
    const int name = QFontMetrics(kitFont(Tokens::typeBody, QFont::Medium)).height();
    const int info = QFontMetrics(kitFont(Tokens::typeCaption)).height();
    return {400, std::max(28, name + 1 + info)};
}

void RecipeLibraryRow::resizeEvent(QResizeEvent *)
{
    // Flush right and centred vertically: in a row of 400 by 32, a pill of 60 by 18 lands at x
    // 340, y 7.
    const QSize pill = m_pill->sizeHint();
    m_pill->setGeometry(width() - pill.width(), (height() - pill.height()) / 2, pill.width(),
                        pill.height());
}

void RecipeLibraryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    // The 16-pixel icon sits in the middle of a 28-pixel column, hence the 6 on its left.
    paintKitIcon(painter, QRectF(6, (height() - 16) / 2.0, 16, 16), QStringLiteral("list.number"),
                 Tokens::inkSecondary.resolve(this));
    // Text starts after the icon column and a 12-pixel gap, and ends 12 pixels before the pill
    // when that is shown.
    const int left = 28 + 12;
    const int right = width() - (m_pill->isVisible() ? m_pill->width() + 12 : 0);
    const QFont nameFont = kitFont(Tokens::typeBody, QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);
    const QFont slugFont = kitFont({Tokens::typeCaption.size, QFont::Normal, true});
    const QFontMetrics slugMetrics(slugFont);
    const QFont infoFont = kitFont(Tokens::typeCaption);
    const QFontMetrics infoMetrics(infoFont);
    const int top = (height() - nameMetrics.height() - 1 - infoMetrics.height()) / 2;
    const QString slug = QStringLiteral("/") + m_recipe.id;
    // The slash name gets its full width up to half the text space, and the name gets what is left
    // after an 8-pixel gap. With 360 pixels of space, a slash name of 100 leaves 252 for the name;
    // one of 250 is cut to 180 and leaves 172. The max() keeps a very narrow row from producing a
    // negative width.
    const int slugWidth = std::min(slugMetrics.horizontalAdvance(slug), (right - left) / 2);
    const int nameWidth = std::max(0, right - left - slugWidth - 8);
    painter.setFont(nameFont);
    painter.setPen(Tokens::ink.resolve(this));
    const QString name = nameMetrics.elidedText(m_recipe.name, Qt::ElideRight, nameWidth);
    painter.drawText(QRect(left, top, nameWidth, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    // Measured from the name as drawn, after eliding, so the slash name follows a short name
    // directly instead of standing in a column.
    const int slugLeft = left + nameMetrics.horizontalAdvance(name) + 8;
    painter.setFont(slugFont);
    painter.setPen(Tokens::inkTertiary.resolve(this));
    painter.drawText(QRect(slugLeft, top, slugWidth, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     slugMetrics.elidedText(slug, Qt::ElideRight, slugWidth));
    painter.setFont(infoFont);
    const QRect info(left, top + nameMetrics.height() + 1, right - left, infoMetrics.height());
    painter.drawText(info, Qt::AlignLeft | Qt::AlignVCenter,
                     infoMetrics.elidedText(infoLine(m_recipe), Qt::ElideRight, info.width()));
}

RecipeLibraryView::RecipeLibraryView(WorkflowRecipeStore &store, TWDialogCenter &dialogs,
                                     HelpLinks &help, RecipeEditorSheetOpening &editor,
                                     QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_editor(editor)
    , m_dialog(new TWDialogRequester(dialogs, this))
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("recipes.library"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 20, 24, 0);
    stack->setSpacing(6);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(10);
    // Titled as every settings pane is.
    auto *title = new TWText(QStringLiteral("Steps"), Tokens::typeTitle3, Tokens::ink);
    title->setObjectName(QStringLiteral("settings.paneTitle"));
    titleLine->addWidget(title);
    titleLine->addWidget(new TWScopeLabel(QStringLiteral("This computer only")), 0,
                         Qt::AlignVCenter);
    titleLine->addStretch(1);
    stack->addLayout(titleLine);
    auto *lede = new TWText(summary, Tokens::typeCallout, Tokens::inkSecondary);
    lede->setWordWrap(true);
    stack->addWidget(lede);

    auto *content = new QWidget;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 10, 0, 24);
    body->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->addWidget(new TWSectionLabel(QStringLiteral("Steps")), 0, Qt::AlignBottom);
    header->addStretch(1);
    auto *create = new StepsTextButton(QStringLiteral("New Steps"), QStringLiteral("plus"),
                                       Tokens::typeCaption, Tokens::accent);
    create->setObjectName(QStringLiteral("recipes.new"));
    header->addWidget(create);
    body->addLayout(header);
    auto *box = new ListBox;
    box->setObjectName(QStringLiteral("recipes.list"));
    // setLayout() accepts only a layout without another parent. From there on the box owns m_rows,
    // and the rows added to it become the box's children.
    m_rows->setParent(nullptr);
    box->setLayout(m_rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    body->addWidget(box);
    auto *footnote = new TWText(
        QStringLiteral("Give a board Steps from its header, or type the slash name in any room "
                       "\u2014 for example \u201cdo this ticket /standard-ticket\u201d. Steps are "
                       "guidance for the coordinator, not hard gates, so a step that doesn't fit a "
                       "given request is skipped rather than forced."),
        Tokens::typeCaption, Tokens::inkTertiary);
    footnote->setWordWrap(true);
    body->addWidget(footnote);
    // No link is added when the help has none for this surface.
    if (QWidget *link = help.makeLink(HelpSurface::SettingsRecipes, std::nullopt, content))
        body->addWidget(link, 0, Qt::AlignLeft);
    body->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // Neither the viewport nor the content fills its background, so the pane's own shows between
    // the boxes.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    stack->addWidget(scroll, 1);

    connect(create, &QAbstractButton::clicked, this, [this] { edit(blankSteps()); });
    // The dialog's spec goes empty once the question is over, whichever way it was answered, and
    // the pending removal is forgotten with it.
    connect(m_dialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_dialog->spec())
            m_confirmDelete.reset();
    });
    connect(&m_store, &WorkflowRecipeStore::recipesChanged, this, &RecipeLibraryView::refresh);
    refresh();
}

// Brings the number of rows to the number of lists, then rewrites every row. Rows are added and
// dropped at the end only, so the position each row's handlers captured stays its own.
void RecipeLibraryView::refresh()
{
    m_shown = m_store.recipes();
    while (m_shownRows.size() > m_shown.size()) {
        const Row row = m_shownRows.takeLast();
        // Deleting the line takes its button and trash along as children; the divider is the
        // line's sibling and has to go separately.
        delete row.line;
        delete row.divider;
    }
    while (m_shownRows.size() < m_shown.size())
        m_shownRows.append(makeRow());
    // Collected once, so the loop below needs only a lookup per list to tell a user list from a
    // built-in one.
    QSet<QString> customIds;
    for (const WorkflowRecipe &recipe : m_store.custom())
        customIds.insert(recipe.id);
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        const WorkflowRecipe &recipe = m_shown.at(i);
        const bool userCopy = customIds.contains(recipe.id);
        const Row &row = m_shownRows.at(i);
        // A built-in list the user has changed is both bundled and custom. It then shows the trash
        // instead of the pill, since there is a user copy to remove.
        row.button->setRecipe(recipe, m_store.isBundled(recipe.id) && !userCopy);
        row.remove->setVisible(userCopy);
        row.remove->setAccessibleName(QStringLiteral("Remove ") + recipe.name);
        row.remove->setObjectName(QStringLiteral("recipes.delete.") + accessibilitySlug(recipe.id));
        // Dividers stand between rows only: with three lists, rows 0 and 1 show theirs and row 2
        // hides it.
        row.divider->setVisible(i + 1 < m_shown.size());
    }
}

// Builds an empty row at the end of the box; refresh() fills it. The caller must append the result
// before asking for another, because the row's position is read from the current length of
// m_shownRows.
RecipeLibraryView::Row RecipeLibraryView::makeRow()
{
    const qsizetype index = m_shownRows.size();
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    auto *button = new RecipeLibraryRow;
    layout->addWidget(button, 1);
    auto *remove = new StepsSymbolButton(QStringLiteral("trash"), 13, Tokens::inkTertiary);
    layout->addWidget(remove);
    auto *divider = new RowDivider;
    m_rows->addWidget(line);
    m_rows->addWidget(divider);
    // The handler keeps the position, not the list, so it opens whatever the row shows at the time
    // of the click. The bounds check covers a click that arrives when fewer lists are shown.
    connect(button, &QAbstractButton::clicked, this, [this, index] {
        if (index < m_shown.size())
            edit(m_shown.at(index));
    });
    connect(remove, &QAbstractButton::clicked, this, [this, index] {
        if (index < m_shown.size())
            askToRemove(m_shown.at(index));
    });
    return {button, remove, line, divider};
}

void RecipeLibraryView::edit(const WorkflowRecipe &recipe)
{
    // Recorded before the editor opens, because the callbacks below clear it; set afterwards, it
    // would stay filled if one of them ran during open().
    m_editing = recipe;
    QPointer<RecipeLibraryView> self(this);
    // The third argument tells the editor whether the list is new: it is when the store has no
    // list of that id.
    m_editor.open(
        this, recipe, !m_store.recipe(recipe.id).has_value(),
        [self](const WorkflowRecipe &saved) {
            // The callbacks are kept beyond this call, and the pane may be gone when one runs;
            // nothing is stored or cleared then.
            if (!self)
                return;
            self->m_store.saveCustom(saved);
            self->m_editing.reset();
        },
        [self] {
            if (self)
                self->m_editing.reset();
        });
}

void RecipeLibraryView::askToRemove(const WorkflowRecipe &recipe)
{
    m_confirmDelete = recipe;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("removeSteps");
    spec.symbol = QStringLiteral("list.bullet.rectangle.portrait");
    spec.scope = QStringLiteral("Steps");
    spec.title = QStringLiteral("Remove \u201c") + recipe.name + QStringLiteral("\u201d?");
    spec.body = QStringLiteral(
        "Any board already following them keeps going. A default set you edited returns to its "
        "built-in version; one you created is removed for good.");
    // The id is copied because `recipe` refers into m_shown, which refresh() replaces. The hook
    // captures the store rather than the pane, so confirming does not depend on the pane still
    // being there.
    const QString id = recipe.id;
    WorkflowRecipeStore *store = &m_store;
    spec.primary
        = {QStringLiteral("Remove Steps"),
           Hook<void(const QString &)>([store, id](const QString &) { store->deleteCustom(id); })};
    spec.cancelTitle = QStringLiteral("Cancel");
    m_dialog->setSpec(spec);
}

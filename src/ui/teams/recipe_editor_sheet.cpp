/*
 * Edits a private copy of a recipe in a modal sheet and hands a cleaned version to a callback on
 * Save. Typing and the step buttons change the copy first; `refresh` then brings the widgets, the
 * message and the Save button in line with it. Step rows are bound to positions rather than to
 * steps, so the list of rows and the list of phases must have equal length whenever `refresh`
 * runs. The opening function at the end wraps the callbacks so that either answer also closes and
 * deletes the sheet.
 */
#include "ui/teams/recipe_editor_sheet.h"

#include "teams/steps/recipe_slash_command.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/sheet_exit.h"
#include "ui/kit/tokens.h"
#include "ui/teams/steps_controls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace recipe_editor {

QString trimmed(const QString &text)
{
    return text.trimmed();
}

QLineEdit *field(const QString &placeholder, const TypeToken &type, QWidget *parent = nullptr)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setFont(kitFont(type));
    return edit;
}

// Adding the label and the control to the layout makes the returned box their parent. The box
// itself has no parent until the caller places it in a layout.
QWidget *group(const QString &label, QWidget *control)
{
    auto *box = new QWidget;
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(new TWText(label, Tokens::typeCaption, Tokens::inkSecondary));
    stack->addWidget(control);
    return box;
}

} // namespace recipe_editor

using namespace recipe_editor;

// The member widgets start without a parent and get one as they are placed in the layouts below.
// The closing `refresh` relies on the scroll area, its content and the step rows, so it has to
// stay last.
RecipeEditorSheet::RecipeEditorSheet(const WorkflowRecipe &recipe, bool isNew,
                                     std::function<void(const WorkflowRecipe &)> onSave,
                                     std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent)
    , m_recipe(recipe)
    , m_isNew(isNew)
    , m_onSave(std::move(onSave))
    , m_onCancel(std::move(onCancel))
    , m_title(new TWText(QString(), Tokens::typeHeadline, Tokens::ink))
    , m_name(field(QStringLiteral("Standard ticket"), Tokens::typeBody))
    , m_summary(field(QStringLiteral("What these Steps are for (optional)"), Tokens::typeBody))
    , m_rows(new QVBoxLayout)
    , m_message(new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_save(new QPushButton(QStringLiteral("Save")))
{
    setObjectName(QStringLiteral("recipes.editor"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(540);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    m_title->setObjectName(QStringLiteral("recipes.editor.title"));
    stack->addWidget(m_title);

    auto *content = new QWidget;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 8, 0);
    body->setSpacing(16);

    auto *fields = new QVBoxLayout;
    fields->setSpacing(8);
    m_name->setObjectName(QStringLiteral("recipes.editor.name"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    m_name->setText(m_recipe.name);
    fields->addWidget(group(QStringLiteral("Name"), m_name));
    QWidget *slugControl;
    // The slash name can be typed only for a new recipe; an existing one shows it as fixed text.
    // The slug field is created in the first branch alone, so code that uses it has to be limited
    // to new recipes.
    if (m_isNew) {
        slugControl = new QWidget;
        auto *slugRow = new QHBoxLayout(slugControl);
        slugRow->setContentsMargins(0, 0, 0, 0);
        slugRow->setSpacing(2);
        slugRow->addWidget(new TWText(QStringLiteral("/"), Tokens::typeBody, Tokens::inkTertiary));
        m_slug = field(QStringLiteral("standard-ticket"), Tokens::typeBody);
        m_slug->setObjectName(QStringLiteral("recipes.editor.slug"));
        m_slug->setAccessibleName(QStringLiteral("Slash name"));
        m_slug->setText(m_recipe.id);
        slugRow->addWidget(m_slug, 1);
        // `textEdited` reports the user's typing but not `setText`, so the handlers can write text
        // back into the fields without calling themselves again.
        connect(m_slug, &QLineEdit::textEdited, this, &RecipeEditorSheet::slugEdited);
    } else {
        auto *fixed
            = new TWText(QStringLiteral("/") + m_recipe.id,
                         {Tokens::typeBody.size, QFont::Normal, true}, Tokens::inkSecondary);
        fixed->setObjectName(QStringLiteral("recipes.editor.slugText"));
        slugControl = fixed;
    }
    fields->addWidget(group(QStringLiteral("Slash name"), slugControl));
    m_summary->setAccessibleName(QStringLiteral("Summary"));
    m_summary->setText(m_recipe.summary);
    fields->addWidget(group(QStringLiteral("Summary"), m_summary));
    body->addLayout(fields);

    auto *steps = new QVBoxLayout;
    steps->setSpacing(8);
    steps->addWidget(new TWSectionLabel(QStringLiteral("Steps")));
    m_rows->setSpacing(8);
    steps->addLayout(m_rows);
    auto *add = new StepsTextButton(QStringLiteral("Add step"), QStringLiteral("plus"),
                                    Tokens::typeCaption, Tokens::accent);
    add->setObjectName(QStringLiteral("recipes.editor.addPhase"));
    steps->addWidget(add, 0, Qt::AlignLeft);
    body->addLayout(steps);
    body->addStretch(1);

    m_scroll = new QScrollArea;
    QScrollArea *scroll = m_scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // `setWidget` turns the content's background fill on, so this must follow it. With both fills
    // off, the card colour painted by the sheet shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    stack->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_message->setObjectName(QStringLiteral("recipes.editor.message"));
    m_message->setWordWrap(true);
    buttons->addWidget(m_message, 1);
    // Takes the room while the message is hidden.
    buttons->addStretch(0);
    m_cancel->setObjectName(QStringLiteral("recipes.editor.cancel"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_save->setObjectName(QStringLiteral("recipes.editor.save"));
    // Enter in a text field presses Save while it is enabled.
    m_save->setDefault(true);
    buttons->addWidget(m_save);
    stack->addLayout(buttons);

    connect(m_name, &QLineEdit::textEdited, this, &RecipeEditorSheet::nameEdited);
    connect(m_summary, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_recipe.summary = text; });
    connect(add, &QAbstractButton::clicked, this, &RecipeEditorSheet::addStep);
    connect(m_cancel, &QAbstractButton::clicked, this, &RecipeEditorSheet::reject);
    connect(m_save, &QAbstractButton::clicked, this, &RecipeEditorSheet::save);

    // `makeRow` takes its position from the number of rows so far, so each result is appended
    // before the next call: three phases give positions 0, 1 and 2.
    for (qsizetype i = 0; i < m_recipe.phases.size(); ++i)
        m_stepRows.append(makeRow());
    refresh();
}

// Returns a trimmed copy and leaves the argument as it is. Steps with a blank title are dropped
// even if they have a description: titles " Plan ", " " and "Ship" become "Plan" and "Ship". The
// recipe's id and the ids of the kept steps do not change.
WorkflowRecipe RecipeEditorSheet::cleaned(const WorkflowRecipe &recipe)
{
    WorkflowRecipe made {recipe.id, trimmed(recipe.name), trimmed(recipe.summary), {}};
    for (const WorkflowRecipe::Phase &phase : recipe.phases) {
        if (!trimmed(phase.title).isEmpty())
            made.phases.append({phase.id, trimmed(phase.title), trimmed(phase.detail)});
    }
    return made;
}

// Gives the first problem found, in the order name, slash name, steps, or nothing when the recipe
// can be saved.
std::optional<QString> RecipeEditorSheet::validationMessage(const WorkflowRecipe &recipe)
{
    if (trimmed(recipe.name).isEmpty())
        return QStringLiteral("Give these Steps a name.");
    if (!WorkflowRecipe::isValidSlashName(recipe.id))
        return QStringLiteral("The slash name must be lowercase letters, numbers, or dashes.");
    // Counts the steps that would survive cleaning, so a single row with a blank title is the same
    // as no step.
    if (cleaned(recipe).phases.isEmpty())
        return QStringLiteral("Add at least one step.");
    return std::nullopt;
}

// Exchanges two steps, which equals a move only between neighbours, as the row buttons use it. On
// A, B, C, a call from 0 to 2 would give C, B, A. An index out of range changes nothing, so "up"
// on the first row, from 0 to -1, has no effect.
void RecipeEditorSheet::move(QList<WorkflowRecipe::Phase> &phases, qsizetype from, qsizetype to)
{
    if (from < 0 || to < 0 || from >= phases.size() || to >= phases.size())
        return;
    phases.swapItemsAt(from, to);
}

// Both the Cancel button and Escape arrive here, so each way out reports to the cancel callback
// through `leaveSheet`.
void RecipeEditorSheet::reject()
{
    leaveSheet(*this, [this] { m_onCancel(); });
}

void RecipeEditorSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::card.resolve(this));
}

// For a new recipe the slash name follows the name until the user edits the slash name directly.
// Renaming an existing recipe leaves its id alone.
void RecipeEditorSheet::nameEdited(const QString &text)
{
    m_recipe.name = text;
    if (m_isNew && !m_slugTouched) {
        m_recipe.id = recipeSlug(text);
        m_slug->setText(m_recipe.id);
    }
    refresh();
}

void RecipeEditorSheet::slugEdited(const QString &text)
{
    // Stays set for the life of the sheet: even after the slug is emptied, typing a name no longer
    // fills it.
    m_slugTouched = true;
    m_recipe.id = recipeSlug(text);
    // `setText` moves the cursor to the end, so the field is rewritten only when `recipeSlug`
    // changed what was typed. This keeps the cursor in place during edits in the middle.
    if (m_slug->text() != m_recipe.id)
        m_slug->setText(m_recipe.id);
    refresh();
}

void RecipeEditorSheet::addStep()
{
    // The phase goes in before its row, because `refresh` looks up a phase for every row. The step
    // starts blank, and cleaning drops it if its title stays so.
    m_recipe.phases.append({QUuid::createUuid(), QString(), QString()});
    m_stepRows.append(makeRow());
    refresh();
    m_stepRows.last().title->setFocus();
}

// Builds the row for the next free position and connects its controls. The caller must append the
// result to the row list at once, or the next row would get the same position. With two rows
// present the position is 2, and the row shows "3" and has "step.3" in its object names.
RecipeEditorSheet::StepRow RecipeEditorSheet::makeRow()
{
    const qsizetype position = m_stepRows.size();
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *number = new TWText(QString::number(position + 1),
                              {Tokens::typeCaption.size, QFont::Normal, true}, Tokens::inkTertiary);
    number->setFixedWidth(18);
    number->setContentsMargins(0, 4, 0, 0);
    line->addWidget(number, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = field(QStringLiteral("Step name"), Tokens::typeBody);
    title->setObjectName(QStringLiteral("recipes.editor.step.%1.title").arg(position + 1));
    auto *detail
        = field(QStringLiteral("What happens in this step (optional)"), Tokens::typeCaption);
    detail->setObjectName(QStringLiteral("recipes.editor.step.%1.detail").arg(position + 1));
    texts->addWidget(title);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    auto *moves = new QVBoxLayout;
    moves->setContentsMargins(0, 4, 0, 0);
    moves->setSpacing(2);
    auto *up = new StepsSymbolButton(QStringLiteral("chevron.up"), 12, Tokens::inkSecondary);
    auto *down = new StepsSymbolButton(QStringLiteral("chevron.down"), 12, Tokens::inkSecondary);
    auto *remove = new StepsSymbolButton(QStringLiteral("xmark"), 12, Tokens::inkTertiary);
    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(up), static_cast<QAbstractButton *>(down),
          static_cast<QAbstractButton *>(remove)})
        moves->addWidget(button, 0, Qt::AlignHCenter);
    line->addLayout(moves);
    m_rows->addWidget(row);

    // Each row edits whichever step stands at its position.
    connect(title, &QLineEdit::textEdited, this, [this, position](const QString &text) {
        m_recipe.phases[position].title = text;
        refresh();
    });
    // A description affects neither validation nor the title, so unlike the step name it needs no
    // `refresh`.
    connect(detail, &QLineEdit::textEdited, this,
            [this, position](const QString &text) { m_recipe.phases[position].detail = text; });
    connect(up, &QAbstractButton::clicked, this, [this, position] {
        move(m_recipe.phases, position, position - 1);
        refresh();
    });
    connect(down, &QAbstractButton::clicked, this, [this, position] {
        move(m_recipe.phases, position, position + 1);
        refresh();
    });
    connect(remove, &QAbstractButton::clicked, this, [this, position] {
        // Keeps at least one step in the list, matching the disabled button in `refresh`.
        if (m_recipe.phases.size() < 2 || position >= m_recipe.phases.size())
            return;
        m_recipe.phases.removeAt(position);
        // The chosen phase goes, but it is the last row that is taken away, since rows stand for
        // positions. Removing B from A, B, C leaves the phases A and C; the third row disappears
        // and `refresh` writes C into the second.
        const StepRow last = m_stepRows.takeLast();
        // The clicked button may belong to this very row and is still emitting its signal, so
        // deletion waits for the event loop. Hiding the row takes it out of the layout in the
        // meantime.
        last.row->deleteLater();
        last.row->hide();
        refresh();
    });
    return {row, number, title, detail, up, down, remove};
}

// Brings every widget in line with the recipe copy. It runs after each change that can affect the
// validation, the title or the order of steps.
void RecipeEditorSheet::refresh()
{
    const QString name = trimmed(m_recipe.name);
    // The name alone decides the heading: a blank one gives "New Steps", and " Release " gives
    // "Edit Release", for a new recipe as well.
    m_title->setText(name.isEmpty() ? QStringLiteral("New Steps") : QStringLiteral("Edit ") + name);
    setWindowTitle(m_title->text());
    const qsizetype count = m_recipe.phases.size();
    for (qsizetype i = 0; i < m_stepRows.size(); ++i) {
        const StepRow &row = m_stepRows.at(i);
        const WorkflowRecipe::Phase &phase = m_recipe.phases.at(i);
        // Writing only differing text leaves the cursor alone in the field being typed in.
        if (row.title->text() != phase.title)
            row.title->setText(phase.title);
        if (row.detail->text() != phase.detail)
            row.detail->setText(phase.detail);
        row.title->setAccessibleName(QStringLiteral("Step %1 name").arg(i + 1));
        row.detail->setAccessibleName(QStringLiteral("Step %1 description").arg(i + 1));
        row.up->setAccessibleName(QStringLiteral("Move step %1 up").arg(i + 1));
        row.down->setAccessibleName(QStringLiteral("Move step %1 down").arg(i + 1));
        row.remove->setAccessibleName(QStringLiteral("Remove step %1").arg(i + 1));
        // With three steps, the first row can only go down and the last only up, and each can be
        // removed. A single step has all three buttons disabled.
        row.up->setEnabled(i > 0);
        row.down->setEnabled(i < count - 1);
        row.remove->setEnabled(count >= 2);
    }
    // One result drives both the message and the Save button, so Save is disabled exactly when a
    // reason is shown.
    const std::optional<QString> message = validationMessage(m_recipe);
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    m_save->setEnabled(!message);
    // As tall as the fields and steps need, up to 460 px; beyond that the steps scroll.
    m_scroll->setFixedHeight(std::min(460, m_scroll->widget()->sizeHint().height()));
}

// Checks again before calling out, so no path through here passes on an invalid recipe. The
// callback gets a cleaned copy, while the sheet's own copy stays as typed. Closing is left to the
// callback.
void RecipeEditorSheet::save()
{
    if (validationMessage(m_recipe))
        return;
    m_onSave(cleaned(m_recipe));
}

// Shows the sheet and returns at once; the answer comes later through one of the callbacks. The
// recipe is copied into the sheet, so the caller's object need not outlive this call.
void RecipeEditorSheets::open(QWidget *parent, const WorkflowRecipe &recipe, bool isNew,
                              std::function<void(const WorkflowRecipe &)> onSave,
                              std::function<void()> onCancel)
{
    // The sheet ends before its caller hears the answer, so a caller may open another.
    auto shown = std::make_shared<QPointer<RecipeEditorSheet>>();
    // The callbacks are built before the sheet exists, so they share a pointer that is filled in
    // after construction. It turns null when the sheet is deleted, and then this does nothing.
    auto end = [shown] {
        if (RecipeEditorSheet *sheet = *shown) {
            // The result code is the same for Save and Cancel, so only the callbacks tell them
            // apart. `done` does not go through `reject`, so the cancel callback is not called
            // from here.
            sheet->done(QDialog::Rejected);
            // This runs inside a callback that the sheet itself stores. Deleting the sheet at once
            // would destroy that callback before it calls the caller's handler.
            sheet->deleteLater();
        }
    };
    auto *sheet = new RecipeEditorSheet(
        recipe, isNew,
        [end, onSave = std::move(onSave)](const WorkflowRecipe &saved) {
            end();
            onSave(saved);
        },
        [end, onCancel = std::move(onCancel)] {
            end();
            onCancel();
        },
        parent ? parent->window() : nullptr);
    *shown = sheet;
    sheet->show();
}

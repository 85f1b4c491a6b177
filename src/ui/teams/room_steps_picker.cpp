/*
 * Shows on a capsule button which recipe a board's scope follows, and lets the person change it in
 * a popover. The store holds the truth: refresh() reads the scope's active recipe into m_armed,
 * and the label, colours and checkmark all follow from that. A click builds the popover the first
 * time and refills its rows at each opening. Every row acts through choose(), which closes the
 * popover, runs the action and refreshes; the store's signals lead to the same refresh.
 */
#include "ui/teams/room_steps_picker.h"

#include "tallowin_kit/clock.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/kit/window_placement.h"
#include "ui/teams/recipe_editor_sheet.h"
#include "ui/teams/steps_blank.h"
#include "ui/teams/steps_controls.h"

#include <QPainter>
#include <QVBoxLayout>

namespace steps_picker {

QColor alpha(const DynamicColor &color, const QWidget *widget, qreal opacity)
{
    // The colour is resolved for the widget at each call, and the given opacity then replaces
    // whatever alpha it had.
    QColor made = color.resolve(widget);
    made.setAlphaF(opacity);
    return made;
}

// A thin hairline with 4 px above and below.
class PickerDivider final : public QWidget
{
public:
    PickerDivider() { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(0, 4, width(), 1), Tokens::hairline.resolve(this));
    }
};

} // namespace steps_picker

using namespace steps_picker;

RoomStepsPickerRow::RoomStepsPickerRow(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RoomStepsPickerRow::setRow(const QString &title, const QString &subtitle, bool selected)
{
    setText(title);
    m_subtitle = subtitle;
    m_selected = selected;
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // Gaining or losing a subtitle changes the row's height, so the layout must measure it again.
    updateGeometry();
    update();
}

QSize RoomStepsPickerRow::sizeHint() const
{
    // Measured in the medium weight for unselected rows too, so selecting a row does not alter its
    // height.
    const int title = QFontMetrics(kitFont(Tokens::typeCallout, QFont::Medium)).height();
    const int subtitle
        = m_subtitle.isEmpty() ? 0 : 1 + QFontMetrics(kitFont(Tokens::typeCaption)).height();
    // 244 is the popover's 260 px less its 8 px margins. The subtitle's height includes the 1 px
    // that separates it from the title.
    return {244, 5 + title + subtitle + 5};
}

void RoomStepsPickerRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected || isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        // Selection outranks hover and press: a selected row keeps 0.14 whatever the mouse does.
        painter.setBrush(alpha(Tokens::accent, this, m_selected ? 0.14 : 0.06));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // A selected row gives up 19 px for the checkmark and the space before it. At 244 px the text
    // is 209 px wide when selected and 228 px otherwise.
    const int right = width() - 8 - (m_selected ? 11 + 8 : 0);
    const QFont titleFont
        = kitFont(Tokens::typeCallout, m_selected ? QFont::Medium : QFont::Normal);
    const QFontMetrics titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(Tokens::ink.resolve(this));
    const QRect title(8, 5, right - 8, titleMetrics.height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, title.width()));
    if (!m_subtitle.isEmpty()) {
        const QFont captionFont = kitFont(Tokens::typeCaption);
        const QFontMetrics captionMetrics(captionFont);
        painter.setFont(captionFont);
        painter.setPen(Tokens::inkTertiary.resolve(this));
        // QRect::bottom() is the last row of pixels inside the rectangle, so adding 2 leaves a 1
        // px gap, the same one sizeHint() counts.
        const QRect line(8, title.bottom() + 2, right - 8, captionMetrics.height());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         captionMetrics.elidedText(m_subtitle, Qt::ElideRight, line.width()));
    }
    if (m_selected)
        paintKitIcon(painter, QRectF(width() - 8 - 11, (height() - 11) / 2.0, 11, 11),
                     QStringLiteral("checkmark"), Tokens::accent.resolve(this));
}

RoomStepsPicker::RoomStepsPicker(QString scope, WorkflowRecipeStore &store, DashboardRouter &router,
                                 RecipeEditorSheetOpening &editor, const TallowinKit::Clock &clock,
                                 QWidget *parent)
    : QAbstractButton(parent)
    , m_scope(std::move(scope))
    , m_store(store)
    , m_router(router)
    , m_editor(editor)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("board.stepsPicker"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(kitFont(Tokens::typeCaption, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &RoomStepsPicker::togglePopover);
    // One signal covers changes to the recipes, the other a change in which one a scope follows.
    // The label and the rows depend on both.
    connect(&m_store, &WorkflowRecipeStore::recipesChanged, this, &RoomStepsPicker::refresh);
    connect(&m_store, &WorkflowRecipeStore::activeByScopeChanged, this, &RoomStepsPicker::refresh);
    refresh();
}

RoomStepsPicker::~RoomStepsPicker()
{
    // Created without a parent, so it is deleted here. The guarded pointer is null if the popover
    // was never built or is already gone.
    delete m_popover;
}

QString RoomStepsPicker::subtitle(const WorkflowRecipe &recipe)
{
    const qsizetype n = recipe.phases.size();
    // The plural ending and the id go in through one arg() call, so a "%" sequence in the id is
    // not taken for a placeholder. One step gives "1 step" and three give "3 steps".
    return QStringLiteral("%1 step%2 \u00b7 /%3")
        .arg(n)
        .arg(n == 1 ? QString() : QStringLiteral("s"), recipe.id);
}

void RoomStepsPicker::refresh()
{
    m_armed = m_store.activeRecipe(m_scope);
    setText(m_armed ? QStringLiteral("Steps \u00b7 ") + m_armed->name : QStringLiteral("Steps"));
    setAccessibleName(text());
    setToolTip(plainToolTip(m_armed ? QStringLiteral("This board follows ") + m_armed->name
                                    + QStringLiteral(". Click to change.")
                                    : QStringLiteral("Give this board Steps to follow")));
    updateGeometry();
    update();
    // Before the first opening m_none and m_listRows do not exist yet, so the rows can be
    // refreshed only once the popover is built.
    if (m_popover)
        refreshRows();
}

QFrame *RoomStepsPicker::popover() const
{
    // A hidden popover counts as none although the object is kept, which is how togglePopover()
    // tells whether to close or open.
    return m_popover && m_popover->isVisible() ? m_popover.data() : nullptr;
}

QSize RoomStepsPicker::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Padding, label, gap, chevron and padding, in the order paintEvent() lays them out: a 60 px
    // label makes the button 96 px wide.
    return {12 + metrics.horizontalAdvance(text()) + 4 + 8 + 12, 26};
}

void RoomStepsPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1 px outline inside. At 26 px high the capsule is 25
    // px, and the radius of 12.5 rounds its ends fully.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    QColor foreground;
    if (m_armed) {
        foreground = Tokens::accent.resolve(this);
        painter.setBrush(alpha(Tokens::accent, this, 0.10));
        painter.setPen(QPen(alpha(Tokens::accent, this, 0.55), 1));
    } else {
        foreground = Tokens::inkSecondary.resolve(this);
        painter.setBrush(Tokens::cardRaised.resolve(this));
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    }
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setPen(foreground);
    painter.setFont(font());
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    painter.drawText(QRect(12, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    QColor chevron = foreground;
    chevron.setAlphaF(0.7);
    paintKitIcon(painter, QRectF(12 + textWidth + 4, (height() - 8) / 2.0, 8, 8),
                 QStringLiteral("chevron.down"), chevron);
}

void RoomStepsPicker::togglePopover()
{
    if (popover()) {
        m_popover->hide();
        return;
    }
    if (!m_popover)
        buildPopover();
    // Done at each opening, after m_none and the list layout exist, so that the popover is sized
    // for its current rows.
    refreshRows();
    m_popover->adjustSize();
    // Below the control, left edges aligned, where there is room.
    WindowPlacement::placePopover(m_popover, this, 4, WindowPlacement::Side::BelowLeading);
    m_popover->show();
}

void RoomStepsPicker::buildPopover()
{
    m_popover = new StepsPopover(Tokens::card);
    m_popover->setObjectName(QStringLiteral("board.stepsPicker.popover"));
    m_popover->setFixedWidth(260);
    auto *stack = new QVBoxLayout(m_popover);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(2);
    m_none = new RoomStepsPickerRow;
    m_none->setObjectName(QStringLiteral("board.stepsPicker.none"));
    connect(m_none, &QAbstractButton::clicked, this,
            [this] { choose([this] { m_store.disarm(m_scope); }); });
    stack->addWidget(m_none);
    stack->addWidget(new PickerDivider);
    // An empty layout holding the place between the two dividers; refreshRows() puts the recipes
    // here, so they stay between "None" and "New Steps…".
    m_listRows = new QVBoxLayout;
    m_listRows->setSpacing(2);
    stack->addLayout(m_listRows);
    stack->addWidget(new PickerDivider);
    auto *create = new RoomStepsPickerRow;
    create->setObjectName(QStringLiteral("board.stepsPicker.new"));
    create->setRow(QStringLiteral("New Steps\u2026"), QString(), false);
    connect(create, &QAbstractButton::clicked, this, [this] { choose([this] { newSteps(); }); });
    stack->addWidget(create);
    auto *settings = new RoomStepsPickerRow;
    settings->setObjectName(QStringLiteral("board.stepsPicker.settings"));
    settings->setRow(QStringLiteral("Edit in Settings\u2026"), QString(), false);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        choose([this] {
            // Set before select(), so the section is already in place when the destination
            // changes.
            m_router.pendingSettingsSection = QStringLiteral("recipes");
            m_router.select(AppDestination::Settings);
        });
    });
    stack->addWidget(settings);
}

void RoomStepsPicker::refreshRows()
{
    m_none->setRow(QStringLiteral("None"), QString(), !m_armed);
    // The click handlers index into this copy, so it and the rows have to be updated together.
    m_shown = m_store.recipes();
    while (m_rows.size() > m_shown.size())
        delete m_rows.takeLast();
    while (m_rows.size() < m_shown.size()) {
        auto *row = new RoomStepsPickerRow;
        const qsizetype index = m_rows.size();
        // Captures the position and not a recipe, because the row is reused for whatever recipe
        // stands there after the next refresh.
        connect(row, &QAbstractButton::clicked, this, [this, index] {
            if (index >= m_shown.size())
                return;
            // A copy is needed: a store signal sent during arm() leads back here and replaces
            // m_shown, and a reference into the old list would be left dangling.
            const WorkflowRecipe chosen = m_shown.at(index);
            choose([this, chosen] { m_store.arm(chosen, m_scope, m_clock.now()); });
        });
        m_listRows->addWidget(row);
        m_rows.append(row);
    }
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        const WorkflowRecipe &recipe = m_shown.at(i);
        // Set again on each pass, since a reused row may now stand for another recipe.
        m_rows.at(i)->setObjectName(QStringLiteral("board.stepsPicker.pick.")
                                    + accessibilitySlug(recipe.id));
        // Compared by id, so recipes that share a name are not both ticked.
        m_rows.at(i)->setRow(recipe.name, subtitle(recipe), m_armed && m_armed->id == recipe.id);
    }
    if (m_popover)
        m_popover->adjustSize();
}

void RoomStepsPicker::choose(const std::function<void()> &action)
{
    // Hidden before the action runs, so the popover is not left over an editor or page the action
    // opens.
    if (m_popover)
        m_popover->hide();
    action();
    // For "New Steps…" this does not wait for a save, which is why the save callback in newSteps()
    // refreshes again.
    refresh();
}

void RoomStepsPicker::newSteps()
{
    m_creating = blankSteps();
    // The editor may answer after this button has been destroyed. The guarded pointer then reads
    // null and both callbacks do nothing.
    QPointer<RoomStepsPicker> self(this);
    m_editor.open(
        this, *m_creating, true,
        [self](const WorkflowRecipe &saved) {
            if (!self)
                return;
            // Stored first and armed second, so the recipe is handed to the store before the scope
            // is set to follow it.
            self->m_store.saveCustom(saved);
            self->m_store.arm(saved, self->m_scope, self->m_clock.now());
            self->m_creating.reset();
            self->refresh();
        },
        [self] {
            // Ending without a save only drops the draft; nothing is stored and the board keeps
            // the steps it had.
            if (self)
                self->m_creating.reset();
        });
}

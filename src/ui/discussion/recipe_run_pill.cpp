/*
 * Draws the capsule that names the recipe being followed and opens a popover with its steps. The
 * guarded pointer to the popover is the single record of whether it is open: togglePhases sets or
 * clears it, Qt clears it when the popover is destroyed, and refreshName reads it to choose the
 * chevron. So refreshName has to run after each such change. The dismiss button just calls the
 * owner's callback.
 */
#include "ui/discussion/recipe_run_pill.h"

#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/window_placement.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The popover closes by itself on a click outside; the pill then forgets it.
class RecipeStepsPopover final : public QWidget
{
public:
    explicit RecipeStepsPopover(QWidget *parent)
        : QWidget(parent, Qt::Popup)
    {
        // Closing also deletes the popover, so each opening builds a new one.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Tokens::card.resolve(this));
        p.setPen(QPen(Tokens::hairline.resolve(this), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

} // namespace

// Builds the content under the given parent, which then owns it. The fixed width of 300 less two
// margins of 16 leaves 268 for text, and the wrapped labels get their heights from that.
QWidget *recipeStepsView(const WorkflowRecipe &recipe, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setFixedWidth(RecipeRunPill::popoverWidth);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *title = new TWText(QStringLiteral("Steps: ") + recipe.name, {13, QFont::Medium},
                             Tokens::ink, view);
    title->setWordWrap(true);
    column->addWidget(title);
    // An empty summary gets no label, since even a blank one would add the column's spacing. Empty
    // phase details are left out in the same way.
    if (!recipe.summary.isEmpty()) {
        auto *summary = new TWText(recipe.summary, Tokens::typeCaption, Tokens::inkSecondary, view);
        summary->setWordWrap(true);
        column->addWidget(summary);
    }
    auto *steps = new QGridLayout;
    steps->setHorizontalSpacing(8);
    steps->setVerticalSpacing(8);
    // Step numbers are right-aligned in a column at least 16 wide. With the gap of 8, that leaves
    // up to 268 - 16 - 8 = 244 for the phase text.
    steps->setColumnMinimumWidth(0, 16);
    for (int i = 0; i < recipe.phases.size(); ++i) {
        const WorkflowRecipe::Phase &phase = recipe.phases.at(i);
        // Rows count from 0 and the shown numbers from 1, so the phase at index 0 reads "1".
        auto *number = new TWText(QString::number(i + 1), {12, QFont::Normal, true},
                                  Tokens::inkTertiary, view);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        steps->addWidget(number, i, 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(1);
        auto *phaseTitle = new TWText(phase.title, {12, QFont::Medium}, Tokens::ink, view);
        phaseTitle->setWordWrap(true);
        lines->addWidget(phaseTitle);
        if (!phase.detail.isEmpty()) {
            auto *detail
                = new TWText(phase.detail, Tokens::typeCaption, Tokens::inkSecondary, view);
            detail->setWordWrap(true);
            lines->addWidget(detail);
        }
        steps->addLayout(lines, i, 1);
    }
    steps->setColumnStretch(1, 1);
    column->addLayout(steps);
    auto *footer = new TWText(QStringLiteral("Steps are guidance — the team adapts if one doesn't "
                                             "fit. Progress is on the board."),
                              Tokens::typeCaption, Tokens::inkTertiary, view);
    footer->setWordWrap(true);
    column->addWidget(footer);
    return view;
}

RecipeRunPill::RecipeRunPill(WorkflowRecipe recipe, Required<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
    , m_recipe(std::move(recipe))
    , m_onDismiss(std::move(onDismiss))
    , m_name(new QPushButton(this))
    , m_dismiss(new QPushButton(this))
{
    setObjectName(QStringLiteral("chat.recipePill"));
    setFixedHeight(28);
    // The pill is as wide as its content. With a name 60 wide the name button is 100, and the pill
    // is 12 + 100 + 8 + 18 + 12 = 150.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    // The alpha is cut to a whole number: 0.18 * 255 = 45.9 becomes 45.
    shadow->setColor(QColor(0, 0, 0, int(0.18 * 255)));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    m_name->setFlat(true);
    m_name->setCursor(Qt::PointingHandCursor);
    m_name->setObjectName(QStringLiteral("chat.recipePill.steps"));
    connect(m_name, &QPushButton::clicked, this, &RecipeRunPill::togglePhases);
    row->addWidget(m_name);
    m_dismiss->setFlat(true);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->setObjectName(QStringLiteral("chat.recipePill.dismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Stop following ") + m_recipe.name);
    m_dismiss->setIcon(kitIcon(QStringLiteral("xmark"), 9, Tokens::inkTertiary));
    m_dismiss->setIconSize(QSize(9, 9));
    m_dismiss->setFixedSize(18, 18);
    // The pill does not hide or remove itself here; what follows is up to the callback.
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_onDismiss(); });
    row->addWidget(m_dismiss);
    refreshName();
}

// The popover's destroyed signal calls refreshName, which uses members that are gone by the time
// QWidget deletes its children. So the connections are cut first and the popover is deleted here.
// Searching the children also finds a popover that togglePhases has closed and forgotten but Qt
// has not yet deleted.
RecipeRunPill::~RecipeRunPill()
{
    // A popover closing on its own goes with the pill; its end must not redraw a pill in teardown.
    for (QWidget *popover : findChildren<RecipeStepsPopover *>(Qt::FindDirectChildrenOnly))
        disconnect(popover, nullptr, this, nullptr);
    delete m_popover;
}

void RecipeRunPill::refreshName()
{
    // Symbol, name and chevron drawn as one accent-coloured label.
    const QColor accent = Tokens::accent.resolve(this);
    const qreal ratio = devicePixelRatioF();
    const QFont font = kitFont(Tokens::typeCaption, QFont::Medium);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(m_recipe.name);
    // Icon, gap, text, gap, chevron. A name 60 wide gives 96: the text starts at 19 and the
    // chevron fills 87 to 96.
    const int width = 11 + 8 + textWidth + 8 + 9;
    // The pixmap is sized in device pixels, so a label of 96 by 16 at ratio 2 gets 192 by 32.
    // Setting the ratio lets the drawing below stay in logical units.
    QPixmap label(QSize(width, 16) * ratio);
    label.setDevicePixelRatio(ratio);
    label.fill(Qt::transparent);
    QPainter p(&label);
    p.setRenderHint(QPainter::Antialiasing);
    paintKitIcon(p, QRectF(0, 2.5, 11, 11), QStringLiteral("list.number"), accent);
    p.setFont(font);
    p.setPen(accent);
    // The extra 1 leaves slack for the advance having been rounded to a whole number.
    p.drawText(QRectF(19, 0, textWidth + 1, 16), Qt::AlignVCenter, m_recipe.name);
    p.setOpacity(0.75);
    paintKitIcon(p, QRectF(19 + textWidth + 8, 3.5, 9, 9),
                 showsPhases() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                 accent);
    // Painting must end before the pixmap is copied into an icon.
    p.end();
    m_name->setIcon(QIcon(label));
    m_name->setIconSize(QSize(width, 16));
    // The name is part of a picture, so assistive tools need it as text.
    m_name->setAccessibleName(m_recipe.name);
    m_name->setFixedSize(width + 4, 22);
}

void RecipeRunPill::togglePhases()
{
    // Closing merely schedules the deletion, so the pointer would still be set at this moment. It
    // is cleared by hand so that refreshName draws the closed chevron.
    if (m_popover) {
        m_popover->close();
        m_popover = nullptr;
        refreshName();
        return;
    }
    auto *popover = new RecipeStepsPopover(this);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(recipeStepsView(m_recipe, popover));
    // This covers a popover that closes on an outside click. Qt clears guarded pointers before it
    // emits destroyed, so refreshName already sees it as closed. After a close through
    // togglePhases it runs once more, harmlessly, as it reads the current state.
    connect(popover, &QObject::destroyed, this, [this] { refreshName(); });
    m_popover = popover;
    // The size must be settled before the popover is placed against the name button.
    popover->adjustSize();
    WindowPlacement::placePopover(popover, m_name, 6, WindowPlacement::Side::BelowLeading);
    popover->show();
    refreshName();
}

void RecipeRunPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Tokens::surface.resolve(this));
    p.setPen(QPen(withAlpha(Tokens::accent.resolve(this), 0.4), 1));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as radius makes the ends round: 28 less the inset is 27, so 13.5.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

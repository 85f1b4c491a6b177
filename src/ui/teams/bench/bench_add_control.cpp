/*
 * Draws the plus square, or the warning triangle that takes its place, and turns clicks and menu
 * picks into add, re-cast and set-up signals. Facts come in through the constructor or setFacts;
 * refresh derives one choice from them, and that choice decides the tooltip, the menu and the
 * button's popup mode. The button reads its look back from the popup mode, so the two cannot
 * disagree. Nothing is added here: whoever receives the signals does that.
 */
#include "ui/teams/bench/bench_add_control.h"

#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace {

// The plus square: an outlined 26-pixel square whose whole face is the hit area.
class BenchPlusButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    // The base paint is not called, so no style frame or menu arrow appears. InstantPopup, which
    // refresh sets for the warning menu, selects the triangle and drops the outline.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool menu = popupMode() == QToolButton::InstantPopup;
        if (!menu) {
            painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        const int side = menu ? 11 : 12;
        const QColor color = (menu ? Tokens::warning : Tokens::accent).resolve(this);
        const QPixmap icon = kitSymbolPixmap(
            menu ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("plus"), side, color,
            color, SymbolWeight::Regular, devicePixelRatioF());
        // The pixmap's size is in device pixels, so it is divided by its ratio before centring: 24
        // pixels at ratio 2 are 12 units, drawn 7 in from each edge of the 26-unit button.
        const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                           icon);
    }
};

} // namespace

BenchAddControl::BenchAddControl(const QString &teamId, const BenchRowFacts &facts, QWidget *parent)
    : QWidget(parent)
    , m_teamId(teamId)
    , m_facts(facts)
    , m_button(new BenchPlusButton(this))
    , m_menu(new QMenu(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_button->setFixedSize(26, 26);
    m_button->setCursor(Qt::PointingHandCursor);
    m_menu->setObjectName(QStringLiteral("bench.addMenu"));
    // A WarningMenu choice matches neither branch, as its signals come from the menu's own
    // actions.
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_choice.form == BenchAddChoice::Form::RecastAndAdd)
            Q_EMIT recastAndAddRequested(m_choice.recastKind, m_facts.recipe);
        else if (m_choice.form == BenchAddChoice::Form::Add)
            Q_EMIT addRequested(m_facts.recipe);
    });
    refresh();
}

void BenchAddControl::setFacts(const BenchRowFacts &facts)
{
    if (facts == m_facts)
        return;
    m_facts = facts;
    refresh();
}

void BenchAddControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        m_button->update();
}

void BenchAddControl::refresh()
{
    m_choice = BenchAddChoice::of(m_facts);
    setObjectName(teamBenchAddID(m_teamId, m_facts.recipe.id));
    m_button->setToolTip(plainToolTip(m_choice.toolTip));
    m_button->setAccessibleName(m_choice.toolTip);
    m_menu->clear();
    const bool menu = m_choice.form == BenchAddChoice::Form::WarningMenu;
    m_button->setMenu(menu ? m_menu : nullptr);
    m_button->setPopupMode(menu ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
    for (const BenchAddChoice::Item &item : m_choice.items) {
        using Action = BenchAddChoice::Item::Action;
        if (item.action == Action::Divider) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(literalButtonText(item.title));
        // The item is captured by copy because the next refresh replaces m_choice, while m_facts
        // is read when the action fires.
        connect(action, &QAction::triggered, this, [this, item] {
            switch (item.action) {
            case Action::RecastAndAdd:
                Q_EMIT recastAndAddRequested(item.kind, m_facts.recipe);
                break;
            case Action::SetUp:
                Q_EMIT setUpRequested(item.kind);
                break;
            case Action::AddAnyway:
                Q_EMIT addRequested(m_facts.recipe);
                break;
            case Action::Divider:
                break;
            }
        });
    }
    m_button->update();
}

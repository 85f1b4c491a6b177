/*
 * Turns pointer input and accessible actions into a split fraction, and paints the divider. A
 * press sets m_pressed, a long enough move sets m_dragging, and a release emits committed only
 * after a real drag. Drags, the double-click reset and adjust() all go through setSplit, which
 * fits the fraction to m_width, stores it in m_layout and emits layoutStateChanged. The content
 * width and the layout therefore have to be set before input arrives.
 */
#include "ui/rooms/interior/room_split_handle.h"

#include "ui/kit/tokens.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double adjustStep = 0.05;

// The handle as accessibility sees it: a splitter that can be made larger or smaller.
class AccessibleSplitHandle final : public QAccessibleWidget
{
public:
    explicit AccessibleSplitHandle(RoomSplitHandle *handle)
        : QAccessibleWidget(handle, QAccessible::Splitter, QStringLiteral("Resize chat and board"))
    { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Help)
            return QStringLiteral("Drag to resize, or double-click to reset");
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    QString localizedActionDescription(const QString &name) const override
    {
        if (name == increaseAction())
            return QStringLiteral("Widen the chat");
        if (name == decreaseAction())
            return QStringLiteral("Narrow the chat");
        return QAccessibleWidget::localizedActionDescription(name);
    }
    void doAction(const QString &name) override
    {
        // The cast holds because the constructor takes nothing but a RoomSplitHandle.
        auto *handle = static_cast<RoomSplitHandle *>(widget());
        if (name == increaseAction())
            handle->adjust(adjustStep);
        else if (name == decreaseAction())
            handle->adjust(-adjustStep);
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt also offers a factory objects of other classes, so the name and widget checks come before the
// cast; null leaves the object to other factories.
QAccessibleInterface *accessibleSplitHandle(const QString &className, QObject *object)
{
    if (className == QLatin1String("RoomSplitHandle") && object && object->isWidgetType())
        return new AccessibleSplitHandle(static_cast<RoomSplitHandle *>(object));
    return nullptr;
}

} // namespace

RoomSplitHandle::RoomSplitHandle(QWidget *parent)
    : QWidget(parent)
{
    // A static's initializer runs once per process, so the factory is installed a single time
    // however many handles are made.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleSplitHandle);
        return true;
    }();
    Q_UNUSED(installed)
    setObjectName(QStringLiteral("room.splitHandle"));
    setAccessibleName(QStringLiteral("Resize chat and board"));
    setAccessibleDescription(QStringLiteral("Drag to resize, or double-click to reset"));
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_Hover);
    setFixedWidth(int(RoomLayoutState::splitHandleWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize RoomSplitHandle::sizeHint() const
{
    return {int(RoomLayoutState::splitHandleWidth), 120};
}

void RoomSplitHandle::setContentWidth(double width)
{
    m_width = width;
}

void RoomSplitHandle::setLayoutState(const RoomLayoutState &layout)
{
    m_layout = layout;
}

void RoomSplitHandle::setSplit(double fraction)
{
    // The fitted value is stored, not the requested one, so the next adjust() steps from the share
    // in use: 0.50 plus 0.05 asks for 0.55, which then goes through the fit.
    m_layout.splitFraction = RoomLayoutState::fittedSplitFraction(fraction, m_width);
    Q_EMIT layoutStateChanged(m_layout);
}

void RoomSplitHandle::adjust(double step)
{
    setSplit(m_layout.splitFraction + step);
    Q_EMIT committed();
}

double RoomSplitHandle::containerX(const QPointF &local) const
{
    // The handle moves as the split changes, so its own x cannot place the pointer among the
    // panes; the parent's x can.
    const QWidget *container = parentWidget();
    return container ? mapTo(container, local).x() : local.x();
}

void RoomSplitHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press alone edits nothing: it records where the drag threshold is measured from.
    m_pressed = true;
    m_pressAt = event->position();
    event->accept();
}

void RoomSplitHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return QWidget::mouseMoveEvent(event);
    // A move shorter than the threshold is no drag.
    if (!m_dragging && QLineF(m_pressAt, event->position()).length() < dragThreshold)
        return;
    // Entered once per drag. From here the threshold no longer applies, so moving back towards the
    // press point still edits the split.
    if (!m_dragging) {
        m_dragging = true;
        update();
    }
    // With a content width of 800, a pointer at container x 480 asks for 0.6 before fitting. The
    // floor of 1.0 prevents a division by zero while the width is still 0.
    setSplit(containerX(event->position()) / std::max(1.0, m_width));
    event->accept();
}

void RoomSplitHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    event->accept();
    // A plain click ends here and commits nothing.
    if (!m_dragging)
        return;
    m_dragging = false;
    update();
    Q_EMIT committed();
}

void RoomSplitHandle::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Qt sends one more release after a double-click; with m_pressed cleared, it goes to the base
    // class and does not commit a second time.
    m_pressed = false;
    m_dragging = false;
    event->accept();
    setSplit(RoomLayoutState::defaultSplitFraction);
    Q_EMIT committed();
}

void RoomSplitHandle::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void RoomSplitHandle::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void RoomSplitHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = m_dragging || m_hovering;
    const QRectF bounds = rect();
    const double centre = bounds.center().x();

    QColor line = active ? Tokens::accent.resolve(this) : Tokens::hairline.resolve(this);
    if (active)
        line.setAlphaF(0.6);
    const double lineWidth = active ? 2 : 1;
    // At a width of 11 the centre is 5.5, so the idle line covers x 5 to 6 and the active one 4.5
    // to 6.5.
    painter.fillRect(QRectF(centre - lineWidth / 2, 0, lineWidth, bounds.height()), line);

    QColor grip = active ? Tokens::accent.resolve(this) : Tokens::inkTertiary.resolve(this);
    if (!active)
        grip.setAlphaF(0.55);
    const double gripWidth = active ? 4 : 3;
    const QRectF capsule(centre - gripWidth / 2, bounds.center().y() - 15, gripWidth, 30);
    QPainterPath path;
    path.addRoundedRect(capsule, gripWidth / 2, gripWidth / 2);
    painter.fillPath(path, grip);
}

#include "ui/kit/focus_ring.h"

#include "ui/kit/tokens.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace {

// The ring itself: a child of the focused control's window, over everything else in it, that
// takes no clicks and is shaped to the ring, so what lies under it draws and is pressed as before.
class FocusMark final : public QWidget
{
public:
    explicit FocusMark(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("kit.focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setRadius(qreal radius)
    {
        if (radius == m_radius)
            return;
        m_radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::focusRing.resolve(this), FocusRing::thickness));
        painter.setBrush(Qt::NoBrush);
        const qreal half = FocusRing::thickness / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius,
                                m_radius);
    }

private:
    qreal m_radius = 0;
};

constexpr char ringAroundProperty[] = "kitFocusRingAround";
constexpr int outset = FocusRing::gap + FocusRing::thickness;

// The control a ring around `focus` goes around: the ancestor it names, while it is one.
QWidget *ringedControl(QWidget *focus)
{
    const QVariant named = focus->property(ringAroundProperty);
    if (!named.isValid())
        return focus;
    // Compared, never followed: the named control may be gone.
    const QObject *wanted = named.value<QObject *>();
    for (QWidget *up = focus->parentWidget(); up; up = up->parentWidget())
        if (up == wanted)
            return up;
    return focus;
}

// A popup shows its own current item; a tooltip takes no focus a person moves.
bool ringedIn(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip;
}

// Where in `window` a ring around `control` can show: inside every scrolled view around it.
QRect shownArea(const QWidget *control, const QWidget *window)
{
    QRect area = window->rect();
    for (const QWidget *up = control->parentWidget(); up && up != window; up = up->parentWidget()) {
        const auto *scroll = qobject_cast<const QAbstractScrollArea *>(up->parentWidget());
        if (scroll && scroll->viewport() == up)
            area &= QRect(up->mapTo(window, QPoint()), up->size());
    }
    return area;
}

// The area of a rounded rectangle, to the pixel.
QRegion roundedRegion(const QRect &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

bool movesTheRing(QEvent::Type type)
{
    switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        return true;
    default:
        return false;
    }
}

} // namespace

FocusRing::FocusRing(QApplication &app)
{
    app.installEventFilter(this);
    connect(&app, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
}

FocusRing::~FocusRing()
{
    delete m_mark.data();
}

QWidget *FocusRing::marked() const
{
    return m_mark && m_mark->isVisible() ? m_control.data() : nullptr;
}

QRegion FocusRing::markedArea() const
{
    return marked() ? m_mark->mask().translated(m_mark->pos()) : QRegion();
}

void FocusRing::ringAround(QWidget *focusable, QWidget *control)
{
    focusable->setProperty(ringAroundProperty,
                           QVariant::fromValue(static_cast<QObject *>(control)));
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Seen before the focus moves, so the control it lands on gets the ring.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            m_keyboard = true;
        break;
    }
    case QEvent::FocusIn:
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::ShortcutFocusReason && !m_keyboard) {
            m_keyboard = true;
            follow(QApplication::focusWidget());
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        if (m_keyboard) {
            m_keyboard = false;
            hide();
        }
        break;
    default:
        if (m_mark && movesTheRing(event->type()) && isFollowed(watched))
            place();
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool FocusRing::isFollowed(const QObject *object) const
{
    return std::any_of(m_followed.cbegin(), m_followed.cend(),
                       [object](const QPointer<QWidget> &widget) { return widget == object; });
}

void FocusRing::follow(QWidget *focus)
{
    m_followed.clear();
    m_control = focus ? ringedControl(focus) : nullptr;
    if (!m_control || !m_keyboard || !ringedIn(m_control->window())) {
        m_control = nullptr;
        hide();
        return;
    }
    for (QWidget *up = m_control; up; up = up->parentWidget()) {
        m_followed.append(up);
        if (up->isWindow())
            break;
    }
    place();
}

void FocusRing::place()
{
    if (!m_control || !m_keyboard || !m_control->isVisible()) {
        hide();
        return;
    }
    QWidget *window = m_control->window();
    const QRect control(m_control->mapTo(window, QPoint()), m_control->size());
    const QRect shown = shownArea(m_control, window);
    // Just outside the control; inside its edge where that would be cut off (a list filling its
    // scrolled view, a control at the window's edge).
    const QRect outside = control.adjusted(-outset, -outset, outset, outset);
    const bool within = !shown.contains(outside);
    const QRect ring = within ? control : outside;
    const int side = std::min(m_control->width(), m_control->height());
    const qreal radius = std::min(8, side / 2) + (within ? 0 : outset);
    // Only the ring's own band is the mark's: what lies inside it is drawn and pressed as ever.
    QRegion band
        = roundedRegion(ring, radius)
              .subtracted(roundedRegion(ring.adjusted(thickness, thickness, -thickness, -thickness),
                                        std::max<qreal>(0, radius - thickness)));
    band &= shown;
    if (band.isEmpty()) {
        hide();
        return;
    }
    if (!m_mark)
        m_mark = new FocusMark(window);
    else if (m_mark->parentWidget() != window)
        m_mark->setParent(window);
    static_cast<FocusMark *>(m_mark.data())->setRadius(radius);
    m_mark->setGeometry(ring);
    m_mark->setMask(band.translated(-ring.topLeft()));
    m_mark->raise();
    m_mark->show();
}

void FocusRing::hide()
{
    if (m_mark)
        m_mark->hide();
}

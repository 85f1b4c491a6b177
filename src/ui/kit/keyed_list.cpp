/*
 * Filters the events of an item view and its viewport so that keys and clicks end in one action,
 * and keeps a ring over the current row while the keyboard is in use. Events set or clear m_keyed,
 * and placeMark works out from that flag and the view's present state whether the ring shows and
 * where. After keys, focus changes, scrolling and model changes placeMark is queued, so it reads
 * the view once the view has dealt with the event itself.
 */
#include "ui/kit/keyed_list.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/tokens.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// The mark of the current row: a ring in the focus colour just inside the row, over the row's own
// drawing, taking no clicks.
class CurrentRowMark final : public QWidget
{
public:
    explicit CurrentRowMark(QWidget *viewport)
        : QWidget(viewport)
    {
        setObjectName(QStringLiteral("kit.currentRow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::focusRing.resolve(this), FocusRing::thickness));
        // A pen is centred on its path, so the path is inset by half the thickness to keep the
        // whole stroke inside the widget: a thickness of 2 insets it by 1.
        const qreal half = FocusRing::thickness / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 6, 6);
    }
};

bool movesTheCurrentRow(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// The shared test for a row that can be acted on: open, the key handling, the search on focus and
// placeMark use it, so a disabled row is neither opened nor ringed.
bool opensRow(const QModelIndex &index)
{
    return index.isValid() && (index.flags() & Qt::ItemIsEnabled);
}

} // namespace

KeyedList::KeyedList(QAbstractItemView *view, Open open, Kind kind)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_open(std::move(open))
    , m_kind(kind)
{
    setObjectName(QStringLiteral("kit.keyedList"));
    // Keys and focus changes arrive at the view itself, mouse presses and resizes at its viewport,
    // so both are watched.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    if (kind == Kind::Opens)
        connect(view, &QAbstractItemView::clicked, this, &KeyedList::open);
    // Placed a turn later: a model the view owns says it reset as it goes, while the view is
    // being taken down and no view's call may be made; the mark goes with the view before then.
    const auto later = Qt::QueuedConnection;
    // visualRect answers in viewport coordinates, so scrolling changes the current row's rectangle
    // and the mark has to be placed again.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &KeyedList::placeMark,
            later);
    // Attached once its model is set: the mark follows the rows as they change.
    if (QItemSelectionModel *selection = view->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this, &KeyedList::placeMark,
                later);
    if (QAbstractItemModel *model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &KeyedList::placeMark, later);
        connect(model, &QAbstractItemModel::layoutChanged, this, &KeyedList::placeMark, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &KeyedList::placeMark, later);
    }
}

KeyedList *KeyedList::attach(QAbstractItemView *view, Open open)
{
    return new KeyedList(view, std::move(open), Kind::Opens);
}

KeyedList *KeyedList::attachChoices(QAbstractItemView *view)
{
    return new KeyedList(
        view,
        [view](const QModelIndex &index) {
            // Toggle flips this index and leaves the other chosen rows as they are. The captured
            // view outlives the lambda, which is stored in a child of that view.
            view->selectionModel()->select(index, QItemSelectionModel::Toggle);
        },
        Kind::Chooses);
}

KeyedList *KeyedList::of(const QAbstractItemView *view)
{
    // A recursive search could return the KeyedList of another view nested inside this one.
    return view->findChild<KeyedList *>(QString(), Qt::FindDirectChildrenOnly);
}

QModelIndex KeyedList::markedRow() const
{
    return m_mark && m_mark->isVisible() ? m_view->currentIndex() : QModelIndex();
}

void KeyedList::open(const QModelIndex &index)
{
    // Clicks arrive here straight from the view's signal and need this check; the key path has
    // already made it.
    if (!opensRow(index))
        return;
    // The action may take the list down (a page left): the signal goes first.
    Q_EMIT opened(index);
    m_open(index);
}

bool KeyedList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Called at once rather than queued: with the flag cleared placeMark can do nothing
            // but hide the mark, so it does not matter that the view has yet to handle the press.
            m_keyed = false;
            placeMark();
        } else if (event->type() == QEvent::Resize) {
            placeMark();
        }
        return false;
    }
    if (watched != m_view)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad carries KeypadModifier, which would fail the NoModifier test
        // below. Other modifiers stay, so Shift+Return goes on to the view.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool spaceKey = key->key() == Qt::Key_Space && m_kind == Kind::Opens;
        if ((returnKey || spaceKey) && modifiers == Qt::NoModifier
            && opensRow(m_view->currentIndex())) {
            // Set before open, because the action may take the view down and this object with it;
            // no member is touched after the call.
            m_keyed = true;
            open(m_view->currentIndex());
            return true;
        }
        // Modifiers are not looked at here, so Shift+Down brings up the mark as Down does.
        if (movesTheCurrentRow(key->key())) {
            m_keyed = true;
            // Once the view has moved its current row.
            QMetaObject::invokeMethod(this, &KeyedList::placeMark, Qt::QueuedConnection);
        }
        return false;
    }
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Other reasons, such as a click or the window becoming active again, clear the flag, and
        // the mark stays away until a key sets it.
        m_keyed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason;
        if (m_keyed && !opensRow(m_view->currentIndex()) && m_view->model()) {
            // The keyboard arrives on the first row it can open.
            const QAbstractItemModel *model = m_view->model();
            for (int row = 0; row < model->rowCount(m_view->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, m_view->rootIndex());
                if (opensRow(index)) {
                    // NoUpdate moves the current row without selecting it, so tabbing into a list
                    // chooses nothing. If no top-level row is enabled, the current index stays as
                    // it was.
                    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                    break;
                }
            }
        }
        QMetaObject::invokeMethod(this, &KeyedList::placeMark, Qt::QueuedConnection);
        return false;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        // The flag is left alone; placeMark hides the mark because the view has lost the focus or
        // is no longer visible.
        QMetaObject::invokeMethod(this, &KeyedList::placeMark, Qt::QueuedConnection);
        return false;
    default:
        return false;
    }
}

void KeyedList::placeMark()
{
    const QModelIndex current = m_view->currentIndex();
    // An invalid index gives a null rectangle, which intersects nothing.
    const QRect row = current.isValid() ? m_view->visualRect(current) : QRect();
    const bool shows = m_keyed && m_view->hasFocus() && m_view->isVisible() && opensRow(current)
        && row.intersects(m_view->viewport()->rect());
    if (!shows) {
        if (m_mark)
            m_mark->hide();
        return;
    }
    // Made on first need as a child of the viewport, so the row's rectangle can be used
    // unconverted. The QPointer turns null if the viewport deletes the mark.
    if (!m_mark)
        m_mark = new CurrentRowMark(m_view->viewport());
    // A row at 0, 40 of 200 by 44 gives a mark at 1, 41 of 198 by 42.
    m_mark->setGeometry(row.adjusted(1, 1, -1, -1));
    m_mark->raise();
    m_mark->show();
}

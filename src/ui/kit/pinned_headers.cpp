/*
 * Keeps section headers in sight by laying them over placeholder slots. add() swaps a header for
 * its slot in the box layout; place() then computes each header's position from where its slot and
 * the section's end lie in the viewport. Scrolling calls place() directly, and moves, resizes,
 * shows and hides of the watched widgets reach it through the event filter.
 */
#include "ui/kit/pinned_headers.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

PinnedHeaders::PinnedHeaders(QScrollArea &area)
    : QObject(&area)
    , m_area(area)
{
    connect(area.verticalScrollBar(), &QScrollBar::valueChanged, this, &PinnedHeaders::place);
    area.viewport()->installEventFilter(this);
}

void PinnedHeaders::add(QWidget *header, QWidget *last)
{
    QWidget *parent = header->parentWidget();
    auto *layout = parent ? qobject_cast<QBoxLayout *>(parent->layout()) : nullptr;
    const int index = layout ? layout->indexOf(header) : -1;
    // A header that isn't directly in its parent's box layout is left as it was.
    if (index < 0)
        return;
    // The slot holds the header's place in the layout; the header lies over it.
    auto *slot = new QWidget(parent);
    slot->setObjectName(QStringLiteral("kit.headerSlot"));
    // The height is taken once from the size hint, and place() gives the header the slot's height.
    slot->setMinimumHeight(header->sizeHint().height());
    slot->setMaximumHeight(header->sizeHint().height());
    slot->setVisible(header->isVisibleTo(parent));
    // Inserted before the header is removed, so the slot gets exactly its index.
    layout->insertWidget(index, slot);
    layout->removeWidget(header);
    slot->installEventFilter(this);
    last->installEventFilter(this);
    m_pinned.append({header, slot, last, 0});
    header->raise();
    // Several adds in a row share one queued placement, which runs after the calling code has
    // returned to the event loop.
    if (!m_placeQueued) {
        m_placeQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_placeQueued = false;
                place();
            },
            Qt::QueuedConnection);
    }
}

void PinnedHeaders::clear()
{
    // The slots stay in their layouts and go with their parents.
    m_pinned.clear();
}

void PinnedHeaders::place()
{
    QWidget *viewport = m_area.viewport();
    for (Pinned &pinned : m_pinned) {
        if (!pinned.header || !pinned.slot)
            continue;
        const QRect slot = pinned.slot->geometry();
        const int top = pinned.slot->mapTo(viewport, QPoint(0, 0)).y();
        // With the section's last widget hidden, the slot is the whole section; `room` becomes 0
        // and the header doesn't pin.
        QWidget *last
            = pinned.last && pinned.last->isVisible() ? pinned.last.data() : pinned.slot.data();
        const int end = last->mapTo(viewport, QPoint(0, last->height())).y();
        // Pinned while the slot has scrolled above the top and the section still shows.
        const int room = std::max(0, end - top - slot.height());
        // With a slot 30 high at -50 and the section ending at 200, room is 220 and the header
        // moves 50, to the viewport's top. With the end at 20, room is 40, so it sits at -10,
        // pushed up by the section's end.
        pinned.offset = top < 0 ? std::min(-top, room) : 0;
        // Slot and header share a parent, so the slot's geometry can be used directly.
        pinned.header->setGeometry(slot.translated(0, pinned.offset));
        pinned.header->setAutoFillBackground(pinned.offset > 0);
        pinned.header->raise();
    }
}

int PinnedHeaders::offset(const QWidget *header) const
{
    for (const Pinned &pinned : m_pinned)
        if (pinned.header == header)
            return pinned.offset;
    return 0;
}

bool PinnedHeaders::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        place();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

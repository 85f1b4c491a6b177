#pragma once

#include <QObject>
#include <QPointer>

class QScrollArea;
class QWidget;

// Section headers of a scrolling list that stay at the top of its viewport while their section
// scrolls under them, each pushed up by its section's end, as list views pin theirs. A header is
// taken out of its layout, where a slot of its height keeps its place, and laid over the slot,
// moved down as far as the viewport's top while pinned; a pinned header fills its background.
// Main thread.
class PinnedHeaders final : public QObject
{
    Q_OBJECT
public:
    explicit PinnedHeaders(QScrollArea &area);

    // Pins `header`, laid in its parent's layout, over the section that ends with `last` (the
    // header's own parent when the header heads it, a sibling body otherwise).
    void add(QWidget *header, QWidget *last);
    // Forgets every header (the list was built again).
    void clear();
    // Lays every header for the current scroll position.
    void place();

    // How far `header` has moved down from its slot to stay in sight; 0 when it is not pinned.
    int offset(const QWidget *header) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pinned
    {
        QPointer<QWidget> header;
        QPointer<QWidget> slot;
        QPointer<QWidget> last;
        int offset = 0;
    };

    QScrollArea &m_area;
    QList<Pinned> m_pinned;
    bool m_placeQueued = false;
};

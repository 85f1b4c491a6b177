#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QModelIndex;

// How every list a person can focus acts, the one place its clicks and keys meet: a click on a
// row, or Return, Enter or Space on its current row, opens that row; the arrows move the current
// row (the view's own keys), and while they do the current row is marked, as the keyboard's focus
// is marked on any other control. A list whose rows are chosen, several at a time, rather than
// opened keeps clicks and Space for the view's own choosing, and Return chooses or unchooses the
// current row. Every item view under `src/ui` is attached through `attach` or `attachChoices`,
// which make its `KeyedList` a child of the view.
class KeyedList final : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Opens, Chooses };
    using Open = std::function<void(const QModelIndex &)>;

    static KeyedList *attach(QAbstractItemView *view, Open open);
    static KeyedList *attachChoices(QAbstractItemView *view);
    // The list `view` was attached as; none for a view that never was.
    static KeyedList *of(const QAbstractItemView *view);

    QAbstractItemView *view() const { return m_view; }
    Kind kind() const { return m_kind; }
    // The row the mark stands on; none while no mark shows.
    QModelIndex markedRow() const;

Q_SIGNALS:
    // A row was opened, by a click or a key.
    void opened(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyedList(QAbstractItemView *view, Open open, Kind kind);
    void open(const QModelIndex &index);
    void placeMark();

    QAbstractItemView *m_view;
    // Compared, never called: it sends its last events while the view is going.
    const QObject *m_viewport;
    Open m_open;
    Kind m_kind;
    // The keyboard moved to or in the list since the last click.
    bool m_keyed = false;
    QPointer<QWidget> m_mark;
};

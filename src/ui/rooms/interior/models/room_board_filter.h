#pragma once

#include <QObject>
#include <QString>

// The open room's board search: the text the cards are filtered by, whether the toolbar shows
// the search field, and whether that field has the keyboard. Main thread.
class RoomBoardFilter final : public QObject
{
    Q_OBJECT
public:
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    bool focused() const { return m_focused; }
    void setFocused(bool focused);

Q_SIGNALS:
    void searchChanged();
    void expandedChanged();
    void focusedChanged();

private:
    QString m_search;
    bool m_expanded = false;
    bool m_focused = false;
};

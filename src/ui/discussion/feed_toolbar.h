#pragma once

#include "discussion/feed_filter.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QPushButton;
class TWSearchField;

// The strip above a conversation's feed: the kind of entries ("All messages", "Messages only",
// "System events"), a "Filters" button whose popup keeps chosen senders, and the search field.
// It edits the screen's filter state and filters nothing itself.
class DiscussionToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit DiscussionToolbar(QWidget *parent = nullptr);

    const DiscussionFilterState &filters() const { return m_filters; }
    void setFilters(const DiscussionFilterState &filters);
    void setSenderOptions(const QStringList &senders);

    QComboBox *kindMenu() const { return m_kind; }
    QPushButton *filtersButton() const { return m_filtersButton; }
    TWSearchField *searchField() const { return m_search; }
    // The senders popup while it shows.
    QFrame *sendersPopup() const { return m_popup; }
    void toggleSenderFilters();

Q_SIGNALS:
    void filtersChanged(const DiscussionFilterState &filters);

private:
    void edit(const DiscussionFilterState &filters);
    void refresh();
    void rebuildPopup();

    DiscussionFilterState m_filters;
    QStringList m_senderOptions;
    QComboBox *m_kind;
    QPushButton *m_filtersButton;
    TWSearchField *m_search;
    QPointer<QFrame> m_popup;
};

#pragma once

#include "foundation/hook.h"
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

struct MemoryNames;
class ActivityRowsModel;
class ActivityViewModel;
class QListView;
class QStackedWidget;
class ShimmerClock;
struct ActivityTarget;
class TWErrorState;
class TWPrivacySignalView;
class TWText;

// Paints one feed row: the kind's symbol, the title over the detail (one line each) and the
// time at the trailing end, a divider under it.
class ActivityRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The Activity page: "Activity" with the load state's privacy signal, then the skeleton, the
// feed (at most 400 rows and the cap note), or the empty, offline, refused or failed block.
// Each showing loads; leaving the page cancels the load. Activating a row (click or Return)
// hands its target to `onOpen`. Built once; the model's signals update it.
class ActivityView final : public QWidget
{
    Q_OBJECT
public:
    ActivityView(ActivityViewModel &model, Required<void(const ActivityTarget &)> onOpen,
                 ShimmerClock &shimmer, QWidget *parent = nullptr);

    ActivityViewModel &model() const { return m_model; }
    QStackedWidget *content() const { return m_content; }
    QListView *list() const { return m_list; }
    TWPrivacySignalView *privacySignalView() const { return m_signal; }
    TWText *capNote() const { return m_capNote; }
    // Reads the fact rows' sentences with these names, and follows them.
    void followNames(const MemoryNames &names);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildFeed();
    void reload();
    void refreshState();
    void refreshRows();

    ActivityViewModel &m_model;
    Required<void(const ActivityTarget &)> m_onOpen;
    ActivityRowsModel *m_rows;
    TWPrivacySignalView *m_signal = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_offline = nullptr;
    QWidget *m_denied = nullptr;
    TWErrorState *m_failed = nullptr;
    QWidget *m_feed = nullptr;
    TWText *m_freshness = nullptr;
    QListView *m_list = nullptr;
    TWText *m_capNote = nullptr;
};

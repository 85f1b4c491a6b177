#pragma once

#include "foundation/hook.h"
#include "ui/kit/status_views.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

#include <functional>

class CollectionRowsModel;
class CollectionsListViewModel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class ShimmerClock;
class TWEmptyState;
class TWErrorState;
class TWSearchField;
class TWText;

// The create sheet: a window-modal dialog 420 wide with the name field, the last failure and
// Cancel / Create. Create is enabled while the name, trimmed of spaces and tabs, is not empty.
// Built once by its screen and opened again for every new collection.
class CreateCollectionSheet final : public QDialog
{
    Q_OBJECT
public:
    explicit CreateCollectionSheet(QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }
    TWText *errorText() const { return m_error; }
    // The name trimmed of spaces and tabs (line breaks stay).
    QString trimmedName() const;
    void setError(const std::optional<QString> &message);

Q_SIGNALS:
    // Create or Return with a name that is not blank.
    void submitted(const QString &name);

private:
    void submit();

    QLineEdit *m_name;
    TWText *m_error;
    QPushButton *m_cancel;
    QPushButton *m_create;
};

// The Collections screen: the search field and "New Collection", the privacy signal, and the
// list for the model's state (skeleton, failure with Refresh, the empty or no-match block, or
// one row per collection). Every edit of the search reloads; choosing a row ("Open" in its
// menu, or a click) hands its id to `onSelect`, which opens it; a created collection is opened
// the same way once the list has been reloaded. Built once; the model's signals update it.
class CollectionsListView final : public QWidget
{
    Q_OBJECT
public:
    CollectionsListView(CollectionsListViewModel &model,
                        Required<void(const QString &collectionId)> onSelect,
                        const PrivacySignal &privacySignal, ShimmerClock &shimmer,
                        QWidget *parent = nullptr);

    CollectionsListViewModel &model() const { return m_model; }
    TWSearchField *searchField() const { return m_search; }
    QPushButton *newCollectionButton() const { return m_new; }
    QStackedWidget *content() const { return m_content; }
    QListView *list() const { return m_list; }
    CreateCollectionSheet *createSheet() const { return m_sheet; }

    void beginCreate();
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader(const PrivacySignal &privacySignal);
    QWidget *buildList();
    QCoro::Task<> create(QString name);
    void refresh();

    CollectionsListViewModel &m_model;
    Required<void(const QString &)> m_onSelect;
    CollectionRowsModel *m_rows;
    TWSearchField *m_search = nullptr;
    QPushButton *m_new = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loading = nullptr;
    TWErrorState *m_failed = nullptr;
    TWEmptyState *m_empty = nullptr;
    TWEmptyState *m_noMatch = nullptr;
    QListView *m_list = nullptr;
    CreateCollectionSheet *m_sheet = nullptr;
};

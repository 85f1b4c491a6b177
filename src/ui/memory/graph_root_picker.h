#pragma once

#include "foundation/hook.h"
#include "memory/graph/graph_object_picker_model.h"
#include "ui/memory/memory_names.h"

#include <QSet>
#include <QWidget>

#include <functional>

class APIClient;
class QListWidget;
class QStackedWidget;
class TWEmptyState;
class TWSearchField;
class TWText;

// The object picker: a heading, "Search objects…", then the loading block, the failure with
// "Refresh", the no-match state, or one row per object (its title and kind, as every memory
// screen names them) whose click hands back the object. It loads its own model, made once, each
// time it comes on screen; the caller decides what a pick means and when the picker goes. Built
// once; the model's signals only update it. Main thread.
class GraphRootPicker final : public QWidget
{
    Q_OBJECT
public:
    // What a row of `list()` holds besides its title (its text).
    enum Roles {
        TypeSlugRole = Qt::UserRole + 1, // QString: the wire type
        TypeLabelRole, // QString: the kind as the row shows it
        IdRole, // QString
    };

    GraphRootPicker(APIClient &api, const QString &workspaceId, const QSet<QString> &excluding,
                    const QString &title, MemoryNames names,
                    Required<void(const PickedObject &)> onPick, QWidget *parent = nullptr);

    GraphObjectPickerModel &model() const { return *m_model; }
    TWSearchField *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    QStackedWidget *content() const { return m_content; }

    // "Nothing matches "<query>"." (the query as typed), or "This workspace has no objects
    // yet." for a blank one.
    static QString noMatchText(const QString &query);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshRows();

    MemoryNames m_names;
    GraphObjectPickerModel *m_model;
    Required<void(const PickedObject &)> m_onPick;
    TWSearchField *m_search;
    QStackedWidget *m_content;
    QWidget *m_loading;
    QWidget *m_failed;
    TWEmptyState *m_empty;
    QListWidget *m_list;
};

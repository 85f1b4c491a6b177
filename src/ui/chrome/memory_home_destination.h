#pragma once

#include "ui/memory/memory_home_view.h"

#include <QString>
#include <QWidget>

class APIClient;
class MemoryHomeViewModel;

// The Memory destination: one memory home model for the workspace, kept as long as the
// destination lives, and its page; opening an object, searching the workspace and the wide
// layout's object pane are the chrome's.
class MemoryHomeDestination final : public QWidget
{
    Q_OBJECT
public:
    MemoryHomeDestination(APIClient &api, QString workspaceId, MemoryHomeActions actions,
                          MemoryNames names, QWidget *parent = nullptr);
    ~MemoryHomeDestination() override;

    MemoryHomeViewModel &model() const { return *m_model; }
    MemoryHomeView *view() const { return m_view; }

private:
    MemoryHomeViewModel *m_model;
    MemoryHomeView *m_view;
};

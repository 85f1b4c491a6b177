#pragma once

#include <QWidget>

class QStackedLayout;
class WorkspaceBootstrapModel;

// Fills the detail area while signed in without a selected workspace. It starts loading when it
// is made and never leaves on its own: the window replaces it once a workspace is selected.
class WorkspaceBootstrapView final : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceBootstrapView(WorkspaceBootstrapModel &model, QWidget *parent = nullptr);

private:
    void render();

    WorkspaceBootstrapModel &m_model;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_failed = nullptr;
    QWidget *m_empty = nullptr;
};

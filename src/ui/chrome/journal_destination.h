#pragma once

#include "ui/journal/journal_home_view.h"

#include <QString>
#include <QWidget>

class AppContext;
class JournalHomeViewModel;
class UIContext;

// The Journal destination: one journal model for the workspace, kept as long as the
// destination lives, and its screen over the program's shared stores; where its actions lead is
// the chrome's.
class JournalDestination final : public QWidget
{
    Q_OBJECT
public:
    JournalDestination(AppContext &app, UIContext &ui, QString workspaceId,
                       JournalHomeActions actions, QWidget *parent = nullptr);
    ~JournalDestination() override;

    JournalHomeViewModel &model() const { return *m_model; }
    JournalHomeView *view() const { return m_view; }

private:
    JournalHomeViewModel *m_model;
    JournalHomeView *m_view;
};

#pragma once

#include "ui/journal/journal_home_view.h"

#include <QString>
#include <QWidget>

class APIClient;
class JournalHomeViewModel;

// The Journal destination: one journal model for the workspace over `api` (its roster and clock
// those of `services`), kept as long as the destination lives, and its screen over the shared
// stores of `services`; where its actions lead is the chrome's.
class JournalDestination final : public QWidget
{
    Q_OBJECT
public:
    JournalDestination(APIClient &api, JournalHomeServices services, QString workspaceId,
                       JournalHomeActions actions, QWidget *parent = nullptr);
    ~JournalDestination() override;

    JournalHomeViewModel &model() const { return *m_model; }
    JournalHomeView *view() const { return m_view; }

private:
    JournalHomeViewModel *m_model;
    JournalHomeView *m_view;
};

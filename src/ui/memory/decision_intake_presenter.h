#pragma once

#include "decision_intake_view.h"

#include <QObject>
#include <QPointer>

class AppPreferences;
class DecisionIntakeModel;
class QRandomGenerator;
class QWidget;
class UserProfileStore;

// Opens the intake sheet over a window: a fresh model (and so a fresh deck) each time, the
// short run of one question per axis when asked; a second request while one is open changes
// nothing. Closing it, saved or skipped, marks the intake as seen.
class DecisionIntakePresenter final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        UserProfileStore &store;
        AppPreferences &preferences;
        QRandomGenerator &random;
    };

    DecisionIntakePresenter(Services services, QWidget *window);

    void open(bool shortRun);
    const Services &services() const { return m_services; }
    // The sheet while one is open.
    DecisionIntakeView *sheet() const { return m_sheet; }

private:
    void close();

    Services m_services;
    QPointer<QWidget> m_window;
    QPointer<DecisionIntakeView> m_sheet;
};

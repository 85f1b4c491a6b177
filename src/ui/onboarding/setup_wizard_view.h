#pragma once

#include "foundation/hook.h"
#include "onboarding/setup_state.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class AppPreferences;
class HelpLinks;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SetupAccessSection;
class SetupDetectSection;
class SetupNotice;
class SetupPhasePill;
class SetupSignInSection;
class SetupWizardModel;
class TWLoader;
class TWProgressBar;
class TWText;
namespace TallowinKit {
class Sleeper;
}

// The footer's number: the fraction times 100 to the nearest whole, halves away from zero.
int setupReadyPercent(double fraction);
// "Find your coding tools", "Sign in", "Allow access".
QString setupPhaseTitle(SetupPhase phase);
// "setup.phase." + slug of the case name ("detect", "signIn", "access").
QString setupPhasePillID(SetupPhase phase);
// Where the primary button's "Continue" leads: sign-in from detect, else access.
SetupPhase setupPhaseAfter(SetupPhase phase);
// The primary button is off only while "Continue" would leave detect with no usable tool.
bool setupPrimaryEnabled(SetupPhase phase, const SetupState &state);

// The setup wizard's sheet: header with the phase pills, the notices, the section of the current
// phase and the footer with progress, "Do this later" and the primary action. It keeps no state
// of its own: everything comes from the model, and every action is a call on it, a change of its
// phase or `onClose`. The first showing scans unless the model has scanned. Window-modal over
// the window it is given; the presenter's `onClose` closes it.
class SetupWizardView final : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize sheetSize {640, 560};

    struct Services
    {
        SetupWizardModel &model;
        AppPreferences &preferences;
        HelpLinks &help;
        TallowinKit::Sleeper &sleeper; // the step previews' timing
        QString loginShell; // names the start-up file in the not-on-PATH advice
    };

    SetupWizardView(Services services, Required<void()> onClose, QWidget *parent = nullptr);

    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *laterButton() const { return m_later; }
    SetupDetectSection *detectSection() const { return m_detect; }
    SetupSignInSection *signInSection() const { return m_signIn; }
    SetupAccessSection *accessSection() const { return m_access; }
    // The footer's readiness text, "43% ready".
    QString readinessText() const;

    // Escape and the window's close button leave through `onClose`, as "Do this later" does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildFooter();
    void refresh();
    void refreshBusy();
    void choosePrimary();

    Services m_services;
    SetupWizardModel &m_model;
    Required<void()> m_onClose;
    TWLoader *m_scanning = nullptr;
    QList<SetupPhasePill *> m_pills;
    SetupNotice *m_degraded = nullptr;
    SetupNotice *m_error = nullptr;
    SetupDetectSection *m_detect = nullptr;
    SetupSignInSection *m_signIn = nullptr;
    SetupAccessSection *m_access = nullptr;
    TWProgressBar *m_progress = nullptr;
    TWText *m_readiness = nullptr;
    QPushButton *m_later = nullptr;
    QPushButton *m_primary = nullptr;
};

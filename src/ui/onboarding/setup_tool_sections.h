#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "diagnostics/help/help_surface.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class CLIStepPreviewView;
class HelpLinks;
class QPushButton;
class QVBoxLayout;
class SetupCard;
class SetupWizardModel;
class TWLoader;
class TWStatusPill;
class TWText;
namespace TallowinKit {
class Sleeper;
}

// What the wizard's coding-tool sections need besides the model.
struct SetupToolServices
{
    SetupWizardModel &model;
    HelpLinks &help;
    TallowinKit::Sleeper &sleeper; // the step previews' timing
    QString loginShell; // names the start-up file in the not-on-PATH advice
};

// The tools the detect section lists: every kind with an executable name, sorted.
QStringList setupDetectKinds();
// The help page a tool row links for a readiness (none for ready).
std::optional<HelpSurface> setupReadinessHelp(CLIReadiness readiness);
// "setup.client." + slug(kind) + "." + suffix.
QString setupClientID(const QString &kind, const QString &suffix);

// One coding tool in the detect section: name, executable and readiness pill, the help link
// unless ready, and for a missing tool how to install it.
class SetupToolRow final : public QWidget
{
    Q_OBJECT
public:
    SetupToolRow(const QString &kind, const SetupToolServices &services, QWidget *parent = nullptr);
    void refresh();

    QWidget *installBlock() const { return m_missing; }

private:
    QString m_kind;
    SetupWizardModel &m_model;
    QString m_loginShell;
    TWStatusPill *m_pill;
    QHash<HelpSurface, QWidget *> m_links;
    QWidget *m_missing;
    TWLoader *m_spinner = nullptr;
    CLIStepPreviewView *m_preview = nullptr;
    TWText *m_advice = nullptr;
};

// The detect phase: the coding tools on the login shell's PATH, then the desktop apps found.
class SetupDetectSection final : public QWidget
{
    Q_OBJECT
public:
    SetupDetectSection(SetupToolServices services, QWidget *parent = nullptr);
    void refresh();
    SetupToolRow *row(const QString &kind) const { return m_rows.value(kind); }

private:
    void refreshDesktopApps();

    SetupToolServices m_services;
    QHash<QString, SetupToolRow *> m_rows;
    QList<QWidget *> m_alsoConnect; // the label, caption and card shown only with apps
    SetupCard *m_appsCard;
    QList<QWidget *> m_appRows;
    QStringList m_shownApps;
};

// One signed-out tool in the sign-in section: its command, "Sign in", the recheck and the
// sign-in preview.
class SetupSignInRow final : public QWidget
{
    Q_OBJECT
public:
    SetupSignInRow(const QString &kind, const SetupToolServices &services,
                   QWidget *parent = nullptr);
    void refresh();

private:
    QString m_kind;
    SetupWizardModel &m_model;
    TWLoader *m_spinner;
};

// The sign-in phase: the signed-out tools, or "Everything installed is signed in.".
class SetupSignInSection final : public QWidget
{
    Q_OBJECT
public:
    SetupSignInSection(SetupToolServices services, QWidget *parent = nullptr);
    void refresh();
    // The kinds listed now, in order.
    const QStringList &kinds() const { return m_kinds; }

private:
    SetupToolServices m_services;
    SetupCard *m_card;
    TWText *m_allSignedIn;
    QStringList m_kinds;
    QList<SetupSignInRow *> m_rows;
};

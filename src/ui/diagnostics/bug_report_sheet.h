#pragma once

#include "diagnostics/bug_reports/bug_report_publisher.h"
#include "diagnostics/bug_reports/bug_report_subject.h"
#include "diagnostics/bug_reports/bug_snapshot.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QUuid>

#include <optional>

class APIClient;
class BugReportBuffer;
class CLIReadinessStore;
class MomentMarking;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class PersonaReading;
class TWLoader;
class TWSectionLabel;
class TWText;
class WorkspaceRosterStore;

namespace TallowinKit {
class Clock;
}

// "Report a problem": the person picks what the program got wrong from the claims it recorded
// about itself this run (or "Something else"), describes it, decides whether the agents'
// terminal output goes along, can read the exact data, and files it into the workspace. The
// subject the report is about shows as a card the person can remove. Window-modal over the
// dashboard; claim, agent and message texts show as plain text. Main thread.
class BugReportSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int listedClaims = 30;
    static constexpr int minimumSheetWidth = 520;

    struct Services
    {
        APIClient &api;
        const BugReportBuffer &buffer;
        BugReportPublisher &publisher;
        MomentMarking &marker;
        const WorkspaceRosterStore &roster;
        const PersonaReading &recipes;
        const CLIReadinessStore &readiness;
        const TallowinKit::Clock &clock;
        QString appVersion;
        QString build;
        QString osVersion;
    };
    struct Inputs
    {
        QString workspaceId;
        std::optional<BugReportSubject> subject;
        std::optional<QUuid> preselectedClaimID;
        std::optional<QString> headline;
    };

    BugReportSheet(Services services, Inputs inputs, QWidget *parent);
    ~BugReportSheet() override;

    // Closes the sheet; the presenter may install its own.
    // Optional: the constructor gives the default, which closes the sheet.
    Hook<void()> onDone;

    // What the sheet shows now, read by its tests.
    const QList<BugClaim> &listedClaimsNow() const { return m_claims; }
    std::optional<QUuid> selection() const { return m_selection; }
    bool canSend() const;
    QString summaryLine() const;
    // Empty while the preview is closed: nothing is encoded then.
    QString previewText() const;
    std::optional<QString> error() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class ClaimRow;
    void buildHeader(QVBoxLayout *column);
    void buildSubject(QVBoxLayout *column);
    void buildClaims(QVBoxLayout *column);
    void buildNote(QVBoxLayout *column);
    void buildContents(QVBoxLayout *column);
    void buildFooter(QVBoxLayout *column);
    // The claims list, rebuilt only when the sheet appears.
    void fillClaims();
    void fitClaimsList();
    void colourPreview();
    void prepareOnAppear();
    void toggleSelection(const QUuid &id);
    void select(std::optional<QUuid> id);
    void refresh();
    void refreshTitles();
    std::optional<BugClaim> selectedClaim() const;
    BugSnapshot::Facts facts() const;
    void fileReport();
    QCoro::Task<> doFileReport(BugReportPublisher::Filing filing);

    Services m_services;
    const Inputs m_inputs;
    QList<BugClaim> m_claims;
    std::optional<BugReportSubject> m_activeSubject;
    std::optional<QUuid> m_selection;
    bool m_isSending = false;
    std::optional<QString> m_error;

    TWText *m_headline = nullptr;
    QWidget *m_subjectBlock = nullptr;
    TWText *m_subjectLine = nullptr;
    TWSectionLabel *m_claimsLabel = nullptr;
    TWText *m_noClaims = nullptr;
    QScrollArea *m_claimsList = nullptr;
    QVBoxLayout *m_claimRows = nullptr;
    QList<ClaimRow *> m_rows;
    ClaimRow *m_somethingElse = nullptr;
    QLineEdit *m_note = nullptr;
    TWText *m_summary = nullptr;
    QCheckBox *m_includePTY = nullptr;
    QToolButton *m_previewToggle = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    TWText *m_errorLine = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_send = nullptr;
    TWLoader *m_sending = nullptr;
};

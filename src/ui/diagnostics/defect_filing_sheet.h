#pragma once

#include "ui/rooms/ports/defect_filing_sheets.h"

#include <QDialog>

class DefectPublisher;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TWText;

// "File a defect": what a board card asked for and what was delivered instead, with its type,
// severity and stage, filed through the program's defect publisher. Window-modal; the card's
// title shows as plain text. It closes after a filing and tells `onFiled` the new id once; a
// failure stays open with its text. Main thread.
class DefectFilingSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;
    static const QStringList &stageOptions();

    DefectFilingSheet(DefectPublisher &publisher, DefectFilingRequest request, QWidget *parent);

    bool canSubmit() const;
    void submit();
    bool submitting() const { return m_submitting; }
    std::optional<QString> error() const { return m_error; }

    QPlainTextEdit *criterionField() const { return m_criterion; }
    QPlainTextEdit *deliveredField() const { return m_delivered; }
    QComboBox *typePicker() const { return m_type; }
    QComboBox *severityPicker() const { return m_severity; }
    QComboBox *stagePicker() const { return m_stage; }
    QPushButton *fileButton() const { return m_file; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    QPlainTextEdit *textField(const QString &placeholder);

    DefectPublisher &m_publisher;
    DefectFilingRequest m_request;
    bool m_submitting = false;
    std::optional<QString> m_error;
    QPlainTextEdit *m_criterion = nullptr;
    QPlainTextEdit *m_delivered = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_severity = nullptr;
    QComboBox *m_stage = nullptr;
    TWText *m_errorLine = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_file = nullptr;
};

// The program's defect sheets over its one publisher.
class ProgramDefectFilingSheets final : public DefectFilingSheets
{
public:
    explicit ProgramDefectFilingSheets(DefectPublisher &publisher)
        : m_publisher(publisher)
    { }
    QDialog *fileDefect(DefectFilingRequest request, QWidget *window) override;

private:
    DefectPublisher &m_publisher;
};

#pragma once

#include "ui/kit/tokens.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class TWText;

// The window-modal sheet in front of an irreversible action: its confirm button stays disabled
// until the expected phrase is typed exactly (no trimming, no case folding). It only runs the
// action it is given; the presenter closes it on success and shows failures in its own place.
// While the action runs the sheet cannot be dismissed but by Cancel, which is never disabled.
class TypedConfirmSheet final : public QDialog
{
    Q_OBJECT
public:
    struct Options
    {
        QString title;
        DynamicColor tint;
        QString message;
        QString confirmLabel;
        QString expectedName;
        // Above the field, naming the phrase; the empty field itself shows nothing.
        QString fieldCaption;
        // Shown in place of the form while the action runs; without it the form stays.
        std::optional<QString> progressLabel;
        // The destructive action; it handles its own failures.
        std::function<QCoro::Task<>()> onConfirm;
    };

    TypedConfirmSheet(Options options, QWidget *parent);

    bool isBusy() const { return m_busy; }
    QLineEdit *field() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool showsProgress() const;
    // The match rule.
    static bool matches(const QString &typed, const QString &expected);

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    QCoro::Task<> runConfirm();
    void refresh();

    Options m_options;
    bool m_busy = false;
    bool m_cancelling = false;
    QStackedWidget *m_pages;
    QLineEdit *m_field;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

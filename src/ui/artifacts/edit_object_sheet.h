#pragma once

#include "foundation/hook.h"
#include <QDialog>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TWLoader;

// The window-modal sheet in which the person corrects a memory's title and what the AI
// remembers of it. It seeds its texts once, offers Save (Return) while the trimmed title is not
// empty and no save is in flight, and hands the trimmed title and the body exactly as typed to
// its caller; Cancel (Escape) asks the caller to close it. It never closes itself. Main thread.
class EditObjectSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int minimumWidth = 420;

    EditObjectSheet(const QString &initialTitle, const QString &initialBody,
                    Required<void(const QString &title, const QString &body)> onSave,
                    Required<void()> onCancel, QWidget *parent = nullptr);

    // While a save is in flight Save shows a spinner and is off.
    void setSaving(bool saving);
    bool isSaving() const { return m_saving; }
    bool canSave() const;
    void save();

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *bodyEditor() const { return m_body; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshSave();

    Required<void(const QString &, const QString &)> m_onSave;
    Required<void()> m_onCancel;
    bool m_saving = false;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    TWLoader *m_loader = nullptr;
};

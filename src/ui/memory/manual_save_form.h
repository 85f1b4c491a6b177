#pragma once

#include <QDialog>

class ObjectsViewModel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TWLoader;
class TWText;

// The window-modal form in which the person writes a memory object by hand: title, one of the
// known types, content and source ("manual" to start with). It hands its input to the browser
// model's save, shows the model's error and saving state, and closes itself once the model
// reports the created object. A save still running when the form closes goes on in the model.
class ManualSaveForm final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int formWidth = 460;

    explicit ManualSaveForm(ObjectsViewModel &model, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QComboBox *typePicker() const { return m_type; }
    QPlainTextEdit *contentEditor() const { return m_body; }
    QLineEdit *sourceField() const { return m_source; }
    TWText *errorLine() const { return m_error; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }
    TWLoader *saveLoader() const { return m_loader; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void save();
    void refresh();
    void styleEditor();

    ObjectsViewModel &m_model;
    QLineEdit *m_title;
    QComboBox *m_type;
    QPlainTextEdit *m_body;
    QLineEdit *m_source;
    TWText *m_error;
    QPushButton *m_cancel;
    QPushButton *m_save;
    TWLoader *m_loader;
    TWText *m_saveText;
};

/*
 * Lets the user type in a new object and save it through ObjectsViewModel. The model owns the
 * saving, error and online state; its three signals all lead to refresh(), which redraws the error
 * line and the save button from that state. The form closes itself only when a save returns a
 * value, and otherwise stays open with what was typed. Colours are written into style sheets, so
 * styleEditor() runs again when the palette changes.
 */
#include "manual_save_form.h"

#include "memory/memory_records.h"
#include "memory/memory_words.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/memory/models/objects_view_model.h"

#include <QComboBox>
#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ManualSaveForm::ManualSaveForm(ObjectsViewModel &model, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("objects.manualSave"));
    setWindowTitle(QStringLiteral("Save manually"));
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // The dialog keeps to its layout's size hint and cannot be resized by hand, so it grows and
    // shrinks with the error line.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // This spacer of no height sets the width: formWidth less the two side margins of 24 px, which
    // the column adds back.
    column->addItem(new QSpacerItem(formWidth - 48, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    column->addWidget(
        new TWText(QStringLiteral("Save manually"), Tokens::typeTitle3, Tokens::ink, this));

    // Stacks a label over its control and gives the control the same text as its accessible name,
    // since the label is a separate widget. The order of the calls is the order on screen.
    const auto section = [this, column](const QString &label, QWidget *control) {
        auto *box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(new TWSectionLabel(label, this));
        box->addWidget(control);
        control->setAccessibleName(label);
        column->addLayout(box);
    };
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("objects.manualSave.title"));
    m_title->setPlaceholderText(QStringLiteral("A short, findable name"));
    section(QStringLiteral("Title"), m_title);

    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("objects.manualSave.type"));
    // The readable kind is shown and the type itself is stored as item data, which is what save()
    // reads. The first type is preselected, as a combo box selects the first item it is given.
    for (const QString &type : MemoryObjectDTO::knownTypes())
        m_type->addItem(MemoryWords::kind(type), type);
    section(QStringLiteral("Type"), m_type);

    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(QStringLiteral("objects.manualSave.content"));
    m_body->setFont(kitFont(Tokens::typeBody));
    m_body->setMinimumHeight(120);
    // Tab moves on to the next field and does not insert a tab character, so the form can be
    // walked through by keyboard.
    m_body->setTabChangesFocus(true);
    section(QStringLiteral("Content"), m_body);

    // Empty is the person; a stored word never stands in the field.
    m_source = new QLineEdit(this);
    m_source->setObjectName(QStringLiteral("objects.manualSave.source"));
    m_source->setPlaceholderText(QStringLiteral("You, or where this came from"));
    section(QStringLiteral("Source"), m_source);

    m_error = new TWText(QString(), Tokens::typeCaption, Tokens::danger, this);
    m_error->setObjectName(QStringLiteral("objects.manualSave.error"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("objects.manualSave.cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("objects.manualSave.save"));
    m_save->setDefault(true);
    // A fixed width keeps the button from changing size when the loader takes the place of the
    // text.
    m_save->setFixedWidth(80);
    // The button has no text of its own: its face is a layout with the loader and the label, of
    // which refresh() shows one at a time.
    auto *saveLabel = new QHBoxLayout(m_save);
    saveLabel->setContentsMargins(12, 0, 12, 0);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::inkOnDark, m_save);
    m_saveText = new TWText(QStringLiteral("Save"), Tokens::typeCallout, Tokens::inkOnDark, m_save);
    // Both children let mouse events through; otherwise a click on the word or the loader would
    // not reach the button.
    m_saveText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_saveText->setForegroundRole(QPalette::WindowText);
    m_loader->setAttribute(Qt::WA_TransparentForMouseEvents);
    saveLabel->addStretch();
    saveLabel->addWidget(m_loader);
    saveLabel->addWidget(m_saveText);
    saveLabel->addStretch();
    connect(m_save, &QPushButton::clicked, this, &ManualSaveForm::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(&m_model, &ObjectsViewModel::saveErrorChanged, this, &ManualSaveForm::refresh);
    connect(&m_model, &ObjectsViewModel::isSavingChanged, this, &ManualSaveForm::refresh);
    connect(&m_model, &ObjectsViewModel::isOnlineChanged, this, &ManualSaveForm::refresh);
    // These two calls come last because they touch the editor, the error line and the button's
    // children.
    styleEditor();
    refresh();
}

void ManualSaveForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The type is checked because other change events, such as the one from setWindowTitle() in
    // the constructor, arrive before m_body and m_save exist.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        styleEditor();
}

void ManualSaveForm::styleEditor()
{
    m_body->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; padding: 4px; }")
            .arg(Tokens::hairline.resolve(this).name()));
    const QColor accent = Tokens::accent.resolve(this);
    // The accent is resolved for the current scheme and stored as text, so it goes stale on a
    // scheme change until this runs again. HexArgb keeps the alpha of 0.45 for the disabled state.
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %1; border-radius: 6px;"
                       " min-height: 24px; }"
                       "QPushButton:disabled { background: %2; border-color: %2; }")
            .arg(accent.name(), withAlpha(accent, 0.45).name(QColor::HexArgb)));
}

void ManualSaveForm::save()
{
    // The fields are read here, once, so edits made during the save are not part of it. Repeated
    // clicks are held off by refresh(), which disables the button while the model is saving.
    QCoro::Task<std::optional<QString>> saving = m_model.saveManual(
        m_type->currentData().toString(), m_title->text(), m_body->toPlainText(), m_source->text());
    // Dropped with the form: the save itself carries on in the model.
    QCoro::connect(std::move(saving), this, [this](const std::optional<QString> &created) {
        // No value means nothing was created: the form stays open, and the error line follows the
        // model's saveErrorChanged signal.
        if (created)
            accept();
    });
}

void ManualSaveForm::refresh()
{
    const std::optional<QString> &error = m_model.saveError();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    // The prefix tells a screen reader what the line is, as on screen only its colour marks it as
    // an error.
    m_error->setAccessibleName(error ? QStringLiteral("Save error: ") + *error : QString());
    const bool saving = m_model.isSaving();
    m_loader->setVisible(saving);
    m_saveText->setVisible(!saving);
    // The accessible name has to be set by hand and follow the state, because the button itself
    // has no text.
    m_save->setAccessibleName(saving ? QStringLiteral("Saving") : QStringLiteral("Save"));
    // Saving needs both an idle model and a connection. Going offline while the form is open
    // disables the button, and coming back enables it again.
    m_save->setEnabled(!saving && m_model.isOnline());
}

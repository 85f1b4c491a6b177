/*
 * Builds the correction form and passes its outcome to the caller through two callbacks. One test,
 * canSave, governs the Save button, its click and the Return key, and refreshSave redraws the
 * button whenever the title or the saving state changes. The caller drives the saving state with
 * setSaving, since the sheet doesn't know when a save starts or ends.
 */
#include "edit_object_sheet.h"

#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/sheet_exit.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

EditObjectSheet::EditObjectSheet(const QString &initialTitle, const QString &initialBody,
                                 Required<void(const QString &, const QString &)> onSave,
                                 Required<void()> onCancel, QWidget *parent)
    : QDialog(parent)
    , m_onSave(std::move(onSave))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("editObjectSheet"));
    setWindowTitle(QStringLiteral("Correct this memory"));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(minimumWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(
        new TWText(QStringLiteral("Correct this memory"), Tokens::typeHeadline, Tokens::ink, this));

    auto *titleBox = new QVBoxLayout;
    titleBox->setSpacing(8);
    titleBox->addWidget(new TWSectionLabel(QStringLiteral("Title"), this));
    m_title = new QLineEdit(initialTitle, this);
    m_title->setObjectName(QStringLiteral("editObjectSheet.title"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_title->setFont(kitFont(Tokens::typeBody));
    // Connected after the initial text is in place, because refreshSave uses m_save and m_loader,
    // which don't exist yet.
    connect(m_title, &QLineEdit::textChanged, this, &EditObjectSheet::refreshSave);
    titleBox->addWidget(m_title);
    column->addLayout(titleBox);

    auto *bodyBox = new QVBoxLayout;
    bodyBox->setSpacing(8);
    bodyBox->addWidget(new TWSectionLabel(QStringLiteral("What the AI remembers"), this));
    m_body = new QPlainTextEdit(initialBody, this);
    m_body->setObjectName(QStringLiteral("editObjectSheet.body"));
    m_body->setFont(kitFont(Tokens::typeBody));
    m_body->setMinimumHeight(160);
    // Tab moves on to the buttons instead of typing a tab into the body.
    m_body->setTabChangesFocus(true);
    bodyBox->addWidget(m_body, 1);
    column->addLayout(bodyBox, 1);

    auto *caption = new TWText(QStringLiteral("Your edit is saved as a trusted change and added to "
                                              "this memory's history."),
                               Tokens::typeCaption, Tokens::inkSecondary, this);
    caption->setWordWrap(true);
    column->addWidget(caption);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("editObjectSheet.cancel"));
    // With auto default on, Return would click Cancel while it has the focus.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &EditObjectSheet::reject);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("editObjectSheet.save"));
    m_save->setDefault(true);
    auto *saveRow = new QHBoxLayout(m_save);
    saveRow->setContentsMargins(0, 0, 0, 0);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_save);
    m_loader->setAttribute(Qt::WA_TransparentForMouseEvents);
    saveRow->addWidget(m_loader, 0, Qt::AlignCenter);
    m_loader->hide();
    connect(m_save, &QPushButton::clicked, this, &EditObjectSheet::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    // Sets the first state of the button: a sheet opened with an empty title starts with Save off.
    refreshSave();
}

// A title of spaces alone counts as empty. The body isn't checked, so it may be saved empty.
bool EditObjectSheet::canSave() const
{
    return !m_title->text().trimmed().isEmpty() && !m_saving;
}

void EditObjectSheet::save()
{
    // Checked again here because Return and outside callers get in without going through the
    // button, which may be off.
    if (!canSave())
        return;
    // A title typed as "  Trip  " is passed on as "Trip". m_saving isn't set here: until the
    // caller calls setSaving(true), another Return would call m_onSave again.
    m_onSave(m_title->text().trimmed(), m_body->toPlainText());
}

void EditObjectSheet::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    refreshSave();
}

void EditObjectSheet::refreshSave()
{
    // The label is cleared so that the spinner stands alone in the button.
    m_save->setText(m_saving ? QString() : QStringLiteral("Save"));
    m_loader->setVisible(m_saving);
    m_save->setEnabled(canSave());
}

// Doesn't call QDialog::reject, which would hide the sheet. There is no check of m_saving either,
// so Cancel can be asked for during a save.
void EditObjectSheet::reject()
{
    // Closing is the caller's: Escape and Cancel only ask.
    leaveSheet(*this, [this] { m_onCancel(); });
}

void EditObjectSheet::keyPressEvent(QKeyEvent *event)
{
    // Return saves only while Save is on; elsewhere the dialog would close itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!m_body->hasFocus())
            save();
        // Swallowed even when nothing is saved, so QDialog doesn't go on to click its default
        // button.
        return;
    }
    QDialog::keyPressEvent(event);
}

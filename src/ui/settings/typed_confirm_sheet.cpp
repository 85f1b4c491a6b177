/*
 * Runs a confirmation dialog whose action stays locked until the user has typed an expected
 * phrase. The constructor builds two pages, the form and a progress view, and refresh() derives
 * the visible page and the confirm button's state from m_busy and the field's text. Confirming
 * starts runConfirm(), which holds m_busy while it awaits the caller's action. During that time
 * reject() ignores ordinary dismissal, while the Cancel buttons still close the sheet. Whatever
 * changes m_busy must call refresh() afterwards.
 */
#include "typed_confirm_sheet.h"

#include "settings_primitives.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"

#include <QCoroCore>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TypedConfirmSheet::TypedConfirmSheet(Options options, QWidget *parent)
    : QDialog(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("settings.typedConfirm"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_options.title);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // 440 wide, the height following the wrapped message.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    m_pages = new QStackedWidget(this);
    // The 440 px less the 24 px margins on both sides, which leaves 392 px for the pages. The
    // fixed width is what makes the message wrap and so determines the height.
    m_pages->setFixedWidth(440 - 48);
    outer->addWidget(m_pages);

    auto *form = new QWidget(m_pages);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *headline = new QHBoxLayout;
    headline->setSpacing(8);
    auto *triangle = new TWSymbolView(QStringLiteral("exclamationmark.triangle"), 18, form);
    triangle->setColor(m_options.tint);
    headline->addWidget(triangle);
    auto *title = new TWText(m_options.title, Tokens::typeHeadline, m_options.tint, form);
    title->setObjectName(QStringLiteral("settings.typedConfirmTitle"));
    headline->addWidget(title, 1);
    column->addLayout(headline);
    auto *message
        = makeSettingsText(m_options.message, Tokens::typeBody, Tokens::inkSecondary, form);
    message->setObjectName(QStringLiteral("settings.typedConfirmMessage"));
    column->addWidget(message);
    auto *fieldBlock = new QVBoxLayout;
    fieldBlock->setSpacing(4);
    fieldBlock->addWidget(
        new TWText(m_options.fieldCaption, Tokens::typeCaption, Tokens::inkTertiary, form));
    m_field = new QLineEdit(form);
    m_field->setObjectName(QStringLiteral("settings.typedConfirmField"));
    // The caption above names the phrase; as the empty field's grey text it would look typed.
    fieldBlock->addWidget(m_field);
    column->addLayout(fieldBlock);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), form);
    m_cancel->setObjectName(QStringLiteral("settings.typedConfirmCancel"));
    m_cancel->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise. With this off here and on
    // the confirm button, Return in the text field presses neither.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_confirm = new QPushButton(literalButtonText(m_options.confirmLabel), form);
    m_confirm->setObjectName(QStringLiteral("settings.typedConfirmConfirm"));
    m_confirm->setAutoDefault(false);
    tintSettingsButton(m_confirm, m_options.tint, true);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    m_pages->addWidget(form);

    // Must be added second: showsProgress() and refresh() refer to this page as index 1. It is
    // built even without a progress label, but refresh() then never shows it.
    auto *progress = new QWidget(m_pages);
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(12);
    progressColumn->addWidget(new TWText(m_options.progressLabel.value_or(QString()),
                                         Tokens::typeHeadline, Tokens::ink, progress));
    auto *bar = new QProgressBar(progress);
    // An equal minimum and maximum of 0 makes the bar show activity without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    progressColumn->addWidget(bar);
    // Cancel still works while the progress shows.
    auto *progressButtons = new QHBoxLayout;
    progressButtons->addStretch();
    auto *progressCancel = new QPushButton(QStringLiteral("Cancel"), progress);
    progressCancel->setObjectName(QStringLiteral("settings.typedConfirmProgressCancel"));
    progressCancel->setFlat(true);
    progressButtons->addWidget(progressCancel);
    progressColumn->addLayout(progressButtons);
    progressColumn->addStretch();
    m_pages->addWidget(progress);

    // Calls the base class directly, past the busy check in reject(). The flag is up during the
    // call so that a reject() arriving within it is let through as well. Cancelling closes the
    // sheet but does not stop an action that is already running.
    const auto cancel = [this] {
        m_cancelling = true;
        QDialog::reject();
        m_cancelling = false;
    };
    connect(m_cancel, &QPushButton::clicked, this, cancel);
    connect(progressCancel, &QPushButton::clicked, this, cancel);
    connect(m_field, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Tests the same conditions as refresh(), so starting the action does not depend on the
        // button's state alone. The task runs at once up to its first suspension, so m_busy is
        // already set when this handler returns.
        if (matches(m_field->text(), m_options.expectedName) && !m_busy)
            QCoro::connect(runConfirm(), this, [] {});
    });
    refresh();
}

// An "é" typed as one character matches an "e" followed by a combining accent, since both compose
// to the same text. Case and spaces count: "work" or "Work " does not match "Work".
bool TypedConfirmSheet::matches(const QString &typed, const QString &expected)
{
    // Canonically equivalent texts match; nothing else is folded.
    return typed.normalized(QString::NormalizationForm_C)
        == expected.normalized(QString::NormalizationForm_C);
}

// False during a running action too if no progress label was given, as the form then stays up.
bool TypedConfirmSheet::showsProgress() const
{
    return m_pages->currentIndex() == 1;
}

void TypedConfirmSheet::reject()
{
    // Escape and the window's close button are the platform's dismissal: off while busy.
    if (m_busy && !m_cancelling)
        return;
    QDialog::reject();
}

// Runs the action once and keeps the sheet busy meanwhile. It does not close the sheet at the end:
// the form comes back, and closing is left to the action or to a listener of busyChanged.
QCoro::Task<> TypedConfirmSheet::runConfirm()
{
    // The sheet may be destroyed while the action is awaited; this pointer then turns null.
    QPointer<TypedConfirmSheet> self(this);
    m_busy = true;
    refresh();
    Q_EMIT busyChanged(true);
    // The action outlives the sheet when it is closed meanwhile.
    const std::function<QCoro::Task<>()> action = m_options.onConfirm;
    // The local copy of the function must live until the await is over: if it is a coroutine
    // lambda, its captures sit in the function object, not in the running task. onConfirm must be
    // set, as calling an empty function throws.
    QCoro::Task<> running = action();
    co_await running;
    // Checked before any member is touched; with the sheet gone there is no state left to restore
    // and nobody to notify.
    if (!self)
        co_return;
    m_busy = false;
    refresh();
    // Emitted last, so listeners find the sheet already unlocked and nothing here uses it after
    // they have run.
    Q_EMIT busyChanged(false);
}

void TypedConfirmSheet::refresh()
{
    m_confirm->setEnabled(!m_busy && matches(m_field->text(), m_options.expectedName));
    // The progress page needs both a running action and a label. Without a label the form stays
    // visible, with its confirm button disabled and Cancel still usable.
    m_pages->setCurrentIndex(m_busy && m_options.progressLabel ? 1 : 0);
}

/*
 * Turns key presses, input method events and text changes into the signals and hook calls the
 * composer works with. A key reaches event first, where Tab may complete and the send shortcut is
 * let through, and then keyPressEvent, which sorts out arrows, line breaks and submitting. Text
 * changes from the person and from setText both end in reportHeight, but only the person's go out
 * as textEdited. The composing flag set by inputMethodEvent holds back completion and submitting
 * in both key handlers.
 */
#include "composer_text_edit.h"

#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>

namespace {

bool isReturnKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Ctrl+Return belongs to the composer's send shortcut.
bool isSendShortcut(const QKeyEvent *event)
{
    return isReturnKey(event) && (event->modifiers() & Qt::ControlModifier);
}

} // namespace

ComposerTextEdit::ComposerTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("composer.input"));
    setAccessibleName(QStringLiteral("Message"));
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setFont(kitFont(Tokens::typeBody));
    document()->setDocumentMargin(0);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    applyColors();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            Q_EMIT textEdited(toPlainText());
        reportHeight();
    });
    // The first measurement once the text is laid out.
    QTimer::singleShot(0, this, &ComposerTextEdit::reportHeight);
}

void ComposerTextEdit::setText(const QString &text)
{
    // An owner that echoes each textEdited back through setText ends here, so typing keeps its
    // caret and undo history.
    if (text == toPlainText())
        return;
    // setPlainText emits textChanged at once, so the flag must be up around it, or this text would
    // go out as an edit by the person.
    m_settingText = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    m_settingText = false;
    reportHeight();
}

bool ComposerTextEdit::event(QEvent *event)
{
    // Before the widget moves the focus on: while a completion is offered, Tab takes it.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && !m_composing
            && pickOffered()) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride
        && isSendShortcut(static_cast<QKeyEvent *>(event))) {
        // Left unaccepted, the override lets a matching QShortcut have the key.
        event->ignore();
        return false;
    }
    return QPlainTextEdit::event(event);
}

void ComposerTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Tab and Shift+Tab move the focus, before this; where there is nowhere to go, they type
    // nothing either.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    // Enter on the number pad carries KeypadModifier, so that bit is masked out and both Enter
    // keys count as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && plain && !m_composing
        && moveOffered(event->key() == Qt::Key_Up ? -1 : 1))
        return;
    if (!isReturnKey(event)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The input method is still composing: its Return confirms the composition, never sends.
    if (m_composing)
        return;
    if (isSendShortcut(event)) {
        event->ignore();
        return;
    }
    if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) {
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
        return;
    }
    // A list of completions is offered: Return takes the one the keys are on.
    if (plain && pickOffered())
        return;
    Q_EMIT submitted();
}

void ComposerTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void ComposerTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    reportHeight();
}

void ComposerTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
}

void ComposerTextEdit::applyColors()
{
    QPalette palette = this->palette();
    const QColor ink = Tokens::ink.resolve(this);
    // setPalette sends another PaletteChange, which comes back here through changeEvent; by then
    // the text colour matches, and this check ends the loop.
    if (palette.color(QPalette::Text) == ink)
        return;
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, Tokens::accentRing());
    palette.setColor(QPalette::HighlightedText, ink);
    setPalette(palette);
}

void ComposerTextEdit::reportHeight()
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    if (!layout)
        return;
    // QPlainTextEdit's layout gives the document height in lines, not pixels, so the block heights
    // are added up. Content of 30 px is reported as 52, 90 as 90 and 200 as 136.
    qreal used = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        used += blockBoundingRect(block).height();
    const qreal height = std::min(maximumInputHeight, std::max(minimumInputHeight, used));
    if (height == m_lastReportedHeight)
        return;
    // Stored before the signal, because a slot that resizes this widget leads back here through
    // resizeEvent and must find the height unchanged.
    m_lastReportedHeight = height;
    Q_EMIT heightChanged(height);
}

#pragma once

#include "foundation/hook.h"

#include <QPlainTextEdit>

// The composer's input: plain multi-line text in which Return submits and inserts nothing,
// Shift+Return and Alt+Return insert a line break, Tab completes what its owner offers (else it
// moves the focus on, as Shift+Tab moves it back), and nothing is submitted or completed while an
// input method is composing. While its owner offers a list of completions, Up and Down move through
// it and Return takes the one the keys are on, as Tab does. It measures its laid-out content and
// reports the height, clamped to 52…136 px, only when that changes; taller text scrolls inside it.
class ComposerTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr qreal minimumInputHeight = 52;
    static constexpr qreal maximumInputHeight = 136;

    explicit ComposerTextEdit(QWidget *parent = nullptr);

    // Text from outside: an equal text leaves the caret, selection and undo history alone; a
    // different one replaces the whole text (caret at its end) and re-measures.
    void setText(const QString &text);
    QString text() const { return toPlainText(); }
    // The last height reported (0 before the first measurement).
    qreal reportedHeight() const { return m_lastReportedHeight; }

    // Tab and Return: true when the owner completed something in the text; false lets Tab move
    // the focus and Return submit.
    // Optional: a reader; with no owner to complete, Tab and Return do as in any composer.
    Hook<bool()> pickOffered;
    // Up and Down (a step of -1 or 1): true when the owner moved through what it offers; false
    // lets the keys move the caret.
    // Optional: a reader; with no owner to offer, the keys move the caret.
    Hook<bool(int step)> moveOffered;

Q_SIGNALS:
    // Return without Shift.
    void submitted();
    // Every edit by the person, with the whole text.
    void textEdited(const QString &text);
    void heightChanged(qreal height);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void reportHeight();
    void applyColors();

    qreal m_lastReportedHeight = 0;
    bool m_composing = false;
    bool m_settingText = false;
};

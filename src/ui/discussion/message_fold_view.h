#pragma once

#include "foundation/hook.h"
#include "models/message_fold_model.h"

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class TWSymbolView;

// Wraps a message body: past 248 high it shows the top 200, fading out, with a control under
// it that unfolds and folds the body again.
class MessageFoldView : public QWidget
{
    Q_OBJECT

public:
    MessageFoldView(const QString &messageId, bool exempt, bool onAccent, QWidget *body,
                    Required<void()> onFold, QWidget *parent = nullptr);

    const MessageFoldModel &model() const { return m_model; }
    QPushButton *control() const { return m_control; }
    QWidget *body() const { return m_body; }

    // The newest of a person's messages is never folded.
    void setExempt(bool exempt);
    // The body's text changed: measured and folded again.
    void bodyChanged() { relayout(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void press();
    void relayout();
    // The body's height as shown at a width: whole, or the folded 200.
    int shownHeight(int width) const;
    void placeBody();
    void restyle();

    MessageFoldModel m_model;
    bool m_onAccent;
    Required<void()> m_onFold;
    QWidget *m_clip;
    QWidget *m_body;
    QGraphicsOpacityEffect *m_fade;
    QPushButton *m_control;
    QLabel *m_title;
    QLabel *m_hidden;
    TWSymbolView *m_chevron;
};

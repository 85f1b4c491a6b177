#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

// Where the keyboard acts across the application's windows, one for the application, for the
// life of this object: Return or Enter on a focused row or button clicks it as Space does (a push
// button in a dialog keeps the dialog's own default-button rule, a check box or radio button keeps
// Space alone); when a modal window goes, the focus goes back to the control that had it in the
// window the modal one was over; and a window a modal one blocks, activated (the window manager
// does on a click on it), hands the activation back to the modal window, so the keyboard stays in
// the sheet a person is answering.
class KeyboardReach final : public QObject
{
    Q_OBJECT
public:
    explicit KeyboardReach(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool clicksOnReturn(QObject *watched, const QEvent *event) const;
    void modalShown(QWidget *modal);
    void modalGone(QWidget *modal);
    void blockedActivated(QWidget *window);

    // Each modal window shown and the control that had the focus before it.
    struct Opened
    {
        QPointer<QWidget> modal;
        QPointer<QWidget> focus;
    };
    QList<Opened> m_opened;
};

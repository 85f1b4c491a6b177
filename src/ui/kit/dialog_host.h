#pragma once

#include "foundation/hook.h"
#include "ui/kit/dialog_center.h"

#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class HelpLinks;
class QLineEdit;
class QPushButton;

// The style sheet of a dialog's button: its fill, text and border colours.
QString dialogButtonStyle(const QColor &fill, const QColor &text, const QColor &border);

// Draws a dialog person's avatar; the live-state views provide the real one. nullptr (the
// default): none.
using DialogAvatarFactory
    = Hook<QWidget *(const TWDialogSpec::Person &person, int size, QWidget *parent)>;

// The card: lays out a spec, holds the field and the buttons, and turns the user's choice into
// "end the dialog, then run the action with the trimmed text".
class TWDialogCard : public QFrame
{
    Q_OBJECT
public:
    TWDialogCard(const TWDialogSpec &spec, Required<void()> dismiss, HelpLinks &help,
                 const DialogAvatarFactory &avatars, QWidget *parent = nullptr);

    bool canSubmit() const;
    QLineEdit *field() const { return m_field; }
    QPushButton *primaryButton() const { return m_primary; }
    void focusInitially();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void submitPrimary();
    // Sets the colours of the current scheme on the parts that hold them in style sheets.
    void applyColors();
    void runAction(const TWDialogSpec::Action &action);

    TWDialogSpec m_spec;
    Required<void()> m_dismiss;
    QLineEdit *m_field = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_secondary = nullptr;
    QPushButton *m_cancel = nullptr;
    QFrame *m_divider = nullptr;
};

// The dimmed backdrop over the whole window with the card centred on it.
class TWDialogScrim : public QWidget
{
    Q_OBJECT
public:
    TWDialogScrim(const TWDialogSpec &spec, Required<void()> dismiss, HelpLinks &help,
                  const DialogAvatarFactory &avatars, QWidget *window);

    TWDialogCard *card() const { return m_card; }
    quint64 serial = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeCard();

    TWDialogSpec::Kind m_kind;
    Required<void()> m_dismiss;
    TWDialogCard *m_card;
    bool m_settled = false;
    QImage m_shadow; // the card's blurred shadow, made again when the card's size changes
    QSize m_shadowFor;
};

// One per top-level window: shows the centre's request when it is addressed to this window
// (an unaddressed one goes to the key window), over the window's content.
class TWDialogHost : public QObject
{
    Q_OBJECT
public:
    TWDialogHost(TWDialogCenter &center, QWidget *window, std::optional<qint64> windowId,
                 HelpLinks &help, DialogAvatarFactory avatars = {});

    void setWindowId(qint64 id);
    std::optional<qint64> windowId() const { return m_windowId; }
    TWDialogScrim *scrim() const { return m_scrim; }
    // Whether this host shows the centre's current request.
    bool matches() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    TWDialogCenter &m_center;
    QPointer<QWidget> m_window;
    std::optional<qint64> m_windowId;
    HelpLinks &m_help;
    DialogAvatarFactory m_avatars;
    QPointer<TWDialogScrim> m_scrim;
};

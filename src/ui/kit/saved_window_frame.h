#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class UserDefaults;

// A window's last frame and whether it was maximised, kept under "<key>.frame" and
// "<key>.maximized": given back when the window is made, inside the available area of the screen
// it lay on (the first screen when that one is gone), and taken again each time the window hides,
// changes state or the application quits.
class SavedWindowFrame final : public QObject
{
    Q_OBJECT
public:
    // Gives `window` (before it first shows) its saved frame and state, if any, and follows it
    // from then on.
    SavedWindowFrame(QWidget *window, UserDefaults &defaults, QString key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();
    void save(bool withFrame);

    QPointer<QWidget> m_window;
    UserDefaults &m_defaults;
    QString m_key;
    bool m_maximizeOnShow = false;
};

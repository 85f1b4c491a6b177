#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QApplication;

// The text caret blinks while a person works at the keyboard or the pointer and rests, shown,
// once nothing has come from either for `restAfter`, as the desktop's own text fields stop
// blinking after a while: a window left alone paints nothing. The next key, click or scroll starts
// it again. One for the application, for the life of this object.
class CaretRest final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds restAfter {10000};

    explicit CaretRest(QApplication &app);
    ~CaretRest() override;

    bool resting() const { return m_resting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rest();

    QApplication &m_app;
    // The desktop's blink, kept while the caret rests.
    int m_flashTime;
    QTimer m_rest;
    bool m_resting = false;
};

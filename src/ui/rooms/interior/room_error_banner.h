#pragma once

#include <QWidget>

#include <optional>

class QPushButton;
class TWText;

// The rooms' error line: the failure's text as it came, at most two lines, and "Dismiss". Shown
// only while there is a text. `name` prefixes its object names ("<name>.errorBanner",
// "<name>.errorText", "<name>.errorDismiss").
class RoomErrorBanner final : public QWidget
{
    Q_OBJECT
public:
    RoomErrorBanner(const QString &name, QWidget *parent);

    void setError(const std::optional<QString> &error);
    TWText *text() const { return m_text; }
    QPushButton *dismissButton() const { return m_dismiss; }

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TWText *m_text = nullptr;
    QPushButton *m_dismiss = nullptr;
};

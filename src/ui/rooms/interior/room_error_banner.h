#pragma once

#include <QWidget>

#include <optional>

class QPushButton;
class TWText;

// The rooms' error line: the failure's text as it came, at most two lines, and "Dismiss". Shown
// only while there is a text. `name` prefixes its object names ("<name>.errorBanner",
// "<name>.errorText", "<name>.errorDismiss"). One of the banners the window keeps its screens'
// room from (`KeepClear::markBanner`): compact, one line on a thinner row, the whole text in its
// tooltip, while whole it would leave the screen under it less than the screen keeps.
class RoomErrorBanner final : public QWidget
{
    Q_OBJECT
public:
    RoomErrorBanner(const QString &name, QWidget *parent);

    void setError(const std::optional<QString> &error);
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // How much shorter it is compact than whole.
    int compactSaving() const;
    TWText *text() const { return m_text; }
    QPushButton *dismissButton() const { return m_dismiss; }

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TWText *m_text = nullptr;
    QPushButton *m_dismiss = nullptr;
    bool m_compact = false;
};

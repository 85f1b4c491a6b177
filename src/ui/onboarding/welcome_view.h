#pragma once

#include <QWidget>

#include <functional>

// The welcome page of a first run: what the application is and its two ways on, setting up the
// agents or looking around first. It keeps no state; the main window decides when it shows.
// A plain page until the full welcome (cards and steps) is built.
class WelcomeView final : public QWidget
{
    Q_OBJECT
public:
    WelcomeView(std::function<void()> onConnect, std::function<void()> onLookAround,
                QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

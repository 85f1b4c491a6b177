#pragma once

#include <QObject>

// Whether the application is the active one, and when it becomes so. Main thread.
class ApplicationActivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void becameActive();
};

// The running application's state (`QGuiApplication::applicationState`).
class GuiApplicationActivity final : public ApplicationActivity
{
    Q_OBJECT
public:
    explicit GuiApplicationActivity(QObject *parent = nullptr);
    bool isActive() const override;
};

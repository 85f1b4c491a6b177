/*
 * Relays the GUI application's switch to the active state as a signal and answers whether it is
 * active now.
 */
#include "usage/application_activity.h"

#include <QGuiApplication>

GuiApplicationActivity::GuiApplicationActivity(QObject *parent)
    : ApplicationActivity(parent)
{
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        Q_EMIT becameActive();
                });
    }
}

bool GuiApplicationActivity::isActive() const
{
    // A process with no application object, or one without a GUI, counts as inactive.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

#pragma once

#include <QObject>

class RoomsSettingsModel : public QObject
{
    Q_OBJECT
};

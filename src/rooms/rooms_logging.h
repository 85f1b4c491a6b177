#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRooms) // "com.tallowin.desktop.rooms"

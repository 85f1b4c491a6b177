/*
 * Declares the two logging categories, so any including source can log.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRooms) // "com.tallowin.desktop.rooms"
Q_DECLARE_LOGGING_CATEGORY(lcRoomCoordinator) // "com.tallowin.desktop.room-coordinator"

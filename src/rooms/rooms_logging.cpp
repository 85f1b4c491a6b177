/*
 * Defines the two logging categories of the Rooms code, once each.
 */
#include "rooms/rooms_logging.h"

Q_LOGGING_CATEGORY(lcRooms, "com.tallowin.desktop.rooms")
Q_LOGGING_CATEGORY(lcRoomCoordinator, "com.tallowin.desktop.room-coordinator")

#include "rooms/rooms_logging.h"

Q_LOGGING_CATEGORY(lcRooms, "com.tallowin.desktop.rooms")

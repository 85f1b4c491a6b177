#include "ui/kit/kit_logging.h"

Q_LOGGING_CATEGORY(lcKit, "com.tallowin.desktop.kit")

#include "kit_logging.h"

namespace TallowinKit {
Q_LOGGING_CATEGORY(lcKit, "com.tallowin.desktop.kit")
}

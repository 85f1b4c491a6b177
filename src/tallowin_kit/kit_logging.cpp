/*
 * Defines the logging category under the name that filter rules match.
 */
#include "kit_logging.h"

namespace TallowinKit {
Q_LOGGING_CATEGORY(lcTallowinKit, "com.tallowin.desktop.tallowin-kit")
}

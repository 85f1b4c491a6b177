/*
 * Reads the storage problem only while being built and follows no signal from the defaults, so one
 * that arises later does not appear here.
 */
#include "ui/status/settings_storage_banner.h"

#include "foundation/user_defaults.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QPushButton>

SettingsStorageBanner::SettingsStorageBanner(const UserDefaults &defaults, QWidget *parent)
    : TWBanner({QStringLiteral("exclamationmark.triangle.fill"), Tokens::warning, 0.06},
               Entrance::Slide, QStringLiteral("Close"), parent)
{
    setObjectName(QStringLiteral("settingsStorage.banner"));
    if (const std::optional<UserDefaults::StorageProblem> &problem = defaults.storageProblem()) {
        titleText()->setText(problem->title);
        messageText()->setText(problem->message);
    }
    connect(closeButton(), &QPushButton::clicked, this, [this] { setShown(false); });
    // With no problem the texts stay unset and the strip starts hidden.
    setShown(defaults.storageProblem().has_value());
}

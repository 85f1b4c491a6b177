#pragma once

#include <QString>

// The display label of a workspace role id from the fixed role table; any other id is shown
// capitalised ("data-engineering" is in the table; "ops-lead" shows as "Ops-Lead").
QString roleDisplayName(const QString &roleId);

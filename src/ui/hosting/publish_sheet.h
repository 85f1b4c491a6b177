#pragma once

#include "hosting/hosted_publish_center.h"

#include <functional>

class QWidget;

// What the publish sheet is given: the session it publishes (its build, policy, existing
// project, starting name and the coordinator it drives) and the action it calls once done.
struct PublishSheetInputs
{
    HostedPublishCenter::Session &session;
    std::function<void()> onFinished;
};

// The publish sheet of the hosting views (name, visibility, build report, progress), which the
// "Publish" panel shows. The hosting views implement it; the default shows no sheet, so the
// panel shows the build's state alone. Main thread.
class PublishSheets
{
public:
    virtual ~PublishSheets() = default;
    virtual QWidget *makeSheet(PublishSheetInputs inputs, QWidget *parent)
    {
        Q_UNUSED(inputs)
        Q_UNUSED(parent)
        return nullptr;
    }
};

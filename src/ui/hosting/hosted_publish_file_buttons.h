#pragma once

#include "api/artifact_ref.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

// The publish control of an HTML file's page: what it is built with, and the control itself.
struct HostedPublishFileInputs
{
    ArtifactRef ref;
    // The whole file; none on any failure.
    std::function<QCoro::Task<std::optional<QByteArray>>()> loadBytes;
    // The resolved agent that wrote the file, when one did.
    std::optional<QString> authorAgentId;
    // The provenance source as stored.
    std::optional<QString> authorSource;
};

// The maker of the file pages' publish controls. The default draws nothing and takes no room.
class HostedPublishFileButtons
{
public:
    virtual ~HostedPublishFileButtons() = default;
    virtual QWidget *makeButton(const HostedPublishFileInputs &inputs, QWidget *parent)
    {
        Q_UNUSED(inputs)
        auto *nothing = new QWidget(parent);
        nothing->setObjectName(QStringLiteral("hosting.publishFile"));
        nothing->hide();
        return nothing;
    }
};

#include "publish_sheet.h"

PublishSheet::PublishSheet(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{ }

PublishSheet::~PublishSheet() = default;

bool PublishSheet::canPublish() const
{
    return false;
}

void PublishSheet::publish() { }

void PublishSheet::fetchCopies() { }

void PublishSheet::copyLink(const QUrl &url)
{
    Q_UNUSED(url)
}

QWidget *HostedPublishSheets::makeSheet(PublishSheetInputs inputs, QWidget *parent)
{
    Q_UNUSED(inputs)
    Q_UNUSED(parent)
    return nullptr;
}

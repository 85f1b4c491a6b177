#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace TestSupport {

// Stands in for the system's handler of some URL schemes while it lives: what the program hands
// to QDesktopServices::openUrl for them is recorded instead of opening a browser.
class SystemLinkHandler final : public QObject
{
    Q_OBJECT
public:
    explicit SystemLinkHandler(QStringList schemes)
        : m_schemes(std::move(schemes))
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~SystemLinkHandler() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }

private:
    QStringList m_schemes;
};

} // namespace TestSupport

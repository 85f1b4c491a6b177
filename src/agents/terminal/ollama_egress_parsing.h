#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A text file a local model shared with a FILE block.
struct OllamaSharedFile
{
    QString name;
    QString mime;
    QString content;

    bool operator==(const OllamaSharedFile &) const = default;
};

// One reply block of a local model.
struct OllamaEnvelope
{
    QString text;
    std::optional<QString> topic;
    std::optional<QString> parentId;
    QStringList mentions;
    QList<OllamaSharedFile> files;

    bool operator==(const OllamaEnvelope &) const = default;
};

// Reads the sentinel blocks a local model prints. The terminal host provides the parser; the
// default finds nothing.
class OllamaEgressParsing
{
public:
    virtual ~OllamaEgressParsing() = default;
    // The reply blocks completed by this chunk, in order.
    virtual QList<OllamaEnvelope> consume(const QString &chunk)
    {
        Q_UNUSED(chunk)
        return {};
    }
    // The file names asked for with GETFILE since the last call, in order; cleared by the call.
    virtual QStringList takePendingFileRequests() { return {}; }
};

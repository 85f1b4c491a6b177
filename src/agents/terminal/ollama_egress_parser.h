#pragma once

#include "agents/terminal/ollama_egress_parsing.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reads the marked blocks a local model prints in its pane ("<<<TW …>>> … <<<END>>>", FILE and
// GETFILE blocks) into replies and file requests, chunk by chunk. Small models garble the
// protocol, so control sequences, thinking sections, tag-style markers, quoted or placeholder
// attributes and replies that echo the instructions are tolerated.
class OllamaEgressParser final : public OllamaEgressParsing
{
public:
    enum class BlockKind { Message, File, Request };

    explicit OllamaEgressParser(qsizetype maxPendingFiles = 5, qsizetype maxBuffer = 16000);

    QList<OllamaEnvelope> consume(const QString &chunk) override;
    QStringList takePendingFileRequests() override;

    const QString &buffer() const { return m_buffer; }
    bool inThinking() const { return m_inThinking; }
    const QList<OllamaSharedFile> &pendingFiles() const { return m_pendingFiles; }
    const QStringList &pendingFileRequests() const { return m_pendingFileRequests; }

private:
    // The envelopes completed in `text`; the unconsumed rest goes to `rest`.
    QList<OllamaEnvelope> extractBlocks(const QString &text, QString &rest);

    QString m_buffer;
    bool m_inThinking = false;
    QList<OllamaSharedFile> m_pendingFiles;
    qsizetype m_maxPendingFiles;
    QStringList m_pendingFileRequests;
    qsizetype m_maxBuffer;
};

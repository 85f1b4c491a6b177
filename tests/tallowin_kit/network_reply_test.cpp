// How a collected reply ended, when the network layer calls a reply cut short whole: the
// connection closed with the last bytes read, and the reply finishes without an error though
// only part of the body its head announced came.
#include "tallowin_kit/network_reply.h"

#include <QNetworkReply>

#include <gtest/gtest.h>

#include <optional>

// The file's own namespace: test programs compile several files as one unit.
namespace network_reply_test {

namespace {

// A reply played as the network layer ends it: a head, the bytes that came, then its end.
class PlayedReply final : public QNetworkReply
{
public:
    explicit PlayedReply(QByteArray body)
        : m_body(std::move(body))
    {
        // QIODevice refuses to read from a device that is not open, so this has to happen before
        // anything collects the body.
        setOpenMode(QIODevice::ReadOnly);
    }

    // Sends every signal within this one call, so a listener must be attached beforehand. The
    // status and headers are set before metaDataChanged, where a listener may first look at them.
    void play(std::optional<qint64> announced, const QByteArray &encoding, NetworkError ending)
    {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        // With nullopt the header stays unset, which is a different case from an announced length
        // of 0.
        if (announced)
            setHeader(QNetworkRequest::ContentLengthHeader, *announced);
        if (!encoding.isEmpty())
            setRawHeader("Content-Encoding", encoding);
        Q_EMIT metaDataChanged();
        Q_EMIT readyRead();
        if (ending != NoError) {
            // setError() just stores the code and text; the signal has to be emitted separately.
            setError(ending, QStringLiteral("ended"));
            Q_EMIT errorOccurred(ending);
        }
        // Set before the signal, so that isFinished() is already true in whatever finished()
        // calls.
        setFinished(true);
        Q_EMIT finished();
    }

    qint64 bytesAvailable() const override
    {
        // The base counts bytes QIODevice has already buffered, and the rest is what readData()
        // has yet to hand out. Without the first part, buffered bytes would seem to be gone.
        return QNetworkReply::bytesAvailable() + (m_body.size() - m_read);
    }
    // For a sequential device the base bytesAvailable() counts its buffer alone, which keeps the
    // sum above from depending on size() and pos().
    bool isSequential() const override { return true; }
    void abort() override { }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Never more than what is left, so m_read cannot pass the end of the body. Read 16 at a
        // time, 24 bytes come as 16, then 8, then 0.
        const qint64 count = std::min(maxSize, qint64(m_body.size()) - m_read);
        std::copy_n(m_body.constData() + m_read, count, data);
        m_read += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

struct EndingCase
{
    const char *name;
    // The Content-Length to announce, or nullopt for a head without one.
    std::optional<qint64> announced;
    QByteArray encoding;
    // The error play() raises, as opposed to `ending`, the one endingError() must make of it.
    QNetworkReply::NetworkError reported;
    bool cutShort;
    QNetworkReply::NetworkError ending;
};

class CollectedEnding : public testing::TestWithParam<EndingCase>
{
};

TEST_P(CollectedEnding, ABodyShorterThanItsHeadAnnouncedEndedAsTheConnectionLost)
{
    const EndingCase &c = GetParam();
    PlayedReply reply(QByteArray(24, 'x'));
    // Collecting starts before play(), since the signals are not repeated for a late listener.
    const std::shared_ptr<TallowinKit::CollectedBody> body = TallowinKit::collectBody(&reply);
    reply.play(c.announced, c.encoding, c.reported);
    // The bytes that came are kept even when the body is cut short.
    EXPECT_EQ(body->bytes.size(), 24);
    EXPECT_EQ(body->cutShort, c.cutShort);
    EXPECT_EQ(TallowinKit::endingError(&reply, *body), c.ending);
}

// The body is 24 bytes in each case, so an announced 48 means half is missing. Under gzip the
// announced length counts compressed bytes and proves nothing about the bytes read, while identity
// leaves the two comparable. A cut body turns a 404 error into a lost connection, but a timeout
// stays a timeout.
INSTANTIATE_TEST_SUITE_P(
    Table, CollectedEnding,
    testing::Values(EndingCase {"CutShortReadAsWhole",
                                48,
                                {},
                                QNetworkReply::NoError,
                                true,
                                QNetworkReply::RemoteHostClosedError},
                    EndingCase {
                        "Whole", 24, {}, QNetworkReply::NoError, false, QNetworkReply::NoError},
                    EndingCase {"NoLengthAnnounced",
                                std::nullopt,
                                {},
                                QNetworkReply::NoError,
                                false,
                                QNetworkReply::NoError},
                    EndingCase {"CompressedIsReadAtAnotherLength", 48, "gzip",
                                QNetworkReply::NoError, false, QNetworkReply::NoError},
                    EndingCase {"IdentityIsPlain", 48, "identity", QNetworkReply::NoError, true,
                                QNetworkReply::RemoteHostClosedError},
                    EndingCase {"AnHttpErrorCutShort",
                                48,
                                {},
                                QNetworkReply::ContentNotFoundError,
                                true,
                                QNetworkReply::RemoteHostClosedError},
                    EndingCase {"ATransportFailureKeepsItsOwn",
                                48,
                                {},
                                QNetworkReply::TimeoutError,
                                true,
                                QNetworkReply::TimeoutError}),
    [](const testing::TestParamInfo<EndingCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace network_reply_test

/*
 * Each call of next() takes one seed head, applies up to five random edits and returns it without
 * the blank line that ends a head. All randomness comes through pick() from one generator, so each
 * head depends on every draw before it. Adding, dropping or reordering a draw therefore changes
 * the later heads for the same seed.
 */
#pragma once

#include <QByteArray>
#include <QList>

#include <random>

namespace LoopbackTesting {

// Request heads built from the shapes the server's tests use, and mutated at random from a
// fixed seed, so a failure repeats.
class HeadFuzzer
{
public:
    explicit HeadFuzzer(unsigned seed)
        : m_random(seed)
    { }

    QByteArray next()
    {
        static const QList<QByteArray> seeds {
            "GET /state HTTP/1.1\r\nHost: 127.0.0.1:8765",
            "POST /artifacts HTTP/1.1\r\nContent-Length: 5\r\nContent-Type: application/json",
            "POST /say HTTP/1.1\r\n  X-Debug-Token : abc \r\nContent-Length: -5",
            "GET /log?a=1&a=2&b&=x&c=%zz&limit=99999 HTTP/1.1",
            "GET /events HTTP/1.1\r\nLast-Event-ID: +41\r\nHost: [::1]:8765",
            "DELETE /rooms/obj%2F1 HTTP/1.1\r\nContent-Length: x",
            "POST /artifacts HTTP/1.1\r\nContent-Length: 8388609",
            "GET",
            "",
            "POST /artifacts HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5",
            "GET /log?kind=a&limit=5 HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json",
            "GET http://127.0.0.1:8765/state HTTP/1.1\r\nHost: 127.0.0.1",
            "HEAD /cast HTTP/1.0",
        };
        // QByteArrayLiteral takes the length from the array, so the zero byte stays in the
        // alphabet. The literal is split after \xc3 because a hex escape takes in every hex digit
        // that follows it.
        static const QByteArray alphabet = QByteArrayLiteral("\r\n:?&=%+ /\t[]\x00\xff\xc3"
                                                             "0123456789aZ-");
        QByteArray head = seeds[pick(seeds.size())];
        const int mutations = int(pick(6));
        for (int i = 0; i < mutations; ++i) {
            // The position may equal the size, which appends: in a 3-byte head it runs from 0 to
            // 3.
            const qsizetype at = head.isEmpty() ? 0 : pick(head.size() + 1);
            switch (pick(5)) {
            case 0:
                head.insert(at, alphabet[pick(alphabet.size())]);
                break;
            case 1:
                head.remove(at, pick(8));
                break;
            case 2:
                head.insert(at, head.mid(pick(head.size() + 1), pick(32)));
                break;
            case 3:
                if (!head.isEmpty() && at < head.size())
                    head[at] = char(pick(256));
                break;
            default:
                // The number runs from -5 to 299994, so it falls on both sides of zero and of the
                // 262144-byte limit.
                head.insert(at,
                            "\r\nContent-Length: " + QByteArray::number(qint64(pick(300000)) - 5));
                break;
            }
        }
        return head;
    }

    qsizetype pick(qsizetype bound)
    {
        // The distribution needs a range that isn't reversed, so a bound of 0 or 1 gives 0 and
        // draws nothing.
        if (bound <= 1)
            return 0;
        return std::uniform_int_distribution<qsizetype>(0, bound - 1)(m_random);
    }

private:
    std::mt19937 m_random;
};

} // namespace LoopbackTesting

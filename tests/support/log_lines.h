/*
 * Swaps Qt's process-wide message handler for a lambda that stores matching messages, until the
 * destructor puts the earlier one back. A Qt handler is a plain function pointer, so the lambda
 * can capture nothing and finds the prefix and the list in function-local statics.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

// The log lines that begin with a prefix, kept while the capture lives (one at a time).
class LogLines
{
public:
    explicit LogLines(QString prefix)
    {
        prefixInUse() = std::move(prefix);
        captured().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) {
                // While installed, this handler passes nothing on to the previous one.
                if (message.startsWith(prefixInUse()))
                    captured() << message;
            });
    }
    ~LogLines() { qInstallMessageHandler(m_previous); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    const QStringList &lines() const { return captured(); }
    void clear() { captured().clear(); }

private:
    static QString &prefixInUse()
    {
        static QString prefix;
        return prefix;
    }
    static QStringList &captured()
    {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace TestSupport

// Code points become text through the shared library's one function: Qt's own conversion drops
// a U+FEFF at the start for a byte order mark (a character typed, pasted or read from an escape
// was lost), so no other code calls it.
#include "test_environment.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace code_point_text_test {

namespace {

TEST(CodePointText, GoesThroughTheSharedLibrarysFunction)
{
    const QString source = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR));
    const QString own = QStringLiteral("src/tallowin_kit/text_rules.cpp");
    static const QRegularExpression call(QStringLiteral("QString::fromUcs4\\s*\\("));
    QStringList found;
    int read = 0;
    for (const char *folder : {"src", "tools"}) {
        QDirIterator files(source + u'/' + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = path.mid(source.size() + 1);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
            ++read;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (relative != own && lines[i].contains(call))
                    found << QStringLiteral("%1:%2").arg(relative).arg(i + 1);
            }
        }
    }
    EXPECT_GT(read, 100) << "the sources were not found";
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace

} // namespace code_point_text_test

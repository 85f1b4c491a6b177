#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Small real pages the page tests share: a site whose entry sits in a subfolder, and pages of
// nested, unclosed and back-to-back frames.
namespace PageFixtures {

inline const QString siteEntry = QStringLiteral("web/about.html");

inline QHash<QString, QByteArray> site()
{
    return {
        {QStringLiteral("web/about.html"),
         "<!doctype html>\n<html><head><base href=\"https://old.example.test/\">\n"
         "<link rel=\"stylesheet\" href=\"style.css\"><link rel=icon href=\"/img/icon.png\">\n"
         "<title>About &amp; contact</title></head><body>\n"
         "<img src=\"img/photo%20one.png\" srcset=\"img/photo%20one.png 1x, img/photo@2x.png "
         "2x\">\n"
         "<a href=\"../docs/guide.html#intro\">Guide</a> <a href='contact'>Contact</a>\n"
         "<img src=\"missing.png\"> <a href=\"notes.txt\">Notes</a>\n"
         "<form action=\"send.php\"><input type=\"file\" name=\"f\"></form>\n"
         "<iframe src=\"https://video.example.test/embed/42\" width=\"560\"></iframe>\n"
         "<script>fetch(\"https://api.example.test/v1/items\")</script>\n"
         "<img src=\"https://cdn.example.test/logo.png?v=1\">\n"
         "</body></html>\n"},
        {QStringLiteral("web/style.css"),
         "@font-face{font-family:I;src:url(\"fonts/Inter.woff2\")}\n"
         "body{background:url(img/bg.png)} .b{background:url( img/BG.png )}\n"},
        {QStringLiteral("web/fonts/Inter.woff2"), "wOF2-font"},
        {QStringLiteral("web/img/photo one.png"), "png-1"},
        {QStringLiteral("web/img/photo@2x.png"), "png-2"},
        {QStringLiteral("web/img/icon.png"), "png-icon"},
        {QStringLiteral("web/img/bg.png"), "png-bg"},
        {QStringLiteral("web/img/BG.png"), "png-BG"},
        {QStringLiteral("web/contact.html"), "<p>Write to us. <a href=\"about.html\">Back</a>"},
        {QStringLiteral("web/notes.txt"), "notes"},
        {QStringLiteral("docs/guide.html"),
         "<h1>Guide</h1><a href=\"../web/about.html\">About</a><img src=\"../web/img/icon.png\">"},
    };
}

// Frames inside frames, left open, and one after another; a base tag with a style of its own.
inline QList<QByteArray> framePages()
{
    return {
        "<iframe src=\"https://a.test/\"><iframe src=\"https://b.test/\"></iframe></iframe>",
        "<iframe src=\"https://a.test/\"><img src=x.png><iframe src=\"https://b.test/\">",
        "<iframe src=\"https://a.test/\"></iframe><iframe src=\"https://b.test/\"></iframe>"
        "<iframe src=//c.test></iframe>",
        "<iframe src=\"https://a.test/\"><iframe title=\"</iframe>\" src=\"https://b.test/\">"
        "<base href=/></iframe>",
        "<iframe src=\"https://a.test/\"><frame src=\"https://b.test/\"><base href=x>",
        "<IFRAME SRC=https://a.test/></iframe><iframe src=inner.html></iframe><iframe "
        "src=\"http://localhost/\"></iframe><iframe src=\"https://d.test/\"",
        "<base href=x style=\"background:url(a.png)\"><img src=a.png>",
    };
}

} // namespace PageFixtures

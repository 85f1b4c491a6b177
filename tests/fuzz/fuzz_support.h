#pragma once

// What every fuzz target shares: the oracle's verdict, the Qt application a target's readers
// need, and the input read as the fuzzer mutates it.

#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace Fuzz {

// A broken promise: said on standard error, then the process aborts, which libFuzzer keeps as a
// crash with the input that made it.
[[noreturn]] inline void fail(const std::string &what)
{
    std::fprintf(stderr, "\n=== broken promise: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void ensure(bool holds, const std::string &what)
{
    if (!holds)
        fail(what);
}

// Bytes as a readable line: printable ASCII as it is, everything else as \xNN.
inline std::string printable(const QByteArray &bytes, qsizetype most = 400)
{
    std::string out;
    for (qsizetype i = 0; i < bytes.size() && i < most; ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (bytes.size() > most)
        out += "...";
    return out;
}

inline std::string printable(const QString &text, qsizetype most = 400)
{
    return printable(text.toUtf8(), most);
}

// The kind of application the target's readers need, made once per process: widgets and fonts
// draw offscreen.
enum class App { Core, Gui, Widgets };
void startApplication(App kind);

// Runs the application's pending events (deferred deletes among them).
void settleEvents();

} // namespace Fuzz

/*
 * Reads a scenario file into a map of keys and unescaped values, and answers typed lookups from
 * it. Scenario::load cuts each line at its first equals sign, trims both halves and only then
 * expands the value's escapes, so blanks written as escapes survive the trimming. The lookups work
 * on the stored text: number and flag interpret it on each call, and a missing key gives the
 * caller's fallback, or false for a flag.
 */
#include "scenario.h"

#include <cstdlib>
#include <fstream>

namespace {

// The carriage return is in the set because getline removes only the newline, so a file with CRLF
// line ends would otherwise keep one at the end of each value.
std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Picks the sequence length from the size of the code point. For 0x201C the three-byte branch
// gives 0xE2, 0x80, 0x9C.
void appendUtf8(std::string &out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string unescape(const std::string &value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        switch (c) {
        case 'e':
            out += '\x1b';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'a':
            out += '\a';
            break;
        case 'u':
            // Takes exactly four characters as hex, so further digits after them are ordinary
            // text.
            appendUtf8(out, std::strtoul(value.substr(i + 1, 4).c_str(), nullptr, 16));
            i += 4;
            break;
        default:
            // Covers the escaped backslash; an unknown escape loses its backslash and keeps its
            // letter.
            out += c;
            break;
        }
    }
    return out;
}

Scenario Scenario::load(const std::string &path)
{
    Scenario scenario;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto hash = line.find('#');
        // Only a "#" in the first column makes a comment; a later one stays part of the value.
        if (hash == 0)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // A key given twice keeps its last value.
        scenario.m_values[trim(line.substr(0, eq))] = unescape(trim(line.substr(eq + 1)));
    }
    return scenario;
}

std::string Scenario::text(const std::string &key, const std::string &fallback) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

long Scenario::number(const std::string &key, long fallback) const
{
    const auto it = m_values.find(key);
    // The fallback is for a missing key only: a value that does not start with a number reads as
    // 0.
    return it == m_values.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 10);
}

bool Scenario::flag(const std::string &key) const
{
    const std::string v = text(key);
    return v == "on" || v == "1" || v == "true" || v == "yes";
}

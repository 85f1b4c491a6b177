#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace TestSupport {

// A number a hostile server or a tampered file may hold where the program reads a count, a
// version or a time, as the JSON text it would find there.
struct HostileNumber
{
    const char *name;
    QByteArray json;
};

inline void PrintTo(const HostileNumber &number, std::ostream *out)
{
    *out << number.json.constData();
}

// Every row is refused by a reader of whole numbers or of dates: none fits a 64-bit integer or
// a date, or none is a number at all.
inline std::vector<HostileNumber> hostileNumbers()
{
    return {{"Huge", "1e300"},
            {"HugeNegative", "-1e300"},
            {"PastDouble", "1e400"},
            {"TwoToThe63", "9223372036854775808"},
            {"MinusTwoToThe64", "-18446744073709551616"},
            {"TwoToThe64", "18446744073709551616"},
            {"NaNText", "\"NaN\""},
            {"InfinityText", "\"Infinity\""},
            {"MinusInfinityText", "\"-Infinity\""}};
}

inline std::string hostileNumberName(const testing::TestParamInfo<HostileNumber> &info)
{
    return info.param.name;
}

} // namespace TestSupport

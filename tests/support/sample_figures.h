#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The figures the benchmarks and tests take over samples (percentiles, medians, means, the least
// and the most, slopes, ratios and growth), each refusing a sample too small to hold it: an empty
// one, a slope through fewer than two places apart, a ratio over nothing. A refused figure names
// its failure in the words of whoever took the sample ("no reply came after the restart within
// 60 s: the soak measured nothing"), so a run that measured nothing fails with its reason rather
// than reading past the end of a list or printing a figure of nothing.
namespace SampleFigures {

struct Figure
{
    double value = 0;
    // Why there is no figure; empty when there is one.
    std::string refused;

    bool taken() const { return refused.empty(); }
    // The value, or `otherwise` for a refused figure (a table's blank, say).
    double valueOr(double otherwise) const { return taken() ? value : otherwise; }
};

inline Figure refusal(std::string why)
{
    return {0, std::move(why)};
}

// Values of one kind, with what an empty sample of them means.
class Sample
{
public:
    template<typename Values>
    Sample(const Values &values, std::string whenEmpty)
        : m_values(std::begin(values), std::end(values))
        , m_whenEmpty(std::move(whenEmpty))
    {
        std::sort(m_values.begin(), m_values.end());
    }

    std::size_t size() const { return m_values.size(); }

    // The value at quantile `q` (0.5 the median, 0.95 the 95th percentile): the nearest rank.
    Figure percentile(double q) const
    {
        if (m_values.empty())
            return refusal(m_whenEmpty);
        const auto rank = static_cast<std::size_t>(std::max(0.0, q) * double(m_values.size()));
        return {m_values[std::min(m_values.size() - 1, rank)], {}};
    }

    // The middle value, or the mean of the two middle ones.
    Figure median() const
    {
        if (m_values.empty())
            return refusal(m_whenEmpty);
        const std::size_t half = m_values.size() / 2;
        return {m_values.size() % 2 ? m_values[half] : (m_values[half - 1] + m_values[half]) / 2,
                {}};
    }

    // Between two values, in proportion (0.5 between the two middle ones of an even sample).
    Figure interpolated(double q) const
    {
        if (m_values.empty())
            return refusal(m_whenEmpty);
        const double at = std::clamp(q, 0.0, 1.0) * double(m_values.size() - 1);
        const auto low = static_cast<std::size_t>(at);
        const std::size_t high = std::min(low + 1, m_values.size() - 1);
        return {m_values[low] + (m_values[high] - m_values[low]) * (at - double(low)), {}};
    }

    Figure mean() const
    {
        if (m_values.empty())
            return refusal(m_whenEmpty);
        double sum = 0;
        for (const double value : m_values)
            sum += value;
        return {sum / double(m_values.size()), {}};
    }

    Figure least() const
    {
        return m_values.empty() ? refusal(m_whenEmpty) : Figure {m_values.front(), {}};
    }
    Figure most() const
    {
        return m_values.empty() ? refusal(m_whenEmpty) : Figure {m_values.back(), {}};
    }

private:
    std::vector<double> m_values;
    std::string m_whenEmpty;
};

// The least-squares slope of y over x, refused through fewer than two places apart on x.
template<typename Points> Figure slope(const Points &points, const std::string &whenTooFew)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
    for (const auto &[x, y] : points) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++n;
    }
    const double spread = n * sxx - sx * sx;
    // A slope through one place (or many at the same x) is no slope, not a flat one.
    if (n < 2 || spread <= 0)
        return refusal(whenTooFew + " (" + std::to_string(int(n))
                       + (n < 2 ? " samples, a slope needs two)" : " samples at one place)"));
    return {(n * sxy - sx * sy) / spread, {}};
}

// `over` / `under`: refused when either is, or when `under` is not above 0.
inline Figure ratio(const Figure &over, const Figure &under, const std::string &whenNothing)
{
    if (!over.taken())
        return over;
    if (!under.taken())
        return under;
    if (!(under.value > 0) || !std::isfinite(over.value))
        return refusal(whenNothing);
    return {over.value / under.value, {}};
}

} // namespace SampleFigures

#pragma once
// WCAG 2 contrast between two colours: relative luminance of each (sRGB channels linearised), then
// (lighter + 0.05) / (darker + 0.05), from 1 (same luminance) to 21 (black on white). Text and
// links need 4.5 or more against what lies behind them. Alpha is ignored: blend first.
#include <QColor>
#include <algorithm>
#include <cmath>

namespace hestal::ui {

[[nodiscard]] inline double relativeLuminance(const QColor &c)
{
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

[[nodiscard]] inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` laid over `bottom` with top's alpha.
[[nodiscard]] inline QColor blend(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The smallest ratio text of a body size needs.
inline constexpr double kMinTextContrast = 4.5;

} // namespace hestal::ui

/*
 * Maps each meaning tone to a concrete colour for the current theme and supplies the colour
 * arithmetic built on it: alpha tinting, WCAG relative luminance and contrast ratio, compositing a
 * tint over a background, and nudging lightness until text reads. readableOn relies on luminance
 * and contrastRatio, and the opaque colour blend returns can be passed to either as a background.
 */
#include "ui/kit/Tone.h"

#include "ui/kit/Theme.h"

#include <algorithm>
#include <cmath>

namespace hestal::ui {

QColor toneColor(Tone tone, const Palette &p)
{
    // Only the exact name "light" picks the darker shades; "dark" or any other name gets the
    // lighter ones.
    const bool light = p.name == QLatin1String("light");
    switch (tone) {
    case Tone::Green:
        return QColor(light ? "#15803d" : "#4ade80");
    case Tone::Gold:
        return QColor(light ? "#a16207" : "#facc15");
    case Tone::Blue:
        return QColor(light ? "#1d4ed8" : "#60a5fa");
    case Tone::Red:
        return QColor(light ? "#b91c1c" : "#f87171");
    case Tone::Accent:
        return p.accent;
    case Tone::Teal:
        return QColor(light ? "#0f766e" : "#2dd4bf");
    case Tone::Muted:
        break;
    }
    // Muted, and any value the switch does not return for, falls back to the palette's muted
    // colour.
    return p.muted;
}

QColor tint(const QColor &color, qreal alpha)
{
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

namespace {
double luminance(const QColor &c)
{
    // sRGB linearisation: channels up to 0.03928 scale linearly, the rest follow the 2.4 power
    // curve; white gives luminance 1.0, black 0.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 offsets keep black from dividing by zero: white on black gives 1.05 / 0.05 = 21,
    // equal colours give 1, and argument order does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blend(const QColor &color, qreal alpha, const QColor &background)
{
    // Straight alpha compositing per channel: alpha 1 returns `color`, 0 returns `background`;
    // both inputs' own alpha is ignored and the result is opaque.
    auto mix = [alpha](double f, double b) { return f * alpha + b * (1.0 - alpha); };
    return QColor::fromRgbF(float(mix(color.redF(), background.redF())),
                            float(mix(color.greenF(), background.greenF())),
                            float(mix(color.blueF(), background.blueF())));
}

QColor readableOn(const QColor &color, const QColor &background)
{
    // Move the lightness away from the background's until the text reads.
    const bool darkBackground = luminance(background) < 0.18;
    QColor c = color.toHsl();
    // 40 steps of 0.03 span the whole 0..1 lightness range; the loop ends at 4.5:1 or once
    // lightness is pinned at 0 or 1, returning the best reachable shade.
    for (int step = 0; step < 40 && contrastRatio(c, background) < 4.5; ++step) {
        const float l = c.lightnessF();
        const float next = darkBackground ? std::min(1.0f, l + 0.03f) : std::max(0.0f, l - 0.03f);
        if (next == l)
            break;
        // Qt reports hue -1 for greys, so it is clamped to 0 to keep setHslF valid.
        c.setHslF(std::max(0.0f, c.hslHueF()), c.hslSaturationF(), next);
    }
    return c.toRgb();
}

} // namespace hestal::ui

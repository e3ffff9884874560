#pragma once
// The few meaning colours the display pieces share (figures, badges, chips), each in a shade
// readable on the current theme's cards. Read at paint time, so a theme switch restyles them.
#include <QColor>

namespace hestal::ui {

struct Palette;

enum class Tone { Green, Gold, Blue, Red, Muted, Accent, Teal };

// The tone as text or a dot on the given palette's surface (a lighter shade on the dark theme).
[[nodiscard]] QColor toneColor(Tone tone, const Palette &palette);
// `color` at the given opacity (0..1): the tinted backgrounds of badges and chips.
[[nodiscard]] QColor tint(const QColor &color, qreal alpha);
// WCAG contrast ratio of two opaque colours (1 .. 21).
[[nodiscard]] double contrastRatio(const QColor &a, const QColor &b);
// `color` made lighter or darker until it reads on `background` (ratio 4.5 or the best reachable).
[[nodiscard]] QColor readableOn(const QColor &color, const QColor &background);
// What a `tint` of `color` looks like over `background`.
[[nodiscard]] QColor blend(const QColor &color, qreal alpha, const QColor &background);

} // namespace hestal::ui

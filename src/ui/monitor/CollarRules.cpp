/*
 * Pure functions that turn a reading into a card's figures; nothing is stored between calls. The
 * thresholds map temperature and battery to a Level, and levelColor gives that Level its colour.
 * magnitudes reduces each frame's three axes to one length for the trend lines. payloadText
 * reformats the frame's JSON text for the developer view.
 */
#include "ui/monitor/CollarRules.h"

#include <cmath>

namespace hestal::ui::monitor {

Level temperatureLevel(double celsius)
{
    // Example: 38.6 is not above 39.5 but is above 38.5, so it gives Warning.
    if (celsius > 39.5)
        return Level::Alarm;
    if (celsius > 38.5)
        return Level::Warning;
    return Level::Good;
}

Level batteryLevel(double percent)
{
    // Example: 29.9 gives Warning and 14.9 gives Alarm; exactly 15 gives Warning and exactly 30
    // gives Good.
    if (percent < 15)
        return Level::Alarm;
    if (percent < 30)
        return Level::Warning;
    return Level::Good;
}

QColor levelColor(Level level)
{
    switch (level) {
    case Level::Alarm:
        return QColor(0xef, 0x44, 0x44);
    case Level::Warning:
        return QColor(0xf5, 0x9e, 0x0b);
    case Level::Good:
        // Good breaks out of the switch, so the green return after it also covers any value
        // outside the enum.
        break;
    }
    return QColor(0x10, 0xb9, 0x81);
}

QList<double> magnitudes(const QList<SensorFrame> &history, Axes axes)
{
    QList<double> out;
    out.reserve(history.size());
    for (const SensorFrame &f : history) {
        // Acceleration is the default group; Gyro and Angles overwrite all three values. Example:
        // ax=3, ay=4, az=0 gives 5.
        double x = f.ax, y = f.ay, z = f.az;
        if (axes == Axes::Gyro) {
            x = f.gx;
            y = f.gy;
            z = f.gz;
        } else if (axes == Axes::Angles) {
            x = f.anx;
            y = f.any;
            z = f.anz;
        }
        out << std::sqrt(x * x + y * y + z * z);
    }
    return out;
}

QString payloadText(const std::optional<SensorFrame> &frame)
{
    if (!frame)
        return QStringLiteral("RAW PAYLOAD: NULL");
    // The frame's own text keeps the field order; one member a line, indented, without braces
    // and double quotes.
    const QString text = QString::fromUtf8(frame->toJsonText());
    QString out;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // A small state machine over the compact JSON. Inside a string, the quotes are dropped, and a
    // backslash is dropped while the character after it is kept. Outside a string, each { starts a
    // new line indented two spaces per depth, each comma breaks the line at the current depth,
    // each colon gets a space, and whitespace is dropped. Example: {"a":1,"b":"x"} becomes "a:
    // 1,\n  b: x" once trimmed.
    for (const QChar c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
                out += c;
            } else if (c == u'\\') {
                escaped = true;
            } else if (c == u'"') {
                inString = false;
            } else {
                out += c;
            }
            continue;
        }
        if (c == u'"') {
            inString = true;
            continue;
        }
        if (c == u'{') {
            ++depth;
            out += u'\n';
            out += QString(depth * 2, u' ');
        } else if (c == u'}') {
            --depth;
        } else if (c == u',') {
            out += u',';
            out += u'\n';
            out += QString(depth * 2, u' ');
        } else if (c == u':') {
            out += QStringLiteral(": ");
        } else if (!c.isSpace()) {
            out += c;
        }
    }
    return out.trimmed();
}

} // namespace hestal::ui::monitor

/*
 * Turns a SensorFrame into JSON in two ways and reads one back. toJson and fromJson work on a
 * QJsonObject, which keeps its keys sorted. toJsonText and listToJsonText build the text by hand,
 * so the members come out in field order and every float is written with a fraction. All of these
 * walk the same two FloatField tables, so a float member added to those tables is written and read
 * by every path at once. receptionTime builds the timestamp text a frame carries.
 */
#include "core/collar/SensorFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <charconv>
#include <cmath>

namespace hestal {

namespace {

// Field order of the JSON form; the float members keep a pointer-to-member each.
struct FloatField {
    const char *name;
    double SensorFrame::*member;
};

// The fields are split in two because year sits between latitude and ax in field order; every loop
// walks this table, writes year, then walks the next.
constexpr FloatField kFloatsBeforeYear[] = {
    {"longitude", &SensorFrame::longitude},
    {"latitude", &SensorFrame::latitude},
};

constexpr FloatField kFloatsAfterYear[] = {
    {"ax", &SensorFrame::ax},         {"ay", &SensorFrame::ay},
    {"az", &SensorFrame::az},         {"gx", &SensorFrame::gx},
    {"gy", &SensorFrame::gy},         {"gz", &SensorFrame::gz},
    {"anx", &SensorFrame::anx},       {"any", &SensorFrame::any},
    {"anz", &SensorFrame::anz},       {"temperature", &SensorFrame::temperature},
    {"charge", &SensorFrame::charge}, {"pv", &SensorFrame::pv},
};

// JSON has no NaN or infinity, so such a reading becomes null, which fromJson turns back into NaN.
QJsonValue floatValue(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

QByteArray quoted(const QString &s)
{
    // QJsonDocument does the escaping; strip the array brackets around the one string.
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    // Compact output of a one-string array is the string wrapped in brackets, so dropping the
    // first and last byte leaves only the quoted, escaped string: for a"b the array text is
    // ["a\"b"] and the result is "a\"b".
    return a.mid(1, a.size() - 2);
}

} // namespace

QByteArray jsonFloatText(double v)
{
    if (!std::isfinite(v))
        return QByteArrayLiteral("null");
    char buf[64];
    // With no format argument, to_chars gives the shortest text that reads back to v and picks
    // plain or exponent form; 64 bytes hold any double.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    QByteArray text(buf, int(r.ptr - buf));
    bool plainInteger = true;
    for (char c : text) {
        if (c == '.' || c == 'e' || c == 'E') {
            plainInteger = false;
            break;
        }
    }
    // Example: 38.0 prints as 38 and becomes 38.0, while 0.5 and 1e+20 already carry a dot or an
    // exponent and stay as they are.
    if (plainInteger)
        text += ".0";
    return text;
}

QString SensorFrame::receptionTime(const QDateTime &t)
{
    // Written by hand: a format string is parsed again on every call, and this runs per frame.
    const QDateTime utc = t.toUTC();
    const QDate d = utc.date();
    const QTime tm = utc.time();
    char buf[32];
    // Clamping keeps the year to four digits, so the fixed layout holds: the whole text is 20
    // characters, well inside the buffer. Year 12345 would print as 9999. Milliseconds are
    // dropped.
    const int year = qBound(0, d.year(), 9999);
    const int parts[] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10};
    int n = 0;
    for (int digit : parts)
        buf[n++] = char('0' + digit);
    // Writes a separator, then a two-digit field with a leading zero, so month 3 gives -03 and
    // hour 8 gives T08.
    const auto two = [&](char sep, int v) {
        buf[n++] = sep;
        buf[n++] = char('0' + v / 10);
        buf[n++] = char('0' + v % 10);
    };
    two('-', d.month());
    two('-', d.day());
    two('T', tm.hour());
    two(':', tm.minute());
    two(':', tm.second());
    buf[n++] = 'Z';
    return QString::fromLatin1(buf, n);
}

QJsonObject SensorFrame::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("com_port"), com_port);
    o.insert(QStringLiteral("animal_number"), animal_number);
    o.insert(QStringLiteral("timestamp_reception"), timestamp_reception);
    for (const auto &f : kFloatsBeforeYear)
        o.insert(QLatin1String(f.name), floatValue(this->*f.member));
    o.insert(QStringLiteral("year"), year);
    for (const auto &f : kFloatsAfterYear)
        o.insert(QLatin1String(f.name), floatValue(this->*f.member));
    o.insert(QStringLiteral("is_synced"), is_synced);
    return o;
}

std::optional<SensorFrame> SensorFrame::fromJson(const QJsonObject &o)
{
    SensorFrame f;
    // A missing or non-string member fails the read; the out value is written either way, but the
    // frame is then thrown away.
    const auto text = [&](const char *name, QString &out) {
        const QJsonValue v = o.value(QLatin1String(name));
        out = v.toString();
        return v.isString();
    };
    // Null reads as NaN, the value toJson writes as null; a missing member is undefined rather
    // than null, so it fails just like a string would.
    const auto number = [&](const FloatField &field) {
        const QJsonValue v = o.value(QLatin1String(field.name));
        if (v.isNull())
            f.*field.member = std::nan("");
        else if (v.isDouble())
            f.*field.member = v.toDouble();
        else
            return false;
        return true;
    };
    if (!text("com_port", f.com_port) || !text("animal_number", f.animal_number) ||
        !text("timestamp_reception", f.timestamp_reception))
        return std::nullopt;
    for (const auto &field : kFloatsBeforeYear)
        if (!number(field))
            return std::nullopt;
    for (const auto &field : kFloatsAfterYear)
        if (!number(field))
            return std::nullopt;
    const QJsonValue year = o.value(QLatin1String("year"));
    const QJsonValue synced = o.value(QLatin1String("is_synced"));
    if (!year.isDouble() || !synced.isBool())
        return std::nullopt;
    f.year = qint32(year.toInteger());
    f.is_synced = synced.toBool();
    return f;
}

QByteArray SensorFrame::toJsonText() const
{
    QByteArray out;
    out.reserve(400);
    // Keys are literals or names from the tables and need no escaping; only the three string
    // values go through quoted.
    out += "{\"com_port\":" + quoted(com_port);
    out += ",\"animal_number\":" + quoted(animal_number);
    out += ",\"timestamp_reception\":" + quoted(timestamp_reception);
    for (const auto &f : kFloatsBeforeYear)
        out += ",\"" + QByteArray(f.name) + "\":" + jsonFloatText(this->*f.member);
    out += ",\"year\":" + QByteArray::number(year);
    for (const auto &f : kFloatsAfterYear)
        out += ",\"" + QByteArray(f.name) + "\":" + jsonFloatText(this->*f.member);
    out += is_synced ? ",\"is_synced\":true}" : ",\"is_synced\":false}";
    return out;
}

QByteArray SensorFrame::listToJsonText(const QList<SensorFrame> &frames)
{
    // A comma goes before every element but the first, so an empty list gives [] and one frame
    // gives [ plus that frame's text plus ].
    QByteArray out = "[";
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (i)
            out += ',';
        out += frames.at(i).toJsonText();
    }
    return out + ']';
}

} // namespace hestal

#include "core/collar/FrameParser.h"

#include "core/collar/JsonMembers.h"
#include "core/collar/NumberText.h"

#include <cmath>
#include <limits>
#include <optional>

namespace hestal {

namespace {

// ---- JSON object ----

// Member names of each field, in the order they are tried.
enum JsonName {
    J_lng,
    J_longitude,
    J_LON,
    J_lat,
    J_latitude,
    J_LAT,
    J_year,
    J_YEAR,
    J_yr,
    J_ax,
    J_AX,
    J_ay,
    J_AY,
    J_az,
    J_AZ,
    J_gx,
    J_GX,
    J_gy,
    J_GY,
    J_gz,
    J_GZ,
    J_anx,
    J_ANX,
    J_any,
    J_ANY,
    J_anz,
    J_ANZ,
    J_t,
    J_T,
    J_temp,
    J_temperature,
    J_chg,
    J_CHG,
    J_charge,
    J_battery,
    J_pv,
    J_PV,
    J_solar,
    JsonNameCount
};

constexpr const char *kJsonNames[JsonNameCount] = {
    "lng",         "longitude", "LON", "lat",    "latitude", "LAT", "year", "YEAR", "yr", "ax",
    "AX",          "ay",        "AY",  "az",     "AZ",       "gx",  "GX",   "gy",   "GY", "gz",
    "GZ",          "anx",       "ANX", "any",    "ANY",      "anz", "ANZ",  "t",    "T",  "temp",
    "temperature", "chg",       "CHG", "charge", "battery",  "pv",  "PV",   "solar"};

using JsonFound = std::optional<JsonNumber>[JsonNameCount];

// First of `names` that holds a number.
double jsonFloat(const JsonFound &found, std::initializer_list<JsonName> names)
{
    for (JsonName n : names)
        if (found[n])
            return found[n]->value;
    return 0.0;
}

// The year takes only an integer literal that fits 64 bits (2024.0 is passed over), cut to its
// low 32 bits.
qint32 jsonYear(const JsonFound &found)
{
    for (JsonName n : {J_year, J_YEAR, J_yr})
        if (found[n] && found[n]->isInteger)
            return qint32(quint32(quint64(found[n]->integer) & 0xffffffffu));
    return 0;
}

// True when a member of a measured value (anything but the year) holds a number.
bool hasMeasuredMember(const JsonFound &found)
{
    for (int n = 0; n < JsonNameCount; ++n)
        if (n != J_year && n != J_YEAR && n != J_yr && found[n])
            return true;
    return false;
}

bool readJson(const QString &text, SensorFrame &f)
{
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < 0 || close < open)
        return false;
    JsonFound found;
    if (!readJsonObjectNumbers(QStringView(text).mid(open, close - open + 1), kJsonNames, found))
        return false;
    // An object that carries none of the collar's values is no reading, only zeros.
    if (!hasMeasuredMember(found))
        return false;
    f.longitude = jsonFloat(found, {J_lng, J_longitude, J_LON});
    f.latitude = jsonFloat(found, {J_lat, J_latitude, J_LAT});
    f.year = jsonYear(found);
    f.ax = jsonFloat(found, {J_ax, J_AX});
    f.ay = jsonFloat(found, {J_ay, J_AY});
    f.az = jsonFloat(found, {J_az, J_AZ});
    f.gx = jsonFloat(found, {J_gx, J_GX});
    f.gy = jsonFloat(found, {J_gy, J_GY});
    f.gz = jsonFloat(found, {J_gz, J_GZ});
    f.anx = jsonFloat(found, {J_anx, J_ANX});
    f.any = jsonFloat(found, {J_any, J_ANY});
    f.anz = jsonFloat(found, {J_anz, J_ANZ});
    f.temperature = jsonFloat(found, {J_t, J_T, J_temp, J_temperature});
    f.charge = jsonFloat(found, {J_chg, J_CHG, J_charge, J_battery});
    f.pv = jsonFloat(found, {J_pv, J_PV, J_solar});
    return true;
}

// ---- KEY:value pairs ----

// The keys the frame is built from; any other key is ignored.
enum Key { LNG, LON, LAT, LAG, T, TEMP, CHG, CHARGE, AX, AY, AZ, GX, GY, GZ, ANX, ANY, ANZ, PV, KeyCount };

constexpr const char *kKeyNames[KeyCount] = {"LNG", "LON", "LAT", "LAG", "T",  "TEMP", "CHG", "CHARGE", "AX",
                                             "AY",  "AZ",  "GX",  "GY",  "GZ", "ANX",  "ANY", "ANZ",    "PV"};

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

// `key` upper-cased equals the ASCII upper-case `name`.
bool sameKey(QStringView key, const char *name)
{
    qsizetype j = 0;
    for (; j < key.size() && name[j]; ++j) {
        char16_t c = key[j].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        if (c != char16_t(name[j]))
            return false;
    }
    return j == key.size() && !name[j];
}

// Index of a key in kKeyNames, or -1. Upper-casing a non-ASCII letter can yield ASCII
// (dotless i gives I), so such keys go through the full Unicode mapping first.
int keyIndex(QStringView key)
{
    if (key.size() > 6 || key.isEmpty())
        return -1;
    QString upper;
    QStringView k = key;
    if (!isAscii(key)) {
        upper = key.toString().toUpper();
        k = upper;
    }
    for (int i = 0; i < KeyCount; ++i)
        if (sameKey(k, kKeyNames[i]))
            return i;
    return -1;
}

bool isYearKey(QStringView key)
{
    if (isAscii(key))
        return sameKey(key, "YEAR");
    return key.toString().toUpper() == QLatin1String("YEAR");
}

bool readPairs(const QString &text, SensorFrame &f)
{
    std::optional<double> values[KeyCount];
    bool anyValue = false;
    qint32 year = 0;
    const QStringView all(text);
    qsizetype i = 0;
    while (i < all.size()) {
        while (i < all.size() && all[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < all.size() && !all[i].isSpace())
            ++i;
        if (i == start)
            break;
        const QStringView token = all.mid(start, i - start);
        qsizetype sep = token.indexOf(QLatin1Char('='));
        if (sep < 0)
            sep = token.indexOf(QLatin1Char(':'));
        if (sep < 0)
            continue;
        const QStringView key = token.left(sep).trimmed();
        const QStringView value = token.mid(sep + 1).trimmed();
        if (isYearKey(key)) {
            if (const auto y = parseCollarInt32(value))
                year = *y;
            continue;
        }
        const int k = keyIndex(key);
        if (k < 0)
            continue;
        const auto number = parseCollarFloat(value);
        if (!number)
            continue;
        anyValue = true;
        values[k] = *number;
    }
    // Pairs of unknown keys (or a lone year) are no reading: nothing the frame holds was sent.
    if (!anyValue)
        return false;
    const auto v = [&](Key k) { return values[k].value_or(0.0); };
    // fmax ignores a NaN operand, as the larger-of rule wants.
    f.longitude = std::fmax(v(LNG), v(LON));
    f.latitude = std::fmax(v(LAT), v(LAG));
    f.temperature = std::fmax(v(T), v(TEMP));
    f.charge = std::fmax(v(CHG), v(CHARGE));
    f.ax = v(AX);
    f.ay = v(AY);
    f.az = v(AZ);
    f.gx = v(GX);
    f.gy = v(GY);
    f.gz = v(GZ);
    f.anx = v(ANX);
    f.any = v(ANY);
    f.anz = v(ANZ);
    f.pv = v(PV);
    f.year = year;
    return true;
}

// ---- 15-column CSV line ----

qint32 saturatingYear(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (v >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(std::trunc(v));
}

constexpr int kCsvYearColumn = 2;

bool readCsv(const QString &text, SensorFrame &f)
{
    const QStringView all(text);
    qsizetype lineStart = 0;
    while (lineStart <= all.size()) {
        qsizetype lineEnd = all.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = all.size();
        QStringView line = all.mid(lineStart, lineEnd - lineStart);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lineStart = lineEnd + 1;
        if (line.count(QLatin1Char(',')) < 14)
            continue;
        double col[15];
        bool anyValue = false;
        qsizetype pos = 0;
        for (int i = 0; i < 15; ++i) {
            qsizetype comma = line.indexOf(QLatin1Char(','), pos);
            if (comma < 0)
                comma = line.size();
            const auto number = parseCollarFloat(line.mid(pos, comma - pos).trimmed());
            col[i] = number.value_or(0.0);
            anyValue = anyValue || (number && i != kCsvYearColumn);
            pos = comma + 1;
        }
        // A line of 15 columns with no number in any value column (a header, a run of commas)
        // is not the reading; a later line may be.
        if (!anyValue)
            continue;
        f.longitude = col[0];
        f.latitude = col[1];
        f.year = saturatingYear(col[kCsvYearColumn]);
        f.ax = col[3];
        f.ay = col[4];
        f.az = col[5];
        f.gx = col[6];
        f.gy = col[7];
        f.gz = col[8];
        f.anx = col[9];
        f.any = col[10];
        f.anz = col[11];
        f.temperature = col[12];
        f.charge = col[13];
        f.pv = col[14];
        return true;
    }
    return false;
}

} // namespace

std::variant<SensorFrame, QString> parseSensorResponse(const QString &raw, const QString &comPort,
                                                       const QString &animalNumber, const Clock &clock)
{
    const QString text = raw.trimmed();
    SensorFrame f;
    if (readJson(text, f) || readPairs(text, f) || readCsv(text, f)) {
        f.com_port = comPort;
        f.animal_number = animalNumber;
        f.timestamp_reception = SensorFrame::receptionTime(clock.now());
        f.is_synced = false;
        return f;
    }
    return QStringLiteral("Could not parse sensor response from ") + comPort +
           QStringLiteral(". Raw data: ") + raw;
}

} // namespace hestal

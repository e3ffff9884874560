// The collar answer parser: the three readers, their member-name and larger-of rules, the
// year rules, non-finite values, the JSON form, and hostile input.
#include "core/collar/FrameParser.h"
#include "core/collar/NumberText.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace hestal;

namespace {

// A function-local static, so every row parses against the same instant; parses() expects it
// stamped as 08:05:09Z, with the 700 milliseconds dropped.
const FixedClock &testClock()
{
    static const FixedClock c(QDateTime(QDate(2025, 3, 7), QTime(8, 5, 9, 700), Qt::UTC));
    return c;
}

// Used where a row expects an infinity, because those values need an exact comparison instead of
// the fuzzy one.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Expected values by field name; every field not named must be 0.
using Expect = QVariantMap;

// Reads one double field of a frame by name through a table of pointers to members; callers pass
// only names from kFloatFields, and each of them is a key here.
double fieldValue(const SensorFrame &f, const QString &name)
{
    static const QHash<QString, double SensorFrame::*> fields{
        {QStringLiteral("longitude"), &SensorFrame::longitude},
        {QStringLiteral("latitude"), &SensorFrame::latitude},
        {QStringLiteral("ax"), &SensorFrame::ax},
        {QStringLiteral("ay"), &SensorFrame::ay},
        {QStringLiteral("az"), &SensorFrame::az},
        {QStringLiteral("gx"), &SensorFrame::gx},
        {QStringLiteral("gy"), &SensorFrame::gy},
        {QStringLiteral("gz"), &SensorFrame::gz},
        {QStringLiteral("anx"), &SensorFrame::anx},
        {QStringLiteral("any"), &SensorFrame::any},
        {QStringLiteral("anz"), &SensorFrame::anz},
        {QStringLiteral("temperature"), &SensorFrame::temperature},
        {QStringLiteral("charge"), &SensorFrame::charge},
        {QStringLiteral("pv"), &SensorFrame::pv},
    };
    // Applying the member pointer lets one loop in parses() check all fourteen fields by name.
    return f.*fields.value(name);
}

// The fourteen double fields that parses() walks; year is an int and is checked against its own
// column.
const QStringList kFloatFields{
    QStringLiteral("longitude"), QStringLiteral("latitude"), QStringLiteral("ax"),
    QStringLiteral("ay"),        QStringLiteral("az"),       QStringLiteral("gx"),
    QStringLiteral("gy"),        QStringLiteral("gz"),       QStringLiteral("anx"),
    QStringLiteral("any"),       QStringLiteral("anz"),      QStringLiteral("temperature"),
    QStringLiteral("charge"),    QStringLiteral("pv")};

// Joins with commas and no quoting, so each empty entry becomes an empty column; the csv rows
// below pass 15 entries to match the full line.
QString csvLine(const QStringList &cols)
{
    return cols.join(QLatin1Char(','));
}

} // namespace

class FrameParserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void numberSyntax_data();
    void numberSyntax();
    void jsonForm();
    void hostileInput_data();
    void hostileInput();
};

// Columns are the raw answer, the fields expected to be non-zero, and the expected year; any field
// not named in Expect must come out as 0.
void FrameParserTest::parses_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<Expect>("expect");
    QTest::addColumn<int>("year");

    // A full 15-column line and the frame it gives.
    const QString fifteen = QStringLiteral("3.05,36.7,2025,0.1,0.2,9.8,0.01,0.02,0.03,1,2,3,38.5,80,12.5");
    // Column order of the full line: longitude, latitude, year, then ax through anz, temperature,
    // charge and pv, so 2025 fills year and no double field.
    const Expect all{{QStringLiteral("longitude"), 3.05}, {QStringLiteral("latitude"), 36.7},
                     {QStringLiteral("ax"), 0.1},         {QStringLiteral("ay"), 0.2},
                     {QStringLiteral("az"), 9.8},         {QStringLiteral("gx"), 0.01},
                     {QStringLiteral("gy"), 0.02},        {QStringLiteral("gz"), 0.03},
                     {QStringLiteral("anx"), 1.0},        {QStringLiteral("any"), 2.0},
                     {QStringLiteral("anz"), 3.0},        {QStringLiteral("temperature"), 38.5},
                     {QStringLiteral("charge"), 80.0},    {QStringLiteral("pv"), 12.5}};

    // JSON object
    QTest::newRow("json: the usual members") << R"({"lat":36.7,"lng":3.05,"t":38.9,"battery":81})"
                                             << Expect{{QStringLiteral("latitude"), 36.7},
                                                       {QStringLiteral("longitude"), 3.05},
                                                       {QStringLiteral("temperature"), 38.9},
                                                       {QStringLiteral("charge"), 81.0}}
                                             << 0;
    // The quoted 39.1 is a JSON string, so it is skipped and the numeric temp member supplies the
    // value.
    QTest::newRow("json: a string member is passed over")
        << R"({"temperature":"39.1","temp":38.2})" << Expect{{QStringLiteral("temperature"), 38.2}} << 0;
    // In JSON the first name present in the parser's order wins, not the larger value: lng, T and
    // chg are taken although longitude, LON, temp and charge hold larger numbers.
    QTest::newRow("json: name order decides")
        << R"({"LON":3,"longitude":2,"lng":1,"T":5,"temp":6,"chg":1,"charge":2})"
        << Expect{{QStringLiteral("longitude"), 1.0},
                  {QStringLiteral("temperature"), 5.0},
                  {QStringLiteral("charge"), 1.0}}
        << 0;
    // Lat, Temp and Ax are not recognised names, so only AX is read and ax is 0.5, not 9.
    QTest::newRow("json: names are case-sensitive")
        << R"({"Lat":5,"Temp":37,"AX":0.5,"Ax":9})" << Expect{{QStringLiteral("ax"), 0.5}} << 0;
    QTest::newRow("json: every axis and solar")
        << R"({"AX":1,"ay":2,"AZ":3,"gx":4,"GY":5,"gz":6,"ANX":7,"any":8,"anz":9,"solar":12.5,"CHG":70})"
        << Expect{{QStringLiteral("ax"), 1.0},  {QStringLiteral("ay"), 2.0},     {QStringLiteral("az"), 3.0},
                  {QStringLiteral("gx"), 4.0},  {QStringLiteral("gy"), 5.0},     {QStringLiteral("gz"), 6.0},
                  {QStringLiteral("anx"), 7.0}, {QStringLiteral("any"), 8.0},    {QStringLiteral("anz"), 9.0},
                  {QStringLiteral("pv"), 12.5}, {QStringLiteral("charge"), 70.0}}
        << 0;
    // null, true and an array under temperature names are all passed over, leaving the numeric
    // temperature member.
    QTest::newRow("json: null and bool passed over") << R"({"t":null,"T":true,"temp":[1],"temperature":37.5})"
                                                     << Expect{{QStringLiteral("temperature"), 37.5}} << 0;
    const Expect t1{{QStringLiteral("temperature"), 1.0}};
    QTest::newRow("json: year with a fraction is passed over") << R"({"year":2024.0,"t":1})" << t1 << 0;
    QTest::newRow("json: yr after a fractional year") << R"({"year":2024.0,"yr":2025,"t":1})" << t1 << 2025;
    QTest::newRow("json: string year passed over") << R"({"year":"2030","YEAR":2024,"t":1})" << t1 << 2024;
    // 4294969321 is 2^32 + 2025, so keeping the low 32 bits leaves 2025.
    QTest::newRow("json: year keeps its low 32 bits") << R"({"year":4294969321,"t":1})" << t1 << 2025;
    QTest::newRow("json: negative year") << R"({"year":-1,"t":1})" << t1 << -1;
    // 9223372036854775808 is 2^63, one past the largest qint64, so that member is skipped and yr
    // supplies 7.
    QTest::newRow("json: year beyond 64 bits is passed over")
        << R"({"year":9223372036854775808,"yr":7,"t":1})" << t1 << 7;
    // Written with an exponent, 2e3 counts as no integer even though its value is whole, so the
    // year stays 0.
    QTest::newRow("json: exponent year is no integer") << R"({"year":2e3,"t":1})" << t1 << 0;
    // A present reading member is enough even when its value is 0, so this all-zero frame is
    // accepted, unlike the empty object refused below.
    QTest::newRow("json: one member of a reading is enough") << R"({"id":7,"pv":0})" << Expect{} << 0;
    // The object parses but carries no reading member, so the parser goes on to the TEMP pair
    // after it.
    QTest::newRow("json: an object without a reading falls to pairs")
        << R"({"id":7,"name":"c7"} TEMP:38.5)" << Expect{{QStringLiteral("temperature"), 38.5}} << 0;
    // The escape decodes to the member name t, so names are matched after unescaping.
    QTest::newRow("json: escaped member name")
        << R"({"\u0074":36.6})" << Expect{{QStringLiteral("temperature"), 36.6}} << 0;
    // With duplicate names the last member counts: t ends as a string and is skipped, so temp
    // gives 3, and pv gives 2, not 1.
    QTest::newRow("json: duplicate member, last wins")
        << R"({"t":1,"t":"x","temp":3,"pv":1,"pv":2})"
        << Expect{{QStringLiteral("temperature"), 3.0}, {QStringLiteral("pv"), 2.0}} << 0;
    // 1e400 overflows a double and the whole object fails as JSON, so the TEMP pair after it is
    // read instead.
    QTest::newRow("json: a number no double holds is invalid JSON")
        << R"({"t":1e400} TEMP:37)" << Expect{{QStringLiteral("temperature"), 37.0}} << 0;
    // The outer object plus 127 arrays is 128 levels, which is still read; the next row adds one
    // level and falls back to the T pair.
    QTest::newRow("json: 128 levels of nesting are read")
        << QStringLiteral("{\"a\":") + QString(127, QLatin1Char('[')) + QString(127, QLatin1Char(']')) +
               QStringLiteral(",\"t\":1}")
        << Expect{{QStringLiteral("temperature"), 1.0}} << 0;
    QTest::newRow("json: 129 levels are refused")
        << QStringLiteral("{\"a\":") + QString(128, QLatin1Char('[')) + QString(128, QLatin1Char(']')) +
               QStringLiteral(",\"t\":1} T:2")
        << Expect{{QStringLiteral("temperature"), 2.0}} << 0;
    QTest::newRow("json: inside device chatter") << "listning to bovin 4 ....\r\n{\"T\":37.5}\r\nend"
                                                 << Expect{{QStringLiteral("temperature"), 37.5}} << 0;
    // A readable object is preferred even when a pair with a larger value comes before it.
    QTest::newRow("json: wins over pairs")
        << R"(TEMP:40 {"t":38})" << Expect{{QStringLiteral("temperature"), 38.0}} << 0;
    QTest::newRow("json: invalid object falls to pairs")
        << "{oops} TEMP:39.5" << Expect{{QStringLiteral("temperature"), 39.5}} << 0;
    // A closing brace before the opening one gives no object, so the LAT pair is used.
    QTest::newRow("json: closing brace first falls to pairs")
        << "} LAT:1.5 {" << Expect{{QStringLiteral("latitude"), 1.5}} << 0;

    // KEY:value pairs
    QTest::newRow("kv: the usual tokens") << "LAT:36.1 LNG=2.9 TEMP:38.7 CHG:90 YEAR:2025 foo"
                                          << Expect{{QStringLiteral("latitude"), 36.1},
                                                    {QStringLiteral("longitude"), 2.9},
                                                    {QStringLiteral("temperature"), 38.7},
                                                    {QStringLiteral("charge"), 90.0}}
                                          << 2025;
    // Pair keys match in any letter case, unlike JSON member names.
    QTest::newRow("kv: key case does not matter")
        << "temp:38.7 Lat=1"
        << Expect{{QStringLiteral("temperature"), 38.7}, {QStringLiteral("latitude"), 1.0}} << 0;
    QTest::newRow("kv: last occurrence wins")
        << "TEMP:38.0 TEMP:39.0" << Expect{{QStringLiteral("temperature"), 39.0}} << 0;
    // Two different names for one field keep the larger value, whichever comes first; repeating
    // the same key keeps the last, as the row above shows.
    QTest::newRow("kv: larger of T and TEMP")
        << "T:37.0 TEMP:39.0" << Expect{{QStringLiteral("temperature"), 39.0}} << 0;
    QTest::newRow("kv: larger of LAT and LAG")
        << "LAG:10 LAT:9" << Expect{{QStringLiteral("latitude"), 10.0}} << 0;
    QTest::newRow("kv: larger of CHG and CHARGE")
        << "charge:55 chg:50" << Expect{{QStringLiteral("charge"), 55.0}} << 0;
    // The larger-of rule compares against the 0 of the missing name, so a lone negative longitude
    // stays 0.
    QTest::newRow("kv: lone negative loses to the missing 0") << "LON:-1.5" << Expect{} << 0;
    // Both names present: -1.5 is larger than -2.0, so it is kept.
    QTest::newRow("kv: two negatives")
        << "LNG:-1.5 LON:-2.0" << Expect{{QStringLiteral("longitude"), -1.5}} << 0;
    // NaN takes no part in the comparison, so 38.2 is kept rather than NaN.
    QTest::newRow("kv: NaN operand ignored")
        << "T:nan TEMP:38.2" << Expect{{QStringLiteral("temperature"), 38.2}} << 0;
    QTest::newRow("kv: infinities") << "AX:inf AY:-Infinity PV:+INF"
                                    << Expect{{QStringLiteral("ax"), kInf},
                                              {QStringLiteral("ay"), -kInf},
                                              {QStringLiteral("pv"), kInf}}
                                    << 0;
    // The token is split at '=' first, giving the unknown key LAT:1, so latitude stays 0 and only
    // T is read.
    QTest::newRow("kv: '=' is looked for before ':'") << "LAT:1=2 T:1" << t1 << 0;
    QTest::newRow("kv: one value among garbage")
        << "?? :: ## FOO:1 AX:abc T:38.2 bytes:" << Expect{{QStringLiteral("temperature"), 38.2}} << 0;
    QTest::newRow("kv: a reading cut short keeps what was read")
        << "LAT:36.1 LNG:2.9 TEMP:"
        << Expect{{QStringLiteral("latitude"), 36.1}, {QStringLiteral("longitude"), 2.9}} << 0;
    // id and seq are no reading keys, so the pair reader finds nothing and the 15-column line that
    // follows gives the whole frame.
    QTest::newRow("kv: unknown keys fall to the csv line")
        << QStringLiteral("id:7 seq=12\n") + fifteen << all << 2025;
    // Hex notation and a decimal comma are rejected, and AZ:abc is skipped as well; the three axes
    // stay 0 while T is still read.
    QTest::newRow("kv: bad values skipped")
        << "AX:0x10 AY:1,5 AZ:abc T:1" << Expect{{QStringLiteral("temperature"), 1.0}} << 0;
    // A plus sign is accepted in a year; the last accepted year, +2024, is what the frame keeps.
    QTest::newRow("kv: year rules") << "YEAR:2025.5 YEAR:99999999999 YEAR:+2024 T:1"
                                    << Expect{{QStringLiteral("temperature"), 1.0}} << 2024;
    // An invalid value between two years does not reset the year, and the lower-case key still
    // replaces it with 2026.
    QTest::newRow("kv: later valid year replaces")
        << "YEAR:2025 YEAR:x year:2026 T:1" << Expect{{QStringLiteral("temperature"), 1.0}} << 2026;
    // Overflow becomes a signed infinity, while 1e-400 underflows to 0, which matches the unnamed
    // default for az.
    QTest::newRow("kv: out of range numbers")
        << "AX:1e400 AY:-1e400 AZ:1e-400"
        << Expect{{QStringLiteral("ax"), kInf}, {QStringLiteral("ay"), -kInf}} << 0;
    // Leading and trailing dots, a signed exponent and an explicit plus sign are all accepted
    // number forms.
    QTest::newRow("kv: number forms") << "AX:.5 AY:5. AZ:-1E+2 GX:+3"
                                      << Expect{{QStringLiteral("ax"), 0.5},
                                                {QStringLiteral("ay"), 5.0},
                                                {QStringLiteral("az"), -100.0},
                                                {QStringLiteral("gx"), 3.0}}
                                      << 0;
    // No-break and em spaces count as separators between pairs just like ASCII blanks.
    QTest::newRow("kv: unicode white space separates") << QString::fromUtf8("TEMP:38.5\u00a0LAT:2\u2003PV:3")
                                                       << Expect{{QStringLiteral("temperature"), 38.5},
                                                                 {QStringLiteral("latitude"), 2.0},
                                                                 {QStringLiteral("pv"), 3.0}}
                                                       << 0;

    // 15-column line
    QTest::newRow("csv: column order") << fifteen << all << 2025;
    // The echo line before the data and the CR LF endings do not stop the csv row from being
    // found.
    QTest::newRow("csv: after an echo line, CR LF")
        << QStringLiteral("received 64 bytes\r\n") + fifteen + QStringLiteral("\r\nend") << all << 2025;
    QTest::newRow("csv: columns past 15 ignored") << fifteen + QStringLiteral(",99,98") << all << 2025;
    // The year column 2024.9 is truncated to 2024, empty columns give 0, the padded " 4 " still
    // fills ay, and x in the az column leaves az at 0.
    QTest::newRow("csv: year fraction dropped, blank column 0")
        << csvLine({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2024.9"), QStringLiteral(""),
                    QStringLiteral(" 4 "), QStringLiteral("x"), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral("")})
        << Expect{{QStringLiteral("longitude"), 1.0},
                  {QStringLiteral("latitude"), 2.0},
                  {QStringLiteral("ay"), 4.0}}
        << 2024;
    // Truncation goes toward zero, so -7.9 gives -7, not -8.
    QTest::newRow("csv: negative year toward zero")
        << csvLine({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-7.9"), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral("")})
        << Expect{} << -7;
    // 1e12 does not fit in 32 bits and clamps to the qint32 maximum; the next rows clamp -inf to
    // the minimum and map NaN to 0.
    QTest::newRow("csv: huge year clamps")
        << csvLine({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1e12"), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral("")})
        << Expect{} << std::numeric_limits<qint32>::max();
    QTest::newRow("csv: tiny year clamps")
        << csvLine({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-inf"), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral("")})
        << Expect{} << std::numeric_limits<qint32>::min();
    QTest::newRow("csv: NaN year is 0")
        << csvLine({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("nan"), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral("")})
        << Expect{} << 0;
    // Column 13 is temperature, and one filled value column is enough for a frame.
    QTest::newRow("csv: one value column is enough")
        << csvLine({QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    QStringLiteral("38.5"), QStringLiteral(""), QStringLiteral("")})
        << Expect{{QStringLiteral("temperature"), 38.5}} << 0;
    // The header row is not read as data; the numeric line after it is.
    QTest::newRow("csv: a header line is passed over")
        << QStringLiteral("lon,lat,year,ax,ay,az,gx,gy,gz,anx,any,anz,t,chg,pv\r\n") + fifteen << all << 2025;
}

// Each row must yield a frame; if the variant holds the error string instead, that text becomes
// the failure message.
void FrameParserTest::parses()
{
    QFETCH(QString, raw);
    QFETCH(Expect, expect);
    QFETCH(int, year);

    const auto result = parseSensorResponse(raw, QStringLiteral("COM3"), QStringLiteral("12"), testClock());
    if (const auto *error = std::get_if<QString>(&result))
        QFAIL(qPrintable(*error));
    const SensorFrame &f = std::get<SensorFrame>(result);
    QCOMPARE(f.com_port, QStringLiteral("COM3"));
    QCOMPARE(f.animal_number, QStringLiteral("12"));
    QCOMPARE(f.timestamp_reception, QStringLiteral("2025-03-07T08:05:09Z"));
    QCOMPARE(f.is_synced, false);
    QCOMPARE(f.year, year);
    for (const QString &name : kFloatFields) {
        // Fields the row does not name default to 0.0.
        const double want = expect.value(name, 0.0).toDouble();
        const double got = fieldValue(f, name);
        // qFuzzyCompare cannot handle infinities, so those use ==; the rest add 1.0 to both sides
        // because qFuzzyCompare fails when one value is exactly 0.
        if (std::isinf(want))
            QVERIFY2(got == want, qPrintable(name));
        else
            QVERIFY2(qFuzzyCompare(1.0 + got, 1.0 + want),
                     qPrintable(QStringLiteral("%1: %2 != %3").arg(name).arg(got).arg(want)));
    }
}

// Each row must be refused, and the error must repeat the raw input after a fixed prefix naming
// the port.
void FrameParserTest::refuses_data()
{
    QTest::addColumn<QString>("raw");
    // A year alone is no reading, so no frame of zeros is made from it.
    QTest::newRow("a lone year") << "YEAR:2025";
    // Text that only looks like data carries no value of a reading: no frame of zeros.
    QTest::newRow("an unknown key") << "foo:1";
    QTest::newRow("unknown keys and a year") << "FOO:1 id=7 YEAR:2025 T:x";
    QTest::newRow("json: empty object") << "{}";
    QTest::newRow("json: no member of a reading") << R"({"id":7,"t":"38.5","lat":null,"ax":[1]})";
    QTest::newRow("json: a year alone") << R"({"yr":2025})";
    QTest::newRow("json: cut off inside the object") << R"({"lat":36.1,"lng":2.9,"t":)";
    // 14 commas make 15 empty columns: the right width, but no value.
    QTest::newRow("csv: 15 empty columns") << QString(14, QLatin1Char(','));
    QTest::newRow("csv: only the year column") << ",,2025,,,,,,,,,,,,";
    QTest::newRow("csv: a header and no data")
        << "lon,lat,year,ax,ay,az,gx,gy,gz,anx,any,anz,t,chg,pv\r\nend";
    // A fixed seed makes the noise rows identical on every run, so a failure can be reproduced.
    QRandomGenerator rng(7);
    for (int i = 1; i <= 5; ++i) {
        // The random bytes are decoded as UTF-8 before parsing, and each 1 MiB block must still be
        // refused.
        QByteArray noise(1024 * 1024, '\0');
        for (char &c : noise)
            c = char(rng.bounded(256));
        QTest::newRow(qPrintable(QStringLiteral("1 MiB of random bytes #%1").arg(i)))
            << QString::fromUtf8(noise);
    }
    // One column short of 15, so the csv reader does not take it.
    QTest::newRow("14 columns") << "1,2,3,4,5,6,7,8,9,10,11,12,13,14";
    QTest::newRow("empty") << "";
    // The error repeats the input untrimmed, blanks and line breaks included.
    QTest::newRow("white space, kept untrimmed in the error") << "  \r\n\t ";
    QTest::newRow("words without separators") << "  hello world end\n";
    QTest::newRow("pairs that are not numbers") << "AX:abc bytes: ::";
    QTest::newRow("NUL bytes") << QString(QLatin1Char('\0')).repeated(32);
}

void FrameParserTest::refuses()
{
    QFETCH(QString, raw);
    const auto result = parseSensorResponse(raw, QStringLiteral("COM7"), QStringLiteral("3"), testClock());
    QVERIFY(std::holds_alternative<QString>(result));
    // The message is the fixed prefix with the port, followed by the raw input verbatim.
    QCOMPARE(std::get<QString>(result),
             QStringLiteral("Could not parse sensor response from COM7. Raw data: ") + raw);
}

// parseCollarFloat returns an empty optional on bad syntax; value is compared only for accepted
// rows.
void FrameParserTest::numberSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "42" << true << 42.0;
    QTest::newRow("signed fraction") << "-0.25" << true << -0.25;
    QTest::newRow("exponent") << "2.5e-3" << true << 0.0025;
    QTest::newRow("lone dot") << "." << false << 0.0;
    QTest::newRow("lone sign") << "-" << false << 0.0;
    QTest::newRow("dangling exponent") << "1e" << false << 0.0;
    QTest::newRow("inner blank") << "1 2" << false << 0.0;
    // No surrounding blanks are allowed; splitting on white space is left to the readers that call
    // it.
    QTest::newRow("leading blank") << " 1" << false << 0.0;
    QTest::newRow("decimal comma") << "1,5" << false << 0.0;
    // A NaN with a payload in brackets is rejected, while the bare infinity word is accepted in
    // any case.
    QTest::newRow("nan with payload") << "nan(1)" << false << 0.0;
    QTest::newRow("infinity word") << "InFiNiTy" << true << kInf;
    // A 1 followed by 400 zeros is 1e400, beyond a double's range, so it parses as infinity
    // instead of failing.
    QTest::newRow("very long mantissa")
        << QStringLiteral("1") + QString(400, QLatin1Char('0')) << true << kInf;
}

void FrameParserTest::numberSyntax()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto parsed = parseCollarFloat(text);
    QCOMPARE(parsed.has_value(), ok);
    if (ok)
        QCOMPARE(*parsed, value);
}

// Checks the exact text of toJsonText, that it reads back as the same object toJson gives, and
// that fromJson restores the frame from that object.
void FrameParserTest::jsonForm()
{
    SensorFrame f;
    f.com_port = QStringLiteral("COM3");
    // The quote inside the animal number must come out escaped in the text.
    f.animal_number = QStringLiteral("1\"2");
    f.timestamp_reception = QStringLiteral("2025-03-07T08:05:09Z");
    f.longitude = 3.05;
    f.latitude = 36.7;
    f.year = 2025;
    f.az = 9.81;
    // JSON has no NaN or infinity, so gx and gy are written as null.
    f.gx = std::nan("");
    f.gy = kInf;
    f.temperature = 38.0;
    // 1e21 is expected in exponent form as 1e+21, while zero fields appear as 0.0.
    f.charge = 1e21;
    f.pv = -0.5;
    const QByteArray expected =
        "{\"com_port\":\"COM3\",\"animal_number\":\"1\\\"2\",\"timestamp_reception\":\"2025-03-07T08:05:"
        "09Z\","
        "\"longitude\":3.05,\"latitude\":36.7,\"year\":2025,\"ax\":0.0,\"ay\":0.0,\"az\":9.81,\"gx\":null,"
        "\"gy\":null,\"gz\":0.0,\"anx\":0.0,\"any\":0.0,\"anz\":0.0,\"temperature\":38.0,\"charge\":1e+21,"
        "\"pv\":-0.5,\"is_synced\":false}";
    QCOMPARE(f.toJsonText(), expected);
    // The text is valid JSON and says what the object form says.
    const QJsonObject o = f.toJson();
    QCOMPARE(QJsonDocument::fromJson(f.toJsonText()).object(), o);
    QVERIFY(o.value(QLatin1String("gx")).isNull());
    // The year is held in the object as a 64-bit integer.
    QCOMPARE(o.value(QLatin1String("year")).toVariant().typeId(), int(QMetaType::LongLong));
    // Reading the object back gives the frame again (NaN and infinity both come back as NaN).
    const auto back = SensorFrame::fromJson(o);
    QVERIFY(back);
    QCOMPARE(back->animal_number, f.animal_number);
    QCOMPARE(back->temperature, 38.0);
    QVERIFY(std::isnan(back->gy));
    // An empty list gives an empty JSON array.
    QCOMPARE(SensorFrame::listToJsonText({}), QByteArray("[]"));
}

// Oversized and malformed inputs; the parser may accept or refuse each one, but must return a
// result.
void FrameParserTest::hostileInput_data()
{
    QTest::addColumn<QString>("raw");
    QRandomGenerator rng(20250307);
    QByteArray noise(4 * 1024 * 1024, '\0');
    for (char &c : noise)
        c = char(rng.bounded(256));
    QTest::newRow("4 MiB of random bytes") << QString::fromUtf8(noise);
    // 32 plus a value below 95 gives codes 32 to 126, printable ASCII only.
    QByteArray printable(2 * 1024 * 1024, ' ');
    for (char &c : printable)
        c = char(32 + rng.bounded(95));
    QTest::newRow("2 MiB of printable noise") << QString::fromLatin1(printable);
    QTest::newRow("braces out of order") << QStringLiteral("}}}{{{:::,,,").repeated(1000);
    // 200000 nested arrays, far past the 128 levels the parser reads.
    QTest::newRow("deep nesting") << QStringLiteral("{\"a\":") + QString(200000, QLatin1Char('[')) +
                                         QString(200000, QLatin1Char(']')) + QStringLiteral("}");
    QTest::newRow("deep objects") << QStringLiteral("{\"a\":").repeated(100000) +
                                         QString(100000, QLatin1Char('}'));
    QTest::newRow("NUL inside pairs")
        << QStringLiteral("TEMP:38") + QChar(0) + QStringLiteral(" LAT:1") + QChar(0);
    QTest::newRow("invalid UTF-8") << QString::fromUtf8("\xff\xfe LAT:\xc3\x28 T:38 \xed\xa0\x80");
    QTest::newRow("numbers out of range in JSON")
        << R"({"t":1e999,"lat":-1e999,"year":1e999,"yr":123456789012345678901234567890})";
    // A million commas, with no value in any column.
    QTest::newRow("a million commas") << QString(1000000, QLatin1Char(','));
    QTest::newRow("a huge number") << QStringLiteral("T:") + QString(100000, QLatin1Char('9'));
}

// A refusal must carry the exact message; an accepted frame must keep the port and write out as a
// JSON object.
void FrameParserTest::hostileInput()
{
    QFETCH(QString, raw);
    const auto result = parseSensorResponse(raw, QStringLiteral("COM1"), QStringLiteral("9"), testClock());
    if (const auto *error = std::get_if<QString>(&result)) {
        QCOMPARE(*error, QStringLiteral("Could not parse sensor response from COM1. Raw data: ") + raw);
    } else {
        const SensorFrame &f = std::get<SensorFrame>(result);
        QCOMPARE(f.com_port, QStringLiteral("COM1"));
        // Whatever values the noise produced, infinities or NaN included, the text must still read
        // back as a JSON object.
        QVERIFY(QJsonDocument::fromJson(f.toJsonText()).isObject());
    }
}

QTEST_GUILESS_MAIN(FrameParserTest)
#include "tst_frame_parser.moc"

/*
 * Pulls the sensor data out of a collar's reply by dropping the device's chatter. It first tries
 * the text after the furthest-ending start marker, and otherwise keeps the lines holding no noise
 * word. A reply yielding neither becomes a failure quoting its first 500 characters.
 */
#include "core/collar/ResponseText.h"

#include <QList>

namespace hestal {

namespace {

constexpr const char *kStartMarkers[] = {"listning to bovin", "success listning", "appel au bovin",
                                         "give bovin number"};
constexpr const char *kNoiseWords[] = {"give bovin number", "appel au bovin", "success listning",
                                       "listning to bovin", "received",       "bytes:",
                                       "bovin_n",           "bovin",          "bovi"};
constexpr qsizetype kQuotedAnswer = 500;

bool hasDataCharacter(QStringView s)
{
    for (QChar c : s)
        if (c == u'=' || c == u':' || c == u',' || c == u'{')
            return true;
    return false;
}

} // namespace

TextResult extractSensorData(const QString &answer, const QString &comPort)
{
    // Position just after the last marker occurrence, past the line breaks, blanks and dots
    // the device prints behind its chatter.
    qsizetype start = -1;
    for (const char *marker : kStartMarkers) {
        const QLatin1String m(marker);
        for (qsizetype at = answer.indexOf(m, 0, Qt::CaseInsensitive); at >= 0;
             at = answer.indexOf(m, at + 1, Qt::CaseInsensitive)) {
            qsizetype pos = at + m.size();
            while (pos < answer.size()) {
                const QChar c = answer.at(pos);
                if (c != u'\n' && c != u'\r' && c != u' ' && c != u'\t' && c != u'.')
                    break;
                ++pos;
            }
            // Every occurrence of every marker is tried and the largest end kept: in "give bovin
            // number\r\nlistning to bovin..\r\nT=21,H=40" the start lands on "T".
            start = qMax(start, pos);
        }
    }
    if (start >= 0) {
        const QString tail = answer.mid(start).trimmed();
        // The tail must contain '=', ':', ',' or '{' to count as data; otherwise the line filter
        // below runs.
        if (!tail.isEmpty() && hasDataCharacter(tail))
            return TextResult::success(tail);
    }

    QString kept;
    for (QStringView line : QStringView(answer).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QString lower = line.toString().toLower();
        bool noise = false;
        for (const char *word : kNoiseWords) {
            if (lower.contains(QLatin1String(word))) {
                noise = true;
                break;
            }
        }
        if (noise)
            continue;
        // Short fragments such as "OK" are dropped unless they hold a data character; the length
        // is counted in UTF-8 bytes.
        if (line.toUtf8().size() <= 4 && !hasDataCharacter(line))
            continue;
        kept += line + QLatin1Char('\n');
    }
    if (!kept.trimmed().isEmpty())
        return TextResult::success(kept);
    return TextResult::failure(QStringLiteral("Device on ") + comPort +
                               QStringLiteral(" responded but no sensor data found. Raw: ") +
                               answer.left(kQuotedAnswer));
}

} // namespace hestal

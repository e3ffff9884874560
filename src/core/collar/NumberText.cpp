/*
 * Parses numbers from collar text with its own strict grammar rather than a locale-dependent
 * conversion. parseCollarFloat checks the text while copying it into an ASCII buffer, converts it
 * with std::from_chars, and uses a C-locale strtod only for values out of a double's range.
 * parseCollarInt32 accumulates the digits itself and bounds the value at each step.
 */
#include "core/collar/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace hestal {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Folds ASCII capitals only and needs the whole text to match, so word must be lower case: "INF"
// matches "inf", "infx" does not.
bool equalsWord(QStringView text, const char *word)
{
    qsizetype i = 0;
    for (; word[i]; ++i) {
        if (i >= text.size())
            return false;
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != char16_t(word[i]))
            return false;
    }
    return i == text.size();
}

// Exact value of a decimal text that std::from_chars refused as out of range, read in the
// C locale (the process locale may use a decimal comma).
double outOfRangeValue(const char *text)
{
#ifdef Q_OS_WIN
    // Created once and reused; strtod then gives infinity for "1e999" and 0 for "1e-999".
    static _locale_t c = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(text, nullptr, c);
#else
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(text, nullptr, c);
#endif
}

} // namespace

std::optional<double> parseCollarFloat(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const QStringView body = text.mid(i);
    if (body.isEmpty())
        return std::nullopt;
    // A body starting with neither a digit nor '.' can only be one of the words; a NaN keeps no
    // sign.
    if (!isDigit(body[0].unicode()) && body[0] != u'.') {
        if (equalsWord(body, "inf") || equalsWord(body, "infinity"))
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        if (equalsWord(body, "nan"))
            return std::numeric_limits<double>::quiet_NaN();
        return std::nullopt;
    }

    // Validate the grammar and copy it as ASCII for from_chars.
    char stackBuf[128];
    std::string heapBuf;
    char *buf = stackBuf;
    // The copy holds at most one character per input character (a '-' takes the place of the sign,
    // a '+' is dropped) plus the terminator, so text.size() + 1 is enough, and short texts avoid
    // the heap.
    if (text.size() + 1 > qsizetype(sizeof stackBuf)) {
        heapBuf.resize(size_t(text.size()) + 1);
        buf = heapBuf.data();
    }
    qsizetype n = 0;
    if (negative)
        buf[n++] = '-';
    qsizetype j = 0;
    int intDigits = 0, fracDigits = 0;
    while (j < body.size() && isDigit(body[j].unicode())) {
        buf[n++] = char(body[j++].unicode());
        ++intDigits;
    }
    if (j < body.size() && body[j] == u'.') {
        buf[n++] = '.';
        ++j;
        while (j < body.size() && isDigit(body[j].unicode())) {
            buf[n++] = char(body[j++].unicode());
            ++fracDigits;
        }
    }
    // A lone "." or "-." holds no digit and is refused, while "5." and ".5" pass.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (j < body.size() && (body[j] == u'e' || body[j] == u'E')) {
        buf[n++] = 'e';
        ++j;
        if (j < body.size() && (body[j] == u'+' || body[j] == u'-'))
            buf[n++] = char(body[j++].unicode());
        int expDigits = 0;
        while (j < body.size() && isDigit(body[j].unicode())) {
            buf[n++] = char(body[j++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (j != body.size())
        return std::nullopt;
    buf[n] = '\0';

    double value = 0.0;
    const auto r = std::from_chars(buf, buf + n, value);
    // Only a magnitude too large or too small for from_chars goes this way; the buffer is already
    // terminated for strtod.
    if (r.ec == std::errc::result_out_of_range)
        return outOfRangeValue(buf);
    if (r.ec != std::errc() || r.ptr != buf + n)
        return std::nullopt;
    return value;
}

std::optional<qint32> parseCollarInt32(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i].unicode()))
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
        // Capping at 2147483648, one past the 32-bit maximum, keeps "-2147483648" and stops long
        // digit strings before the 64-bit accumulator could overflow; the range check after the
        // sign then refuses "+2147483648".
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(value);
}

} // namespace hestal

/*
 * Reads one JSON object strictly and pulls out the numbers held by chosen top-level members,
 * without building a document. readJsonObjectNumbers clears every output slot and hands the text
 * to a Reader, a recursive-descent parser whose object, array and value methods call one another
 * while m_i walks the text once. Only the outermost object gives its members a capture slot;
 * nested values are checked for syntax and dropped. A syntax error, an overflowing number or
 * nesting past kMaxDepth makes the whole read return false, and slots filled before the failure
 * keep what they got.
 */
#include "core/collar/JsonMembers.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace hestal {

namespace {

// Objects and arrays count together toward this limit, which bounds the recursion between object,
// array and value.
constexpr int kMaxDepth = 128;

class Reader {
public:
    Reader(QStringView s, std::span<const char *const> names, std::span<std::optional<JsonNumber>> found)
        : m_s(s), m_names(names), m_found(found)
    {
    }

    // The object must be followed by nothing but whitespace, so "{} x" fails; a top-level array,
    // string or number is refused at the peek.
    bool document()
    {
        skipSpace();
        if (!peek(u'{') || !object(true))
            return false;
        skipSpace();
        return m_i == m_s.size();
    }

private:
    bool peek(char16_t c) const { return m_i < m_s.size() && m_s[m_i] == c; }
    // Past the end this returns 0, which matches no character any caller looks for, so reading
    // beyond the text fails through the ordinary checks.
    char16_t at(qsizetype i) const { return i < m_s.size() ? m_s[i].unicode() : 0; }

    void skipSpace()
    {
        while (m_i < m_s.size()) {
            const char16_t c = m_s[m_i].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_i;
        }
    }

    // m_i advances with each matched letter; "nullx" passes here and then fails in the caller,
    // which expects ',' or a closing bracket next.
    bool literal(const char *word)
    {
        for (const char *p = word; *p; ++p, ++m_i)
            if (at(m_i) != char16_t(*p))
                return false;
        return true;
    }

    static int hexDigit(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // Consumes exactly four characters, most significant first: "00e9" gives 14*16+9 = 0xE9.
    bool hex4(char16_t &out)
    {
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hexDigit(at(m_i++));
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        out = char16_t(v);
        return true;
    }

    // A string starting at '"'. `raw` gets the text between the quotes when there was no escape,
    // `decoded` the decoded text when there was one (only if `decoded` is given).
    bool string(QStringView *raw, QString *decoded, bool *escaped)
    {
        // With no escape nothing is copied and raw is a view into the input. At the first
        // backslash, decoded receives the plain prefix, and from then on every character is
        // appended, so decoded holds the whole text only when escaped is true.
        ++m_i; // opening quote
        const qsizetype start = m_i;
        bool hadEscape = false;
        while (true) {
            if (m_i >= m_s.size())
                return false;
            const char16_t c = m_s[m_i].unicode();
            if (c == u'"')
                break;
            // Raw control characters such as a tab or newline must be escaped in JSON, so they are
            // refused.
            if (c < 0x20)
                return false;
            if (c == u'\\') {
                if (!hadEscape && decoded)
                    *decoded = m_s.mid(start, m_i - start).toString();
                hadEscape = true;
                ++m_i;
                const char16_t e = at(m_i++);
                char16_t out = 0;
                switch (e) {
                case u'"':
                    out = u'"';
                    break;
                case u'\\':
                    out = u'\\';
                    break;
                case u'/':
                    out = u'/';
                    break;
                case u'b':
                    out = u'\b';
                    break;
                case u'f':
                    out = u'\f';
                    break;
                case u'n':
                    out = u'\n';
                    break;
                case u'r':
                    out = u'\r';
                    break;
                case u't':
                    out = u'\t';
                    break;
                case u'u': {
                    if (!hex4(out))
                        return false;
                    if (QChar::isHighSurrogate(out)) {
                        // A lead surrogate must be followed by an escaped trail surrogate.
                        char16_t low = 0;
                        if (at(m_i) != u'\\' || at(m_i + 1) != u'u')
                            return false;
                        m_i += 2;
                        if (!hex4(low) || !QChar::isLowSurrogate(low))
                            return false;
                        if (decoded) {
                            decoded->append(QChar(out));
                            decoded->append(QChar(low));
                        }
                        continue;
                    }
                    if (QChar::isLowSurrogate(out))
                        return false;
                    break;
                }
                default:
                    return false;
                }
                if (decoded)
                    decoded->append(QChar(out));
                continue;
            }
            if (hadEscape && decoded)
                decoded->append(QChar(c));
            ++m_i;
        }
        if (raw && !hadEscape)
            *raw = m_s.mid(start, m_i - start);
        if (escaped)
            *escaped = hadEscape;
        ++m_i; // closing quote
        return true;
    }

    // Follows the JSON grammar: no leading '+', no leading zeros, a digit required after '.' and
    // in the exponent. For "01" only the "0" is consumed; the caller then meets '1' where it wants
    // a separator and fails.
    bool number(JsonNumber &out)
    {
        const qsizetype start = m_i;
        bool negative = false;
        if (peek(u'-')) {
            negative = true;
            ++m_i;
        }
        const auto digit = [this] { return at(m_i) >= u'0' && at(m_i) <= u'9'; };
        if (!digit())
            return false;
        if (at(m_i) == u'0')
            ++m_i;
        else
            while (digit())
                ++m_i;
        bool integral = true;
        if (peek(u'.')) {
            integral = false;
            ++m_i;
            if (!digit())
                return false;
            while (digit())
                ++m_i;
        }
        if (peek(u'e') || peek(u'E')) {
            integral = false;
            ++m_i;
            if (peek(u'+') || peek(u'-'))
                ++m_i;
            if (!digit())
                return false;
            while (digit())
                ++m_i;
        }
        const qsizetype len = m_i - start;
        std::string buf(size_t(len), '\0');
        for (qsizetype k = 0; k < len; ++k)
            buf[size_t(k)] = char(m_s[start + k].unicode());
        const char *first = buf.data();
        const char *last = first + buf.size();

        out = JsonNumber{};
        // "2024" becomes an integer 2024, while "2024.0" and "2e3" skip this and are stored only
        // as doubles.
        if (integral) {
            qint64 i = 0;
            if (std::from_chars(first, last, i).ec == std::errc()) {
                out.isInteger = true;
                out.integer = i;
                out.value = double(i);
                return true;
            }
            // Beyond 64 bits (or an unsigned value past the signed range): a plain number.
        }
        double d = 0.0;
        const auto r = std::from_chars(first, last, d);
        // The exponent sign tells the two range errors apart: "1e-400" becomes 0 and "-1e-400"
        // -0.0, while "1e400" or a long integer with no exponent returns false. The grammar puts a
        // sign or digit after 'e', so buf[e + 1] lies inside the buffer.
        if (r.ec == std::errc::result_out_of_range) {
            // Too small underflows to zero; too large is not a number a double can hold.
            const auto e = buf.find_first_of("eE");
            const bool tinyExponent = e != std::string::npos && buf[e + 1] == '-';
            if (!tinyExponent)
                return false;
            d = negative ? -0.0 : 0.0;
        } else if (r.ec != std::errc() || std::isinf(d)) {
            return false;
        }
        out.value = d;
        return true;
    }

    // Compares the UTF-16 name with each wanted name byte by byte and needs both to end together,
    // so "ab" matches neither "a" nor "abc". The first matching name wins; the index also picks
    // the slot in found, which therefore needs at least as many entries as names.
    int nameIndex(QStringView name) const
    {
        for (size_t k = 0; k < m_names.size(); ++k) {
            const char *n = m_names[k];
            qsizetype j = 0;
            while (j < name.size() && n[j] && name[j].unicode() == char16_t(uchar(n[j])))
                ++j;
            if (j == name.size() && !n[j])
                return int(k);
        }
        return -1;
    }

    // The slot is written only after a successful parse: a number stores its value, any other
    // value clears it, so for {"t":1,"t":"x"} slot t ends empty.
    bool value(std::optional<JsonNumber> *capture)
    {
        skipSpace();
        const char16_t c = at(m_i);
        bool ok = false;
        bool isNumber = false;
        JsonNumber n;
        switch (c) {
        case u'{':
            ok = object(false);
            break;
        case u'[':
            ok = array();
            break;
        case u'"':
            ok = string(nullptr, nullptr, nullptr);
            break;
        case u't':
            ok = literal("true");
            break;
        case u'f':
            ok = literal("false");
            break;
        case u'n':
            ok = literal("null");
            break;
        default:
            ok = number(n);
            isNumber = ok;
        }
        if (ok && capture) {
            if (isNumber)
                *capture = n;
            else
                capture->reset();
        }
        return ok;
    }

    bool object(bool top)
    {
        // Raised before the brace is consumed and lowered on each successful close; a failure
        // leaves it raised, which does no harm because any false ends the read.
        if (++m_depth > kMaxDepth)
            return false;
        ++m_i; // '{'
        skipSpace();
        if (peek(u'}')) {
            ++m_i;
            --m_depth;
            return true;
        }
        while (true) {
            skipSpace();
            if (!peek(u'"'))
                return false;
            QStringView raw;
            QString decoded;
            bool escaped = false;
            // Only top-level names are compared, so nested keys are scanned without a decoded
            // copy.
            if (!string(&raw, top ? &decoded : nullptr, &escaped))
                return false;
            skipSpace();
            if (!peek(u':'))
                return false;
            ++m_i;
            std::optional<JsonNumber> *capture = nullptr;
            if (top) {
                const int k = nameIndex(escaped ? QStringView(decoded) : raw);
                if (k >= 0)
                    capture = &m_found[size_t(k)];
            }
            if (!value(capture))
                return false;
            skipSpace();
            if (peek(u',')) {
                ++m_i;
                continue;
            }
            if (peek(u'}')) {
                ++m_i;
                --m_depth;
                return true;
            }
            return false;
        }
    }

    // Elements get no capture slot, so numbers inside arrays never reach found, even at the top
    // level.
    bool array()
    {
        if (++m_depth > kMaxDepth)
            return false;
        ++m_i; // '['
        skipSpace();
        if (peek(u']')) {
            ++m_i;
            --m_depth;
            return true;
        }
        while (true) {
            if (!value(nullptr))
                return false;
            skipSpace();
            if (peek(u',')) {
                ++m_i;
                continue;
            }
            if (peek(u']')) {
                ++m_i;
                --m_depth;
                return true;
            }
            return false;
        }
    }

    QStringView m_s;
    qsizetype m_i = 0;
    int m_depth = 0;
    std::span<const char *const> m_names;
    std::span<std::optional<JsonNumber>> m_found;
};

} // namespace

// Clearing first means a slot is empty unless this text supplies a number for it, never left over
// from an earlier call.
bool readJsonObjectNumbers(QStringView text, std::span<const char *const> names,
                           std::span<std::optional<JsonNumber>> found)
{
    for (auto &f : found)
        f.reset();
    return Reader(text, names, found).document();
}

} // namespace hestal

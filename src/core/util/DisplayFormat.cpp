/*
 * Turns stored codes, JSON values and variants into text shown to a person. Every overload ends in
 * the string overload. That overload first maps blank or null-like text to a dash. It then
 * collapses runs of separators into single spaces and upper-cases the first character of each
 * word.
 */
#include "core/util/DisplayFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace hestal {

namespace {

const QString kMissing = QStringLiteral("—");

bool isWordChar(QChar c)
{
    // Combining marks keep a decomposed accented letter inside its word.
    return c.isLetter() || c.isDigit() || c.isMark();
}

// Whole numbers below 1e15 are printed as integers, so 1e6 shows as "1000000" and not "1e+06".
QString numberText(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    // Uses the shortest text that reads back as the same double, e.g. 0.1 gives "0.1".
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString formatDisplayValue(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ||
        trimmed.compare(QLatin1String("undefined"), Qt::CaseInsensitive) == 0)
        return kMissing;

    // The untrimmed value is scanned: leading separators add nothing because `spaced` is still
    // empty, and trailing ones never emit their space. For example, "  en__attente- " gives "en
    // attente".
    QString spaced;
    spaced.reserve(value.size());
    bool pendingSpace = false;
    for (const QChar c : value) {
        if (c == QLatin1Char('_') || c == QLatin1Char('-') || c.isSpace()) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !spaced.isEmpty())
            spaced += QLatin1Char(' ');
        pendingSpace = false;
        spaced += c;
    }

    QString out;
    out.reserve(spaced.size());
    bool inWord = false;
    for (const QChar c : std::as_const(spaced)) {
        const bool word = isWordChar(c);
        // Only the first character of a word changes, and an apostrophe is not part of a word, so
        // "l'été" becomes "L'Été".
        if (word && !inWord)
            out += QString(c).toUpper();
        else
            out += c;
        inWord = word;
    }
    return out;
}

QString formatDisplayValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return kMissing;
    case QJsonValue::Bool:
        // Booleans take the string path and show as "True" or "False".
        return formatDisplayValue(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    case QJsonValue::Double:
        return formatDisplayValue(numberText(value.toDouble()));
    case QJsonValue::String:
        return formatDisplayValue(value.toString());
    case QJsonValue::Array:
        // Arrays and objects are shown as compact JSON and formatted like any text, so ["a_b"]
        // shows as ["A B"].
        return formatDisplayValue(
            QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
        return formatDisplayValue(
            QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    }
    // Reached only for a type value the switch does not name.
    return kMissing;
}

QString formatDisplayValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return kMissing;
    // Any other variant becomes a JSON value first, so numbers and booleans are shown the same way
    // as in JSON.
    return formatDisplayValue(QJsonValue::fromVariant(value));
}

} // namespace hestal

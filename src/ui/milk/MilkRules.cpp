/*
 * Stateless helpers for the milk screen: they map a stored session string to a class, a label key
 * and a tone, map a lactation stage to a colour and a label key, and read typed text as litres.
 */
#include "ui/milk/MilkRules.h"

#include <QLocale>
#include <cmath>

namespace hestal::ui::milk {

QString sessionClass(const QString &stored)
{
    if (stored == QLatin1String("MORNING") || stored == QLatin1String("matin"))
        return QStringLiteral("morning");
    if (stored == QLatin1String("EVENING") || stored == QLatin1String("soir"))
        return QStringLiteral("evening");
    // Empty, unknown and mixed-case values such as "Morning" all fall to "total".
    return QStringLiteral("total");
}

const char *sessionKey(const QString &cls)
{
    if (cls == QLatin1String("morning"))
        return "session_morning";
    if (cls == QLatin1String("evening"))
        return "session_evening";
    return "session_total";
}

Tone sessionTone(const QString &cls)
{
    if (cls == QLatin1String("morning"))
        return Tone::Blue;
    if (cls == QLatin1String("evening"))
        return Tone::Gold;
    return Tone::Green;
}

QColor stageColour(cycles::LactationStage stage)
{
    switch (stage) {
    case cycles::LactationStage::Early:
        return QColor(0x10, 0xb9, 0x81);
    case cycles::LactationStage::Mid:
        return QColor(0x3b, 0x82, 0xf6);
    case cycles::LactationStage::Late:
        return QColor(0xf5, 0x9e, 0x0b);
    case cycles::LactationStage::Unknown:
        // Unknown breaks out of the switch so that it shares the fallback colour after the switch
        // with any value outside the listed cases.
        break;
    }
    return QColor(0x9c, 0xa3, 0xaf);
}

const char *stageKey(cycles::LactationStage stage)
{
    switch (stage) {
    case cycles::LactationStage::Early:
        return "milk_stage_early";
    case cycles::LactationStage::Mid:
        return "milk_stage_mid";
    case cycles::LactationStage::Late:
        return "milk_stage_late";
    case cycles::LactationStage::Unknown:
        break;
    }
    // Callers must test for nullptr before translating.
    return nullptr;
}

std::optional<double> parseQuantity(const QString &typed)
{
    QString text;
    // Each character is normalised on its own: Arabic-Indic digits become '0' plus their offset
    // (U+0663 gives '3'), and either separator becomes '.', so "18,5" reads as "18.5".
    for (const QChar c : typed.trimmed()) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669) // Arabic-Indic digits
            text += QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9) // Eastern Arabic-Indic digits
            text += QChar(u'0' + (u - 0x06F0));
        else if (c == QLatin1Char(',') || u == 0x066B)
            text += QLatin1Char('.');
        else
            text += c;
    }
    bool ok = false;
    // The C locale makes the result independent of the user's locale. Grouping is not accepted:
    // "1.234,5" becomes "1.234.5" and fails.
    const double value = QLocale::c().toDouble(text, &ok);
    // Infinity and NaN are refused should the conversion yield them, so a saved quantity is always
    // a finite number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace hestal::ui::milk

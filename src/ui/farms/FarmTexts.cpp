/*
 * Helpers that turn a farm row's JSON values into display strings and map markers; text() is the
 * common reader the others build on.
 */
#include "ui/farms/FarmTexts.h"

namespace hestal::ui::farms {

namespace {
const QString kDash = QStringLiteral("—");

QString orDash(const QString &s)
{
    return s.isEmpty() ? kDash : s;
}
} // namespace

QString text(const Row &farm, const char *column)
{
    // A number becomes its shortest text, so 12.0 gives "12". A string passes through as it is. A
    // missing, null or other value gives an empty string.
    const QJsonValue v = farm.value(QLatin1String(column));
    if (v.isDouble())
        return QString::number(v.toDouble());
    return v.toString();
}

QString codeOrShortId(const Row &farm)
{
    const QString code = text(farm, "code");
    // Example: with no code and id "abcdef123456" the result is "abcdef12".
    return code.isEmpty() ? text(farm, "id").left(8) : code;
}

QString joined(const Row &farm, std::initializer_list<const char *> columns)
{
    QStringList parts;
    for (const char *column : columns) {
        const QString part = text(farm, column);
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? kDash : parts.join(QStringLiteral(", "));
}

bool hasCoordinates(const Row &farm)
{
    const QJsonValue lat = farm.value(QLatin1String("latitude"));
    const QJsonValue lng = farm.value(QLatin1String("longitude"));
    // A farm at exactly 0 on either axis counts as having no position.
    return lat.isDouble() && lng.isDouble() && lat.toDouble() != 0 && lng.toDouble() != 0;
}

bool hasOwner(const Row &farm)
{
    return !text(farm, "owner_name").isEmpty() || !text(farm, "owner_phone").isEmpty() ||
           !text(farm, "owner_email").isEmpty();
}

QList<map::MapMarker> markers(const Rows &farms, const MarkerCaptions &captions)
{
    QList<map::MapMarker> out;
    out.reserve(farms.size());
    for (const Row &farm : farms) {
        // Farms without a position are skipped, so the result can be shorter than farms. A missing
        // animal count shows as 0.
        if (!hasCoordinates(farm))
            continue;
        map::MapMarker m;
        m.id = text(farm, "id");
        m.pos = {farm.value(QLatin1String("latitude")).toDouble(),
                 farm.value(QLatin1String("longitude")).toDouble()};
        m.style = map::MarkerStyle::Image;
        m.image = QString::fromLatin1(kFarmIcon);
        m.label = text(farm, "name");
        m.description = joined(farm, {"baladiya", "daira", "wilaya"});
        m.metadata = {
            {captions.owner, orDash(text(farm, "owner_name"))},
            {captions.phone, orDash(text(farm, "owner_phone"))},
            {captions.animals, QString::number(farm.value(QLatin1String("animals_count")).toInt())}};
        out.append(m);
    }
    return out;
}

} // namespace hestal::ui::farms

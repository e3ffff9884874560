#pragma once
#include "core/db/Database.h"
#include "ui/kit/map/MapTypes.h"

#include <QString>

// What the farm screens write about a farm row, shared by the cards, the map and the detail.
namespace hestal::ui::farms {

inline constexpr double kDefaultLat = 36.7525;
inline constexpr double kDefaultLng = 3.0419;
inline constexpr const char *kFarmIcon = ":/icons/farrm-icon.svg";

[[nodiscard]] QString text(const Row &farm, const char *column);
// The code, or the first 8 characters of the id without one.
[[nodiscard]] QString codeOrShortId(const Row &farm);
// The non-empty values of `columns` joined by ", ", or "—" when all are empty.
[[nodiscard]] QString joined(const Row &farm, std::initializer_list<const char *> columns);
// Both coordinates set and not zero.
[[nodiscard]] bool hasCoordinates(const Row &farm);
[[nodiscard]] bool hasOwner(const Row &farm);

// The captions of a marker's pop-up grid.
struct MarkerCaptions {
    QString owner, phone, animals;
};
// One marker per farm with coordinates: the name, the commune/daïra/wilaya line, the owner, the
// phone and the animal count, drawn as the farm picture in a round badge.
[[nodiscard]] QList<map::MapMarker> markers(const Rows &farms, const MarkerCaptions &captions);

} // namespace hestal::ui::farms

#include "sync/PayloadMapping.h"

namespace hestal {

// The farm mapping turns stored wilaya/daïra/commune labels into ids through this lookup.
// It stays unset until the built-in region table is part of the build; the swap is one line:
//   return {[](const QString &l) { auto r = RegionTable::instance().findWilayaByLabel(l); ... }};
// Until then farms without ids are sent with empty ids, as when a lookup finds nothing.
RegionLookup defaultRegionLookup()
{
    return {};
}

} // namespace hestal

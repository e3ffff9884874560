// The record-store entries that hand over to the reproduction engines.
#include "db/RecordStore.h"

namespace hestal {

AlertSyncReport NotificationsSection::sync() {
    return syncNotificationsToDb(c.db, c.clock, m_notifier);
}

QJsonObject CalendarSection::getEvents(const CalendarRequest &options) {
    return getCalendarEvents(c.db, c.clock, options);
}

} // namespace hestal

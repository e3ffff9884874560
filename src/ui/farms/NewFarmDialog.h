#pragma once
#include "core/db/Database.h"
#include "ui/kit/EditorDialog.h"

class QLineEdit;

namespace hestal {
class AppState;
class RecordStore;
} // namespace hestal

namespace hestal::ui {

class LocationPicker;
class PlaceSearch;
class RegionCascade;

// "Nouvel élevage": the name (required), the cascading region choice and, online, a place search
// and a map pin for the position (Algiers until the user sets one). Offline a notice stands in
// for the place search and the map. The farm is created through the record store with the name
// as typed; a name that is empty once trimmed is refused.
//
// Object names: "newFarmDialog", "farmName", "newFarmOfflineNotice", the kit pieces' own names.
class NewFarmDialog : public EditorDialog {
    Q_OBJECT
public:
    NewFarmDialog(const AppState &state, RecordStore &store, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *nameEdit() const { return m_name; }
    [[nodiscard]] RegionCascade *regions() const { return m_regions; }
    [[nodiscard]] PlaceSearch *placeSearch() const { return m_search; }
    [[nodiscard]] LocationPicker *picker() const { return m_picker; }
    [[nodiscard]] double latitude() const { return m_lat; }
    [[nodiscard]] double longitude() const { return m_lng; }
    // The farm created by the last accepted submit.
    [[nodiscard]] const hestal::Row &created() const { return m_created; }

private:
    SubmitOutcome save();
    void setPosition(double lat, double lng);

    RecordStore &m_store;
    QLineEdit *m_name = nullptr;
    RegionCascade *m_regions = nullptr;
    PlaceSearch *m_search = nullptr;
    LocationPicker *m_picker = nullptr;
    double m_lat;
    double m_lng;
    hestal::Row m_created;
};

} // namespace hestal::ui

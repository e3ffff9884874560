#pragma once
#include "core/db/Database.h"
#include "ui/kit/Async.h"
#include "ui/kit/EditorDialog.h"

#include <QTimer>

class QLabel;
class QLineEdit;

namespace hestal {
class AppState;
class RecordStore;
} // namespace hestal

namespace hestal::ui {

class LocationPicker;
class PlaceSearch;
class RegionCascade;

// "Modifier l'élevage": the name, the region levels and, online, the position. Opening it moves
// nothing; after the user changes a region level the position is looked up for the deepest level
// chosen ("<commune>, <wilaya>, Algeria") once the choice has rested for 500 ms, and a found place
// moves the pin. An emptied level keeps its stored value; the name is saved trimmed.
//
// Object names: "farmEditDialog", "farmName", "farmEditOfflineNotice", "farmEditLocating",
// "farmEditCoordinates", the kit pieces' own names.
class FarmEditDialog : public EditorDialog {
    Q_OBJECT
public:
    static constexpr int kLookupDelayMs = 500;

    FarmEditDialog(const AppState &state, RecordStore &store, const hestal::Row &farm,
                   QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *nameEdit() const { return m_name; }
    [[nodiscard]] RegionCascade *regions() const { return m_regions; }
    [[nodiscard]] PlaceSearch *placeSearch() const { return m_search; }
    [[nodiscard]] LocationPicker *picker() const { return m_picker; }
    [[nodiscard]] double latitude() const { return m_lat; }
    [[nodiscard]] double longitude() const { return m_lng; }
    [[nodiscard]] bool isLocating() const { return m_locating > 0 || m_lookup.isActive(); }
    // The query the pending lookup will send (empty when none).
    [[nodiscard]] QString lookupQuery() const;
    void setLookupDelay(int ms) { m_lookup.setInterval(ms); }
    // The farm as saved by the last accepted submit.
    [[nodiscard]] const hestal::Row &saved() const { return m_saved; }

private:
    SubmitOutcome save();
    void setPosition(double lat, double lng);
    void lookUp();
    void refreshLocating();

    RecordStore &m_store;
    QString m_id;
    QLineEdit *m_name = nullptr;
    RegionCascade *m_regions = nullptr;
    PlaceSearch *m_search = nullptr;
    LocationPicker *m_picker = nullptr;
    QLabel *m_locatingLabel = nullptr;
    QLabel *m_coordinates = nullptr;
    QTimer m_lookup;
    int m_locating = 0;
    int m_lookupGeneration = 0;
    double m_lat;
    double m_lng;
    hestal::Row m_saved;
    Async m_async;
};

} // namespace hestal::ui

#pragma once
#include "core/net/HttpTransport.h"
#include "ui/kit/Async.h"

#include <QJsonArray>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;

namespace hestal {
class AppState;
}

namespace hestal::ui {

// The wilaya → daïra → commune choice of the farm dialogs. Online, the lists come from the
// region directory (the server's lists, else the built-in table) and each level stores the
// French label of the chosen row; choosing a wilaya empties the daïra and the commune and loads
// the wilaya's daïras, choosing a daïra empties the commune and loads its communes, choosing
// "Sélectionner" empties that level and those below. The wilaya list is disabled while it
// loads, the lower lists while they are empty.
//
// Offline nothing is loaded. With ManualEntry each list offers, besides "Sélectionner", the
// level's current text, or "Saisie manuelle" standing for the text "Offline" while the level is
// empty. With StoredOnly it offers the stored text alone, when there is one.
//
// Object names: "regionWilaya", "regionDaira", "regionCommune".
class RegionCascade : public QWidget {
    Q_OBJECT
public:
    enum class OfflineChoice { ManualEntry, StoredOnly };
    using TransportFactory = std::function<std::unique_ptr<HttpTransport>()>;
    // Tests put their own transport in (null: the real one).
    static void setTransportFactory(TransportFactory factory);

    static constexpr const char *kNone = "Sélectionner";
    static constexpr const char *kManual = "Saisie manuelle";
    static constexpr const char *kOfflineValue = "Offline";

    RegionCascade(const AppState &state, OfflineChoice offline, QWidget *parent = nullptr);
    ~RegionCascade() override;

    // The stored labels the choice starts from; then loads the wilayas when online.
    void start(const QString &wilaya = {}, const QString &daira = {}, const QString &baladiya = {});

    [[nodiscard]] bool isOnline() const { return m_online; }
    [[nodiscard]] QString wilaya() const { return m_wilaya; }
    [[nodiscard]] QString daira() const { return m_daira; }
    [[nodiscard]] QString baladiya() const { return m_baladiya; }
    [[nodiscard]] bool isLoading() const { return m_loading > 0; }

    [[nodiscard]] QComboBox *wilayaBox() const { return m_boxes[0]; }
    [[nodiscard]] QComboBox *dairaBox() const { return m_boxes[1]; }
    [[nodiscard]] QComboBox *communeBox() const { return m_boxes[2]; }

Q_SIGNALS:
    // The user changed a level.
    void edited();
    // A list finished loading (tests wait on it).
    void loaded();

private:
    void fill(int level, const QJsonArray &rows, const QString &chosenLabel);
    void fillOffline(int level);
    void onActivated(int level, int index);
    void loadDairas(const QString &wilayaId);
    void loadCommunes(const QString &dairaId);
    void setLevel(int level, const QString &text);
    [[nodiscard]] QString &level(int i);

    const AppState &m_state;
    OfflineChoice m_offline;
    bool m_online = false;
    QComboBox *m_boxes[3] = {};
    QString m_wilaya, m_daira, m_baladiya;
    int m_loading = 0;
    int m_generation[3] = {};
    Async m_async;
};

} // namespace hestal::ui

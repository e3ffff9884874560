#pragma once
#include <QFrame>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;

namespace hestal::ui {

class FilterSelect;
class Tr;

// The location pop-over of the farm filter: wilaya, daïra and commune drop-downs, each with an
// empty "all" entry. The wilayas are every wilaya of the region table, in table order; the
// daïras and communes are those of the stored farms under the chosen level above. Choosing a
// level empties the levels below and loads the next list; a lower list is disabled while
// nothing is chosen above it or it is empty. A press outside closes it.
//
// Object names: "farmsLocationPopover", "farmsWilaya", "farmsDaira", "farmsCommune",
// "farmsPopoverClear" (shown while a level is chosen), "farmsReset", "farmsApply".
class FarmLocationPopover : public QFrame {
    Q_OBJECT
public:
    // The distinct labels under a chosen label (may throw: the list is then empty).
    using ListFn = std::function<QStringList(const QString &parent)>;
    FarmLocationPopover(Tr &tr, ListFn dairas, ListFn communes, QWidget *parent = nullptr);

    [[nodiscard]] QString wilaya() const;
    [[nodiscard]] QString daira() const;
    [[nodiscard]] QString commune() const;
    [[nodiscard]] int chosenLevels() const;

    // Sets the levels from outside (a chip removed): 0 clears all three, 1 keeps the wilaya,
    // 2 keeps wilaya and daïra.
    void keepLevels(int levels);
    void clearAll();
    void openBelow(QWidget *anchor);

    [[nodiscard]] FilterSelect *wilayaSelect() const { return m_wilaya; }
    [[nodiscard]] FilterSelect *dairaSelect() const { return m_daira; }
    [[nodiscard]] FilterSelect *communeSelect() const { return m_commune; }

Q_SIGNALS:
    void levelsChanged();
    void applyRequested();
    void resetRequested();

private:
    void onWilaya(const QString &wilaya);
    void onDaira(const QString &daira);
    void setList(FilterSelect *select, const QStringList &values);
    [[nodiscard]] QStringList load(const ListFn &fn, const QString &parent) const;
    void refreshHeader();

    FilterSelect *m_wilaya = nullptr;
    FilterSelect *m_daira = nullptr;
    FilterSelect *m_commune = nullptr;
    QPushButton *m_clear = nullptr;
    ListFn m_dairas, m_communes;
};

} // namespace hestal::ui

#pragma once
#include "core/db/Database.h"
#include "ui/kit/Screen.h"

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace hestal::ui {

class Tr;
struct UiContext;

// One farm: header, farm/owner/location cards, five statistics tiles, the sync state, a map
// dialog, the edit dialog and the delete confirmation. A missing or unreadable farm shows the
// not-found page.
//
// Object names: "farmDetailScreen", "farmDetailLoading", "farmDetailNotFound",
// "farmDetailNotFoundBack", "farmDetailBack", "farmDetailMapButton", "farmDetailEdit",
// "farmDetailDelete", "farmDetailName", "farmDetailCode", "farmDetailValue_<field>" (each card
// line), "farmDetailTile_<n>" (tiles 0..4), "farmDetailSync", "farmDetailSyncBadge",
// "farmDetailMapDialog" with "elevage-detail-map".
class FarmDetailScreen : public Screen {
    Q_OBJECT
public:
    FarmDetailScreen(UiContext &ctx, const QString &id, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<Row> &farm() const { return m_farm; }
    void openEdit();
    void confirmDelete();
    void openMap();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void render();
    void addLine(QVBoxLayout *into, const QString &field, const QString &caption, const QString &value,
                 bool mono = false);

    UiContext &m_ctx;
    Tr *m_tr;
    QString m_id;
    std::optional<Row> m_farm;
    bool m_started = false;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_notFound = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_content = nullptr;
    QPushButton *m_mapButton = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace hestal::ui

#pragma once
// The "Colliers" tab: the connect card above one card per collar (twenty at most in practice, so
// a widget each), or the "no collar" text.
// objectNames: "collarsTab", "collarCards" (the grid's holder), "collarsEmpty", "startError".
#include <QHash>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace hestal::ui {
class CollarBridge;
class Tr;
struct UiContext;
} // namespace hestal::ui

namespace hestal::ui::monitor {

class CollarCard;
class CollarEntries;
class CollarSessions;
class ConnectCard;

class CollarsTab : public QWidget {
    Q_OBJECT
public:
    CollarsTab(UiContext &ctx, Tr &tr, CollarEntries &entries, CollarSessions &sessions,
               QWidget *parent = nullptr);

    [[nodiscard]] ConnectCard *connectCard() const { return m_connect; }
    [[nodiscard]] CollarCard *card(const QString &key) const { return m_cards.value(key); }

    // Reads the port list again (a failure leaves it empty).
    void refreshPorts();

private:
    void loadCows();
    void start();
    void addCard(const QString &key);
    void removeCard(const QString &key);
    void relayout();

    UiContext &m_ctx;
    Tr &m_tr;
    CollarEntries &m_entries;
    CollarSessions &m_sessions;
    ConnectCard *m_connect;
    QLabel *m_startError;
    QWidget *m_cardsBox;
    QGridLayout *m_grid;
    QLabel *m_empty;
    QHash<QString, CollarCard *> m_cards;
};

} // namespace hestal::ui::monitor

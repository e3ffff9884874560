#pragma once
// "Connecter un collier": port, module number, cow, interval and the advanced serial settings,
// the start and refresh buttons, and the message shown when no port is found.
// objectNames: the card "connectCard"; "connectPort", "connectModule", "connectCow",
// "connectInterval", "connectStart", "connectRefresh", "connectAdvanced" (the switch),
// "advancedSettings" (the panel), "connectBaud", "connectDataBits", "connectParity",
// "connectStopBits", "connectNoPort".
#include "ui/kit/Card.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace hestal::ui {
class SearchableChoice;
class Tr;
} // namespace hestal::ui

namespace hestal::ui::monitor {

struct CowChoice {
    QString id;
    QString name;
    QString boucleNumber;
};

class ConnectCard : public Card {
    Q_OBJECT
public:
    static constexpr int kBaudRates[] = {9600, 19200, 38400, 57600, 115200, 230400};

    explicit ConnectCard(Tr &tr, QWidget *parent = nullptr);

    void setPorts(const QStringList &ports);
    void setCows(const QList<CowChoice> &cows);
    void setStarting(bool starting);

    [[nodiscard]] QString port() const;
    [[nodiscard]] QString module() const;
    [[nodiscard]] QString cowId() const;
    [[nodiscard]] quint64 interval() const;
    // baudRate, dataBits, parity and stopBits as the start command takes them.
    [[nodiscard]] QJsonObject serialSettings() const;
    // The cow's display name: its name, else its ear tag, else "Sans Nom"; "Module {n}" when the
    // cow is not in the list.
    [[nodiscard]] QString cowName(const QString &id, const QString &module) const;
    // Empties the cow and module fields after a start.
    void clearChoice();

    // "{name} ({boucle_number})" with a name ("Sans boucle" without a tag), else the tag, else the id.
    [[nodiscard]] static QString cowLabel(const CowChoice &cow, const QString &noTag);

Q_SIGNALS:
    void startRequested();
    void refreshRequested();

private:
    void refreshStart();
    void retranslate();

    Tr &m_tr;
    QComboBox *m_port;
    QLineEdit *m_module;
    SearchableChoice *m_cow;
    QSpinBox *m_interval;
    QPushButton *m_start;
    QPushButton *m_advancedSwitch;
    QWidget *m_advanced;
    QComboBox *m_baud;
    QComboBox *m_dataBits;
    QComboBox *m_parity;
    QComboBox *m_stopBits;
    QLabel *m_noPort;
    QList<CowChoice> m_cows;
    bool m_starting = false;
    QList<QLabel *> m_fieldLabels;
};

} // namespace hestal::ui::monitor

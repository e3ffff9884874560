#pragma once
#include <QSerialPort>
#include <QString>
#include <optional>

namespace hestal {

// Serial settings of a polling session as the command received them; the accessors apply the
// defaults and the "anything else" rules (7 data bits or 8, "even"/"odd" or none, 2 stop bits or 1).
struct SerialSettings {
    static constexpr quint32 kDefaultBaud = 115200;

    std::optional<quint32> baudRate;
    std::optional<quint8> dataBits;
    std::optional<QString> parity;
    std::optional<quint8> stopBits;

    quint32 baud() const { return baudRate.value_or(kDefaultBaud); }
    QSerialPort::DataBits qtDataBits() const
    {
        return dataBits == quint8(7) ? QSerialPort::Data7 : QSerialPort::Data8;
    }
    QSerialPort::Parity qtParity() const
    {
        if (parity == QLatin1String("even"))
            return QSerialPort::EvenParity;
        if (parity == QLatin1String("odd"))
            return QSerialPort::OddParity;
        return QSerialPort::NoParity;
    }
    QSerialPort::StopBits qtStopBits() const
    {
        return stopBits == quint8(2) ? QSerialPort::TwoStop : QSerialPort::OneStop;
    }
};

} // namespace hestal

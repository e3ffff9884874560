#pragma once
#include <QString>
#include <QStringList>

namespace hestal {

// Names accepted for a manual command, so that a command can never address an arbitrary file:
// on Windows "COM" and one to three digits (COM1 … COM999, upper case); elsewhere the serial
// device names of the system: ttyS, ttyUSB, ttyACM or ttyAMA followed by one to three digits,
// optionally with the /dev/ prefix (ttyUSB0, /dev/ttyS1). Pseudo-terminals are not accepted.
// A serial device path the user listed in HESTAL_SERIAL_PORTS is accepted too, exactly as written.
bool isValidManualPortName(const QString &name);

// Serial device paths the user listed in the environment variable HESTAL_SERIAL_PORTS (separated
// by ':', ';' on Windows), for example the collar simulator's link: the port list shows them after
// the system's ports and manual commands accept them. Empty entries are ignored.
QStringList configuredSerialPorts();

// A collar's animal number as a polling session sends it: one to eight decimal digits, the
// length a manual command may carry, naming a positive number (0 and 00 name no collar).
bool isValidAnimalNumber(const QString &number);

} // namespace hestal

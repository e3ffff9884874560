/*
 * Decides which serial port names and animal numbers a manual collar command may use: fixed
 * patterns per platform plus paths listed in HESTAL_SERIAL_PORTS, and digit strings naming a
 * positive number.
 */
#include "core/collar/PortNames.h"

#include <QRegularExpression>

namespace hestal {

bool isValidManualPortName(const QString &name)
{
#ifdef Q_OS_WIN
    static const QRegularExpression rule(QStringLiteral("\\ACOM[0-9]{1,3}\\z"));
#else
    static const QRegularExpression rule(QStringLiteral("\\A(/dev/)?tty(S|USB|ACM|AMA)[0-9]{1,3}\\z"));
#endif
    return rule.match(name).hasMatch() || (!name.isEmpty() && configuredSerialPorts().contains(name));
}

QStringList configuredSerialPorts()
{
#ifdef Q_OS_WIN
    const QChar separator = u';';
#else
    const QChar separator = u':';
#endif
    return qEnvironmentVariable("HESTAL_SERIAL_PORTS").split(separator, Qt::SkipEmptyParts);
}

bool isValidAnimalNumber(const QString &number)
{
    static const QRegularExpression rule(QStringLiteral("\\A[0-9]{1,8}\\z"));
    if (!rule.match(number).hasMatch())
        return false;
    // The pattern alone accepts "0000"; this loop refuses strings made only of zeros.
    for (QChar c : number)
        if (c != u'0')
            return true;
    return false;
}

} // namespace hestal

/*
 * Chooses the folder for all app files: an explicit option, then HESTAL_DATA_DIR, then a per-user
 * default.
 */
#include "core/state/AppPaths.h"

#include "core/util/BuildConfig.h"

#include <QDir>
#include <QStandardPaths>

namespace hestal {

QString AppPaths::defaultDataDir()
{
    const QString id = QString::fromLatin1(build::identifier);
#ifdef Q_OS_WIN
    // On Windows an unset or empty APPDATA falls through to the generic Qt data location.
    const QString roaming = qEnvironmentVariable("APPDATA");
    if (!roaming.isEmpty())
        return QDir::cleanPath(roaming + QLatin1Char('/') + id);
#endif
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return QDir::cleanPath(base + QLatin1Char('/') + id);
}

AppPaths AppPaths::resolve(const QString &dataDirOption)
{
    QString dir = dataDirOption;
    if (dir.isEmpty())
        dir = qEnvironmentVariable("HESTAL_DATA_DIR");
    // Only an explicit folder is made absolute, against the current directory; the default comes
    // back as found, possibly empty.
    if (dir.isEmpty())
        dir = defaultDataDir();
    else
        dir = QDir(dir).absolutePath();
    return AppPaths{dir};
}

} // namespace hestal

#pragma once
#include <QString>

namespace hestal {

// Where the app keeps hestal.db, its local storage and ruvana.json. One folder holds both
// configuration and data.
struct AppPaths {
    QString dataDir;

    QString database() const { return dataDir + QStringLiteral("/hestal.db"); }
    QString localStorage() const { return dataDir + QStringLiteral("/localstorage.json"); }
    QString ruvanaStore() const { return dataDir + QStringLiteral("/ruvana.json"); }

    // --data-dir wins, then HESTAL_DATA_DIR, then the per-user folder named by the identifier
    // (roaming AppData on Windows, the XDG data home elsewhere). Empty when none can be found.
    static AppPaths resolve(const QString &dataDirOption = {});
    static QString defaultDataDir();
};

} // namespace hestal

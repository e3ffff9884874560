/*
 * Builds database files that startup tests need: one marked by a migration row of version 99, and
 * one whose middle pages are overwritten with junk bytes. The damaged one is filled with a farm
 * and 3000 animals so the file is large enough to cut into. fileBytes reads a file whole, giving
 * an empty array when it cannot.
 */
#include "DamagedFiles.h"

#include "core/db/Migrations.h"
#include "core/host/Startup.h"

#include <QFile>
#include <QFileInfo>

namespace hestal::test {

void writeNewerDatabase(const AppPaths &paths)
{
    auto db = openLocalDatabase(paths);
    // Version 99 is recorded as a successful migration, which puts the database past the highest
    // migration this build knows.
    db->execute(QStringLiteral("INSERT INTO %1 (version, description, success, checksum, execution_time) "
                               "VALUES (99, 'from_a_later_release', 1, 'unknown', 0)")
                    .arg(QLatin1String(migrationTable)));
}

bool writeDamagedDatabase(const AppPaths &paths)
{
    {
        auto db = openLocalDatabase(paths);
        db->transaction([&] {
            db->execute(QStringLiteral("INSERT INTO elevages (id, name, created_at, updated_at) VALUES "
                                       "('farm', 'Ferme', 'now', 'now')"));
            for (int i = 0; i < 3000; ++i)
                db->execute(
                    QStringLiteral("INSERT INTO animals (id, elevage_id, name, created_at, updated_at) "
                                   "VALUES (?1, 'farm', ?2, 'now', 'now')"),
                    {QStringLiteral("cow-%1").arg(i), QStringLiteral("Vache %1").arg(i)});
        });
    } // the last connection folds the WAL back into the file
    // If the WAL file is still there, bytes written into the main file could be overridden by it,
    // so the damage would not be real.
    if (QFileInfo::exists(paths.database() + QStringLiteral("-wal")))
        return false;
    QFile f(paths.database());
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 pageSize = 4096;
    const qint64 pages = f.size() / pageSize;
    const QByteArray junk(8 * pageSize, '\xA5');
    // Needs more than 40 pages: with 100 pages of 4096 bytes, pages 50 to 57 are overwritten with
    // 0xA5.
    return pages > 40 && f.seek(pages / 2 * pageSize) && f.write(junk) == junk.size();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An empty path or an unreadable file gives an empty array rather than an error.
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace hestal::test

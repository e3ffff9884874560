#pragma once
// hestal.db files the app must refuse at start-up without touching them.
#include "core/state/AppPaths.h"

#include <QByteArray>
#include <QString>

namespace hestal::test {

// A migrated hestal.db whose bookkeeping also records version 99, as a later release leaves it.
void writeNewerDatabase(const AppPaths &paths);

// A herd of a few thousand animals whose file then has pages in its middle overwritten, as by a
// failing disk or another program. False when the file could not be prepared.
[[nodiscard]] bool writeDamagedDatabase(const AppPaths &paths);

// The bytes of a file, empty when it cannot be read.
QByteArray fileBytes(const QString &path);

} // namespace hestal::test

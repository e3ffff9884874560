#pragma once
#include <QString>

namespace hestal {

// The data folder holds a breeder's herd, his server address and his farm boundary: it is his
// alone. On Unix the folder is made 0700 and its files 0600 whatever the umask says; on Windows
// the per-user application folder already is private, and these do nothing beyond creating.

// Creates `dir` (and any missing parent), the folder itself private. True when it exists as a
// folder afterwards.
[[nodiscard]] bool makePrivateDir(const QString &dir);

// Creates an empty file only its owner may read and write. False when it already exists or
// cannot be made.
bool createPrivateFile(const QString &path);

// Takes away every group and other permission of an existing file or folder; never adds one.
void restrictToOwner(const QString &path);

} // namespace hestal

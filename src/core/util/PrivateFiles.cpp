#include "core/util/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hestal {

bool makePrivateDir(const QString &dir)
{
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    const QFileInfo info(clean);
    if (info.exists())
        return info.isDir();
    // Parents are ordinary folders (a --data-dir may sit anywhere); only the data folder is private.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(clean);
    if (::mkdir(name.constData(), 0700) != 0)
        return QFileInfo(clean).isDir();
    // mkdir applies the umask, which may take more than group and other away.
    ::chmod(name.constData(), 0700);
    return true;
#else
    return QDir().mkdir(clean) || QFileInfo(clean).isDir();
#endif
}

bool createPrivateFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
#else
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#endif
}

void restrictToOwner(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return;
    const mode_t mode = st.st_mode & 07777;
    if (mode & 077)
        ::chmod(name.constData(), mode & ~mode_t(077));
#else
    Q_UNUSED(path);
#endif
}

} // namespace hestal

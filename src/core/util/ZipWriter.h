#pragma once
#include "core/util/Result.h"

#include <QByteArray>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <memory>

namespace hestal {

// Writes a ZIP archive any unzip tool opens: each entry deflated (zlib), names in UTF-8, the
// central directory at the end. The archive is saved atomically: it appears whole on finish()
// or not at all. No ZIP64: an entry or the archive stops at 4 GiB (a herd's export is a few MB).
class ZipWriter {
public:
    explicit ZipWriter(const QString &path);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds one file. A failure (cannot write, too big) is kept and returned by finish().
    void add(const QString &name, const QByteArray &data);
    // Writes the directory and puts the archive in place; false with the reason otherwise.
    [[nodiscard]] Result<void> finish();

private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 offset = 0;
        quint16 method = 8;
    };
    void fail(const QString &why);
    void write(const QByteArray &bytes);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QList<Entry> m_entries;
    qint64 m_offset = 0;
    std::optional<Error> m_error;
};

} // namespace hestal

/*
 * Builds a ZIP archive in a QSaveFile. add writes each local header and body at once and records
 * an Entry with its offset; finish then writes the central directory from those entries and the
 * end record, and commits. The first failure is kept in m_error; after that, every write does
 * nothing, and finish cancels the file and returns that error. finish must be the last call.
 */
#include "core/util/ZipWriter.h"

#include <QDir>
#include <limits>
#include <zlib.h>

namespace hestal {
namespace {

// Sizes and offsets live in 32-bit ZIP fields, so nothing may go past this value.
constexpr qint64 kMaxSize = std::numeric_limits<quint32>::max();
// 1980-01-01 00:00 in MS-DOS form: the archive does not carry real times.
constexpr quint16 kDosDate = (0 << 9) | (1 << 5) | 1;

// ZIP numbers are little-endian: 0x0102 is written as the bytes 02 01.
void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

// Raw deflate (no zlib header), as ZIP stores it; empty optional when zlib fails.
std::optional<QByteArray> deflateRaw(const QByteArray &data)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound sizes the buffer so that one Z_FINISH call can finish the stream. Anything less
    // than Z_STREAM_END is treated as a failure.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    const auto written = qsizetype(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        return std::nullopt;
    out.truncate(written);
    return out;
}

} // namespace

ZipWriter::ZipWriter(const QString &path) : m_path(path), m_file(std::make_unique<QSaveFile>(path))
{
    // A failed open is kept, so each later add does nothing and finish reports it.
    if (!m_file->open(QIODevice::WriteOnly))
        fail(m_file->errorString());
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::fail(const QString &why)
{
    // Only the first failure is kept, because later ones usually follow from it.
    if (!m_error)
        m_error = Error(ErrorKind::Io, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), why));
}

void ZipWriter::write(const QByteArray &bytes)
{
    if (m_error)
        return;
    if (m_file->write(bytes) != bytes.size()) {
        fail(m_file->errorString());
        return;
    }
    // m_offset counts the bytes written so far; it becomes each entry's header offset and the
    // start of the central directory.
    m_offset += bytes.size();
}

void ZipWriter::add(const QString &name, const QByteArray &data)
{
    if (m_error)
        return;
    // The offset is checked before the quint32 cast below, so a header offset cannot wrap.
    if (data.size() > kMaxSize || m_offset > kMaxSize) {
        fail(QStringLiteral("%1 is too large for the archive").arg(name));
        return;
    }
    Entry e;
    e.name = name.toUtf8();
    e.size = quint32(data.size());
    // The CRC and size always describe the uncompressed data, whichever method is chosen.
    e.crc = quint32(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    e.offset = quint32(m_offset);
    const auto packed = deflateRaw(data);
    if (!packed) {
        fail(QStringLiteral("cannot compress %1").arg(name));
        return;
    }
    // Data that does not shrink is stored as it is.
    const bool store = packed->size() >= data.size();
    // Method 0 stores the data and method 8 deflates it. A short text such as ten different
    // letters deflates to more than ten bytes, so it is stored.
    e.method = store ? 0 : 8;
    const QByteArray &body = store ? data : *packed;
    e.compressedSize = quint32(body.size());

    QByteArray header;
    put32(header, 0x04034b50);
    put16(header, 20);      // version needed: 2.0
    put16(header, 1 << 11); // names are UTF-8
    put16(header, e.method);
    put16(header, 0); // time
    put16(header, kDosDate);
    put32(header, e.crc);
    put32(header, e.compressedSize);
    put32(header, e.size);
    put16(header, quint16(e.name.size()));
    put16(header, 0); // no extra field
    header.append(e.name);
    write(header);
    write(body);
    // An entry whose write failed is still listed; m_error is set by then, so finish discards the
    // whole archive.
    m_entries.append(e);
}

Result<void> ZipWriter::finish()
{
    // The central directory starts right after the last entry body.
    const qint64 start = m_offset;
    QByteArray dir;
    for (const Entry &e : std::as_const(m_entries)) {
        put32(dir, 0x02014b50);
        put16(dir, 20); // made by: 2.0, MS-DOS attributes
        put16(dir, 20);
        put16(dir, 1 << 11);
        put16(dir, e.method);
        put16(dir, 0);
        put16(dir, kDosDate);
        put32(dir, e.crc);
        put32(dir, e.compressedSize);
        put32(dir, e.size);
        put16(dir, quint16(e.name.size()));
        put16(dir, 0); // extra
        put16(dir, 0); // comment
        put16(dir, 0); // disk
        put16(dir, 0); // internal attributes
        put32(dir, 0); // external attributes
        put32(dir, e.offset);
        dir.append(e.name);
    }
    // The entry count must fit the 16-bit count fields of the end record.
    if (m_entries.size() > 0xffff || start + dir.size() > kMaxSize)
        fail(QStringLiteral("too many or too large files for the archive"));
    write(dir);
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    // Entries on this disk and in total are the same count, since there is only one disk.
    put16(end, quint16(m_entries.size()));
    put16(end, quint16(m_entries.size()));
    put32(end, quint32(dir.size()));
    put32(end, quint32(start));
    put16(end, 0);
    write(end);
    // commit is what puts the file in place; before that, nothing exists at m_path.
    if (!m_error && !m_file->commit())
        fail(m_file->errorString());
    if (m_error) {
        // Throws away the partly written file, so no broken archive is left behind.
        m_file->cancelWriting();
        return *m_error;
    }
    return {};
}

} // namespace hestal

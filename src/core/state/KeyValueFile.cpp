/*
 * Holds one JSON object in memory, loaded lazily on first access and written back whole by save().
 * LocalStorage wraps it as a text-only key-value store that saves after each change.
 */
#include "core/state/KeyValueFile.h"

#include "core/util/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace hestal {

void KeyValueFile::ensureLoaded()
{
    if (!m_loaded)
        reload();
}

void KeyValueFile::reload()
{
    // Marked loaded before reading, so an unreadable or non-object file leaves an empty object and
    // is not read again until the next reload(); unsaved changes are discarded.
    m_loaded = true;
    m_data = {};
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (doc.isObject())
        m_data = doc.object();
}

QJsonValue KeyValueFile::get(const QString &key)
{
    ensureLoaded();
    return m_data.value(key);
}

bool KeyValueFile::has(const QString &key)
{
    ensureLoaded();
    return m_data.contains(key);
}

void KeyValueFile::set(const QString &key, const QJsonValue &value)
{
    ensureLoaded();
    m_data.insert(key, value);
}

bool KeyValueFile::remove(const QString &key)
{
    ensureLoaded();
    if (!m_data.contains(key))
        return false;
    m_data.remove(key);
    return true;
}

void KeyValueFile::clear()
{
    // Only the memory copy is emptied; because it counts as loaded, the next save() writes an
    // empty object instead of reading the file first.
    m_loaded = true;
    m_data = {};
}

QStringList KeyValueFile::keys()
{
    ensureLoaded();
    return m_data.keys();
}

int KeyValueFile::length()
{
    ensureLoaded();
    return int(m_data.size());
}

QByteArray KeyValueFile::toPrettyJson(const QJsonObject &object)
{
    // Qt indents by four spaces; strings never hold a raw newline, so every line's leading
    // blanks are indentation and can be halved.
    const QByteArray four = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QByteArray out;
    out.reserve(four.size());
    for (const QByteArray &line : four.split('\n')) {
        qsizetype lead = 0;
        while (lead < line.size() && line.at(lead) == ' ')
            ++lead;
        out.append(QByteArray(lead / 2, ' '));
        out.append(line.mid(lead));
        out.append('\n');
    }
    // Qt's output ends with a newline, so the split leaves an empty last piece; chopping the extra
    // newline leaves exactly one. For example, eight leading spaces become four.
    out.chop(1);
    return out;
}

bool KeyValueFile::save()
{
    // Loading first means a save before any read keeps the keys already in the file.
    ensureLoaded();
    if (!makePrivateDir(QFileInfo(m_path).absolutePath()))
        return false;
    // QSaveFile gives the new file the permissions of the one it replaces: a first save starts
    // from an empty private file.
    if (!QFileInfo::exists(m_path))
        createPrivateFile(m_path);
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(toPrettyJson(m_data));
    return f.commit();
}

std::optional<QString> LocalStorage::getItem(const QString &key)
{
    const QJsonValue v = m_file.get(key);
    // A stored number, object or other non-text value reads as absent.
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

bool LocalStorage::setItem(const QString &key, const QString &value)
{
    m_file.set(key, value);
    return m_file.save();
}

bool LocalStorage::removeItem(const QString &key)
{
    // Removing a missing key counts as success and does not touch the file.
    if (!m_file.remove(key))
        return true;
    return m_file.save();
}

} // namespace hestal

#pragma once
#include <QString>
#include <QUuid>

namespace hestal {

// A fresh random UUID v4 in canonical lower-case text.
inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace hestal

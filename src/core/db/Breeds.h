#pragma once
#include <QStringList>

namespace hestal {

// The breeds an animal is recorded with, in the order the forms offer them. The stored value of
// `animals.race` is the shown text itself, so these are compared as they are.
inline const QStringList &animalBreeds()
{
    static const QStringList breeds{
        QStringLiteral("Holstein"), QStringLiteral("Montbéliarde"), QStringLiteral("Fleckvieh"),
        QStringLiteral("Normande"), QStringLiteral("Croisée"),      QStringLiteral("Brune"),
        QStringLiteral("Locale"),   QStringLiteral("Autre"),
    };
    return breeds;
}

} // namespace hestal

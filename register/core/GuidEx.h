#pragma once
// Globally unique identifiers in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <QString>
#include <QUuid>

namespace oxr {

class TGuidEx {
public:
    static QUuid NewGuid();                      // random (version 4)
    static QString ToString(const QUuid& Guid);  // upper-case hex in braces
};

}  // namespace oxr

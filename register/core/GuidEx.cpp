/*
 * Makes random identifiers and writes them as upper-case hex in braces.
 */
#include "GuidEx.h"

namespace oxr {

QUuid TGuidEx::NewGuid() {
    return QUuid::createUuid();
}

QString TGuidEx::ToString(const QUuid& Guid) {
    // Qt writes the hex in lower case, so toUpper gives the registry form.
    return Guid.toString(QUuid::WithBraces).toUpper();
}

}  // namespace oxr

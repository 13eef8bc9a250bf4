// Writes language files for the tests, stamped with their checksum.
#pragma once

#include <QString>

#include "test_support.h"
#include "util/crc.h"

namespace orvane::test {

// body is the file without its CRC line; the line goes right after "[Info]".
// With valid false the stamp is off by one, so the file is damaged.
inline QString WriteLngFile(const QString& path, const QString& body, bool valid = true) {
    const QByteArray bytes = body.toUtf8();
    WriteFile(path, bytes);  // the checksum skips the CRC line, so it can be taken first
    const uint16_t crc = CrcOfTextFile(path, CrcGenerator) + (valid ? 0 : 1);
    QByteArray stamped = bytes;
    stamped.replace("[Info]\n", QByteArray("[Info]\nCRC=" + QByteArray::number(crc) + "\n"));
    return WriteFile(path, stamped);
}

inline QString LngBody(const QString& sign, const QString& title, const QString& more = QString()) {
    return QStringLiteral("[Info]\nSign=%1\nTitle=%2\n\n[Messages]\nHello=Hello from %1\n")
               .arg(sign, title) +
           more;
}

}  // namespace orvane::test

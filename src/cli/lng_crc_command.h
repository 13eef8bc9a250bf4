// orvanectl lng-crc: the checksum of a language file, and stamping it into the
// file's "CRC=" line so a translator can mark an edited file as intact.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdint>

namespace orvane {

// Writes the checksum into the CRC line of section [Info]: the existing line is
// replaced, or a new one goes right after the [Info] header. Everything else in
// the file stays byte for byte. False with a reason when the file cannot be read
// or written or has no [Info] section.
bool StampLngCrc(const QString& fileName, uint16_t* crc, QString* error);

// "lng-crc FILE [--fix]": prints the checksum as decimal and $hex. Without
// --fix it fails when the file's CRC line does not match.
int LngCrcCommand(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace orvane

// The open-connection state file "orvane.sav": what a program that dies during
// a call needs to go on counting that call at its next start.
//
// Little-endian: the magic "ORVNSAV\0", a 32-bit format version, then one entry
// per connection: handle (u32); entry name, device type and device name (each
// a u32 byte length and UTF-8); state and error (i32); the session start (IEEE
// double); telephone and connected seconds of the current part (i32); bytes
// out and in of the current part (i64); flags (u32, bit 0: the counter values
// below are known); the counter values those bytes are measured from (i64 each).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "accounting/connection_fields.h"

namespace orvane {

inline constexpr char SessionStateMagic[8] = {'O', 'R', 'V', 'N', 'S', 'A', 'V', '\0'};
inline constexpr quint32 SessionStateVersion = 1;

QByteArray EncodeSessionState(const QList<TConnectionFields>& connections);
// False for bytes that do not begin with our header (another file, another
// version): nothing is taken from them. Otherwise the complete entries are
// taken; a truncated or damaged one and whatever follows it are left out.
bool DecodeSessionState(const QByteArray& bytes, QList<TConnectionFields>* out);

// Written aside and renamed into place, so a failure keeps the previous file.
bool WriteSessionStateFile(const QString& fileName, const QList<TConnectionFields>& connections);
// False when the file is missing, unreadable or not ours.
bool ReadSessionStateFile(const QString& fileName, QList<TConnectionFields>* out);

}  // namespace orvane

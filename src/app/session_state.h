// The open-connection state file "orvane.sav": what a program that dies during
// a call needs to go on counting that call at its next start.
//
// Little-endian: the magic "ORVNSAV\0", a 32-bit format version, then one entry
// per connection: handle (u32); entry name, device type and device name (each
// a u32 byte length and UTF-8); state and error (i32); the session start (IEEE
// double); telephone and connected seconds of the current part (i32); bytes
// out and in of the current part (i64); flags (u32, bit 0: the counter values
// below are known); the counter values those bytes are measured from (i64 each).
// Version 2 adds to each entry what earlier cuts already logged (telephone and
// connected seconds, i32; bytes out and in, i64), the user's name and the link
// instance (texts), so that the next part of a call starts where the last
// logged one ended and a new link under the same handle is a new call.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "accounting/connection_fields.h"

namespace orvane {

inline constexpr char SessionStateMagic[8] = {'O', 'R', 'V', 'N', 'S', 'A', 'V', '\0'};
inline constexpr quint32 SessionStateVersion = 2;
// No more entries are read: a longer file is none we wrote.
inline constexpr int MaxSavedConnections = 64;

// Version 1 only for tests of the older files.
QByteArray EncodeSessionState(const QList<TConnectionFields>& connections,
                              quint32 version = SessionStateVersion);
// False for bytes that do not begin with our header (another file, another
// version): nothing is taken from them. Otherwise the complete entries are
// taken, at most MaxSavedConnections (*more tells whether there were more); a
// truncated or damaged one and whatever follows it are left out. The values
// are taken as stored: the tracker checks them. *damage, when given, says
// what could not be taken (nothing, a damaged entry); empty when all was.
bool DecodeSessionState(const QByteArray& bytes, QList<TConnectionFields>* out,
                        bool* more = nullptr, QString* damage = nullptr);

// Written aside and renamed into place (0600), so a failure keeps the previous
// file whole. False, with the reason in error (may be none), when it could not
// be written, or when a symlink, folder, FIFO or device stands at the name.
bool WriteSessionStateFile(const QString& fileName, const QList<TConnectionFields>& connections,
                           QString* error = nullptr);
// False when the file is missing, unreadable or not ours. One that is not a
// file at all (a FIFO would block) is told in a box. *damage, when given, says
// why a file that is there was not taken whole (it cannot be read, is not
// ours, has a newer format or a damaged entry); empty when it was, or when
// there is none.
bool ReadSessionStateFile(const QString& fileName, QList<TConnectionFields>* out,
                          bool* more = nullptr, QString* damage = nullptr);
// "orvane.sav.bad" beside it: where a state file that could not be read whole
// is kept for a look instead of being replaced.
QString BadSessionStateFileName(const QString& fileName);
// Renames the file to its bad name, replacing an older one there. False, with
// the reason in error (may be none), when it could not.
bool SetSessionStateFileAside(const QString& fileName, QString* error = nullptr);
// Removes the file; true when one was removed. Anything but a regular file at
// the name is left alone.
bool RemoveSessionStateFile(const QString& fileName);

}  // namespace orvane

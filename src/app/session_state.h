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
#include <cstdint>

#include "platform/link_monitor.h"
#include "util/date_time.h"

namespace orvane {

struct TSavedConnection {
    TLinkHandle Handle = 0;
    QString EntryName;
    QString DeviceType;
    QString DeviceName;
    int State = 0;
    int Error = 0;
    TDateTime SessionStart = 0;
    int32_t PhoneSeconds = 0;
    int32_t RasSeconds = 0;
    qint64 TxBytes = 0;
    qint64 RxBytes = 0;
    bool CounterBase = false;
    qint64 TxStart = 0;
    qint64 RxStart = 0;

    bool operator==(const TSavedConnection& other) const;
};

inline constexpr char SessionStateMagic[8] = {'O', 'R', 'V', 'N', 'S', 'A', 'V', '\0'};
inline constexpr quint32 SessionStateVersion = 1;

QByteArray EncodeSessionState(const QList<TSavedConnection>& connections);
// False for bytes that do not begin with our header (another file, another
// version): nothing is taken from them. Otherwise the complete entries are
// taken; a truncated or damaged one and whatever follows it are left out.
bool DecodeSessionState(const QByteArray& bytes, QList<TSavedConnection>* out);

// Written aside and renamed into place (0600), so a failure keeps the previous
// file whole. False, with the reason in error (may be none), when it could not
// be written, or when a symlink, folder, FIFO or device stands at the name.
bool WriteSessionStateFile(const QString& fileName, const QList<TSavedConnection>& connections,
                           QString* error = nullptr);
// False when the file is missing, unreadable or not ours. One that is there but
// cannot be read, or is not a file at all (a FIFO would block), is told in a box.
bool ReadSessionStateFile(const QString& fileName, QList<TSavedConnection>* out);
// Removes the file; true when one was removed. Anything but a regular file at
// the name is left alone.
bool RemoveSessionStateFile(const QString& fileName);

}  // namespace orvane

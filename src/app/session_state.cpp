/*
 * Turns the list of tracked connections into a flat byte image and back, and keeps that image in a
 * file. Encoding appends fixed-width numbers and length-prefixed texts, and decoding walks the
 * same order with a bounds-checked cursor, so the two sides must change together, under a new
 * version number. An unusable header makes decoding fail with a reason, while a bad entry still
 * counts as success, with a reason and the entries before it.
 */
#include "app/session_state.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/safe_file.h"
#include "util/message_box.h"

namespace orvane {

namespace {

// Names are short; a larger length can only come from a damaged entry.
constexpr quint32 MaxTextBytes = 4096;
// Nothing we write comes near this; a larger file is not ours to read whole.
constexpr qint64 MaxFileBytes = 1024 * 1024;
// Bit 0 of an entry's flags; the reader ignores the other bits.
constexpr quint32 CounterBaseFlag = 1;

// Callers name T outright, so the width in the file does not hang on the type of the field passed
// in. Put<quint32> of 2 appends the bytes 02 00 00 00.
template <typename T>
void Put(QByteArray& bytes, T value) {
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

// The bit pattern goes through an integer of the same size, so the value gets the fixed byte order
// and comes back exactly.
void PutDouble(QByteArray& bytes, double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put<quint64>(bytes, bits);
}

void PutText(QByteArray& bytes, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // The limit is the one GetText enforces: a longer text would make the reader refuse the entry
    // and all that follow it.
    if (quint32(utf8.size()) > MaxTextBytes) utf8.truncate(MaxTextBytes);
    Put<quint32>(bytes, quint32(utf8.size()));
    bytes.append(utf8);
}

// A cursor over bytes it does not own: the array must outlive the reader. Pos moves only after a
// check that enough bytes remain, so it never passes the end.
class TReader {
  public:
    explicit TReader(const QByteArray& bytes) : Bytes(bytes) {}
    bool Skip(qsizetype n) {
        if (Bytes.size() - Pos < n) return false;
        Pos += n;
        return true;
    }
    template <typename T>
    bool Get(T* value) {
        if (Bytes.size() - Pos < qsizetype(sizeof(T))) return false;
        *value = qFromLittleEndian<T>(Bytes.constData() + Pos);
        Pos += sizeof(T);
        return true;
    }
    bool GetDouble(double* value) {
        quint64 bits;
        if (!Get(&bits)) return false;
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    // A failure can leave the cursor behind the length already read. Nothing rewinds it, so the
    // caller has to stop at the first false.
    bool GetText(QString* text) {
        quint32 length;
        if (!Get(&length) || length > MaxTextBytes || Bytes.size() - Pos < qsizetype(length))
            return false;
        *text = QString::fromUtf8(Bytes.constData() + Pos, qsizetype(length));
        Pos += length;
        return true;
    }
    bool AtEnd() const { return Pos >= Bytes.size(); }

  private:
    const QByteArray& Bytes;
    qsizetype Pos = 0;
};

// The order of the reads is the file layout and must match EncodeSessionState. On false, c may be
// partly filled and is to be dropped.
bool ReadEntry(TReader& in, quint32 version, TConnectionFields* c) {
    quint32 handle;
    qint32 state, error, phone, ras;
    double start;
    qint64 tx, rx, txStart, rxStart;
    quint32 flags;
    if (!in.Get(&handle) || !in.GetText(&c->RasConn.EntryName) ||
        !in.GetText(&c->RasConn.DeviceType) || !in.GetText(&c->RasConn.DeviceName) ||
        !in.Get(&state) || !in.Get(&error) || !in.GetDouble(&start) || !in.Get(&phone) ||
        !in.Get(&ras) || !in.Get(&tx) || !in.Get(&rx) || !in.Get(&flags) || !in.Get(&txStart) ||
        !in.Get(&rxStart))
        return false;
    c->RasConn.Handle = handle;
    c->RasStatus.State = state;
    c->RasStatus.Error = error;
    c->SessionStart = start;
    c->PhoneSeconds = phone;
    c->RasSeconds = ras;
    c->TxBytes = tx;
    c->RxBytes = rx;
    c->CounterBase = (flags & CounterBaseFlag) != 0;
    c->TxStart = txStart;
    c->RxStart = rxStart;
    // Entries carry no length of their own, so the version alone tells where the next one begins.
    // For version 1 the logged counts, user name and instance keep their initial values.
    if (version < 2) return true;
    qint32 phoneLogged, rasLogged;
    qint64 txLogged, rxLogged;
    if (!in.Get(&phoneLogged) || !in.Get(&rasLogged) || !in.Get(&txLogged) || !in.Get(&rxLogged) ||
        !in.GetText(&c->UserName) || !in.GetText(&c->RasConn.Instance))
        return false;
    c->PhoneSecondsLogged = phoneLogged;
    c->RasSecondsLogged = rasLogged;
    c->TxBytesLogged = txLogged;
    c->RxBytesLogged = rxLogged;
    return true;
}

}  // namespace

QByteArray EncodeSessionState(const QList<TConnectionFields>& connections, quint32 version) {
    // The explicit size takes in the closing zero, which is part of the magic.
    QByteArray bytes(SessionStateMagic, sizeof SessionStateMagic);
    Put<quint32>(bytes, version);
    for (const TConnectionFields& c : connections) {
        Put<quint32>(bytes, c.RasConn.Handle);
        PutText(bytes, c.RasConn.EntryName);
        PutText(bytes, c.RasConn.DeviceType);
        PutText(bytes, c.RasConn.DeviceName);
        Put<qint32>(bytes, c.RasStatus.State);
        Put<qint32>(bytes, c.RasStatus.Error);
        PutDouble(bytes, c.SessionStart);
        Put<qint32>(bytes, c.PhoneSeconds);
        Put<qint32>(bytes, c.RasSeconds);
        Put<qint64>(bytes, c.TxBytes);
        Put<qint64>(bytes, c.RxBytes);
        Put<quint32>(bytes, c.CounterBase ? CounterBaseFlag : 0);
        Put<qint64>(bytes, c.TxStart);
        Put<qint64>(bytes, c.RxStart);
        // With all texts empty, a version 1 entry ends here after 76 bytes; version 2 adds 32.
        if (version < 2) continue;
        Put<qint32>(bytes, c.PhoneSecondsLogged);
        Put<qint32>(bytes, c.RasSecondsLogged);
        Put<qint64>(bytes, c.TxBytesLogged);
        Put<qint64>(bytes, c.RxBytesLogged);
        PutText(bytes, c.UserName);
        PutText(bytes, c.RasConn.Instance);
    }
    return bytes;
}

bool DecodeSessionState(const QByteArray& bytes, QList<TConnectionFields>* out, bool* more,
                        QString* damage) {
    out->clear();
    if (more) *more = false;
    const auto fault = [damage](const QString& text) {
        if (damage) *damage = text;
    };
    // Clears a text left from an earlier call, so an empty one afterwards means that nothing was
    // wrong.
    fault(QString());
    // The size is tested first, as memcmp would otherwise read past a short array.
    if (bytes.size() < qsizetype(sizeof SessionStateMagic) ||
        std::memcmp(bytes.constData(), SessionStateMagic, sizeof SessionStateMagic) != 0) {
        fault(QStringLiteral("it is not a state file of Orvane"));
        return false;
    }
    TReader in(bytes);
    in.Skip(sizeof SessionStateMagic);
    quint32 version;
    if (!in.Get(&version)) {
        fault(QStringLiteral("it is cut short in its header"));
        return false;
    }
    // A later layout may mean other things by the same bytes.
    if (version > SessionStateVersion) {
        fault(
            QStringLiteral("it was written by a newer Orvane (format %1; this one reads up to %2)")
                .arg(version)
                .arg(SessionStateVersion));
        return false;
    }
    if (version < 1) {
        fault(QStringLiteral("it has the unknown format 0"));
        return false;
    }
    // A file of only the 12 header bytes skips the loop and is a valid, empty list.
    while (!in.AtEnd()) {
        // Tested only while bytes remain: exactly 64 entries leave more false, and anything after
        // them sets it, even a broken entry.
        if (out->size() == MaxSavedConnections) {
            if (more) *more = true;
            break;
        }
        TConnectionFields c;
        if (!ReadEntry(in, version, &c)) {
            // The number counts from 1: with two entries taken, the message names entry 3. Reading
            // cannot resume behind it, since its end is unknown.
            fault(QStringLiteral("its entry %1 is damaged or cut short").arg(out->size() + 1));
            break;
        }
        out->append(c);
    }
    return true;
}

bool WriteSessionStateFile(const QString& fileName, const QList<TConnectionFields>& connections,
                           QString* error) {
    TFileError failure;
    const bool ok = SaveFile(fileName, EncodeSessionState(connections), &failure);
    // Set on success too, so a reason from an earlier call does not linger.
    if (error) *error = failure.Reason;
    return ok;
}

bool ReadSessionStateFile(const QString& fileName, QList<TConnectionFields>* out, bool* more,
                          QString* damage) {
    out->clear();
    if (more) *more = false;
    if (damage) damage->clear();
    TFileError error;
    QByteArray bytes;
    bool whole = true;
    if (std::unique_ptr<QFile> file = OpenForReading(fileName, &error)) {
        // Reads at most MaxFileBytes; atEnd below then tells whether the file went on beyond them.
        bytes = file->read(MaxFileBytes);
        if (file->error() != QFileDevice::NoError)
            error.Set(TFileFault::Failed, file->errorString());
        else
            whole = file->atEnd();
    }
    // No damage text is set here, which lets the caller tell a missing file from one worth setting
    // aside.
    if (error.Fault == TFileFault::Missing) return false;
    if (error.Fault == TFileFault::Failed) {
        // A file that is there but cannot be read is kept for a look, as a
        // damaged one is: the calls it held are lost to this start.
        if (damage) *damage = QStringLiteral("it cannot be read: ") + error.Reason;
        return false;
    }
    if (!error.Ok()) {
        // Not a file: it is left where it is, and told of.
        ShowMessageBox(nullptr, QStringLiteral("Orvane"),
                       QStringLiteral("LoadState IO Error:\r") + fileName + u'\r' + error.Reason,
                       MbIconError);
        return false;
    }
    const bool ours = DecodeSessionState(bytes, out, more, damage);
    // Size is reported only when decoding found nothing more precise to say, neither a damaged
    // entry nor too many. The entries taken stay valid, so the result is still true.
    if (ours && !whole && damage && damage->isEmpty() && !(more && *more))
        *damage = QStringLiteral("it is larger than any state file Orvane writes");
    return ours;
}

QString BadSessionStateFileName(const QString& fileName) {
    return fileName + QStringLiteral(".bad");
}

bool SetSessionStateFileAside(const QString& fileName, QString* error) {
    // rename() replaces an older bad file in one step, and a symlink put in
    // its place is replaced, not followed.
    if (std::rename(QFile::encodeName(fileName).constData(),
                    QFile::encodeName(BadSessionStateFileName(fileName)).constData()) == 0)
        return true;
    if (error) *error = SystemReason(errno);
    return false;
}

// The reason for a failure is dropped; the caller learns only whether a file was removed.
bool RemoveSessionStateFile(const QString& fileName) { return RemoveFile(fileName, nullptr); }

}  // namespace orvane

// Records for the tests, valid and on a modem, added to a log the way a cut
// adds them.
#pragma once

#include <QString>
#include <memory>

#include "log/zu_log.h"

namespace orvane::test {

inline std::unique_ptr<TLogRecord> NewRecord(const QString& user, const QString& conn,
                                             TDateTime start, int32_t phone, int32_t ras, qint64 tx,
                                             qint64 rx,
                                             const QString& devName = QStringLiteral("ttyS0")) {
    auto r = std::make_unique<TLogRecord>();
    r->UserName = user;
    r->ConnName = conn;
    r->Start = start;
    r->PhoneSeconds = phone;
    r->RasSeconds = ras;
    r->TxBytes = tx;
    r->RxBytes = rx;
    r->DevType = QStringLiteral("modem");
    r->DevName = devName;
    r->Valid = true;
    return r;
}

inline void AddRecord(TZuLog& log, const QString& conn, TDateTime start, int32_t phone, int32_t ras,
                      qint64 tx = 0, qint64 rx = 0, const QString& user = QStringLiteral("alice")) {
    log.Add(NewRecord(user, conn, start, phone, ras, tx, rx));
}

}  // namespace orvane::test

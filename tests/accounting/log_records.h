// Records for the accounting tests, added to a log the way a cut adds them.
#pragma once

#include <QString>

#include "log/zu_log.h"

namespace orvane::test {

inline void AddRecord(TZuLog& log, const QString& conn, TDateTime start, int32_t phone, int32_t ras,
                      qint64 tx = 0, qint64 rx = 0, const QString& user = QStringLiteral("alice")) {
    auto* r = new TLogRecord;
    r->UserName = user;
    r->ConnName = conn;
    r->Start = start;
    r->PhoneSeconds = phone;
    r->RasSeconds = ras;
    r->TxBytes = tx;
    r->RxBytes = rx;
    r->DevType = QStringLiteral("modem");
    r->DevName = QStringLiteral("ttyS0");
    r->Valid = true;
    log.Add(r);
}

}  // namespace orvane::test

/*
 * Copies the name, state, totals and rates of each tracked connection into a view for the live
 * accounting, sharing only the cache by address.
 */
#include "app/live_connections.h"

#include "app/ras_connection.h"

namespace orvane {

QList<TLiveConnection> LiveConnections(const QList<TRasConnection*>& connections) {
    QList<TLiveConnection> views;
    views.reserve(connections.size());
    for (TRasConnection* c : connections) {
        TLiveConnection v;
        v.EntryName = c->RasConn.EntryName.trimmed();
        v.UserName = c->UserName;
        v.Connected = IsConnected(c->RasStatus.State);
        v.StateName = RasStateName(c->RasStatus.State);
        v.SessionStart = c->SessionStart;
        v.PhoneSeconds = c->SessionPhoneSeconds();
        v.RasSeconds = c->SessionRasSeconds();
        v.TxBytes = c->SessionTxBytes();
        v.RxBytes = c->SessionRxBytes();
        v.TxRate = double(c->TxRate);
        v.RxRate = double(c->RxRate);
        v.RateTicks = c->RateTicks;
        // The address of the connection's own cache, not a copy, so a view must not be used after
        // its connection is freed.
        v.Cache = &c->AccountingCache;
        views.append(v);
    }
    return views;
}

}  // namespace orvane

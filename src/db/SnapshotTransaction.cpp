/*
 * Starts a transaction on the connection's handle with read, nowait and concurrency flags, and
 * checks the status before the handle is handed to the Transaction through Adopt.
 */
#include "db/SnapshotTransaction.h"
#include "db/FbApi.h"
#include <ibase.h>

using namespace Firebird;

void BeginSnapshot(Transaction &tr)
{
    if (!tr.Db().IsConnected()) throw DbError("Нет подключения к базе данных");
    fbapi::Status st;
    fbapi::Xpb tpb(IXpbBuilder::TPB);
    tpb.Tag(isc_tpb_read);
    tpb.Tag(isc_tpb_nowait);
    tpb.Tag(isc_tpb_concurrency);
    ITransaction *handle = tr.Db().Handle()->startTransaction(st.Get(), tpb.Length(), tpb.Buffer());
    st.Check();
    tr.Adopt(handle);
}

#pragma once
// The bound on how much of a reply's body Qt takes in ahead of its reader.
#include <QtGlobal>

class QNetworkReply;

namespace online {

// Lets Qt hold at most `bytes` (> 0) of `reply`'s body unread; beyond that its
// HTTP thread stops reading the connection until the reader takes some, so a
// reader that refuses a body and aborts has let in little more than it read.
// Call it right after the request is made, on the reply's thread.
void bound_read_buffer(QNetworkReply &reply, qint64 bytes);

} // namespace online

#include "base/online/read_buffer.h"

#include <QNetworkReply>

namespace online {

void bound_read_buffer(QNetworkReply &reply, qint64 bytes)
{
    reply.setReadBufferSize(bytes);
    // Qt passes the size on to its HTTP thread only once the request has
    // started, and a request with a body (a POST) starts from the event loop:
    // a size set before that reaches nothing, and the HTTP thread then takes
    // the whole body in as fast as the server sends it. The start was queued
    // when the request was made, so this runs after it.
    QMetaObject::invokeMethod(
        &reply, [&reply, bytes] { reply.setReadBufferSize(bytes); }, Qt::QueuedConnection);
}

} // namespace online

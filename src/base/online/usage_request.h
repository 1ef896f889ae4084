#pragma once
// The two requests of the usage reporter, for its background threads.
#include <QUrl>

#include "base/core/json.h"

namespace online {

class SendToken;

// The most of a reply either request keeps (its answer is a small JSON object);
// a longer one is cut off there and counts as a failure.
inline constexpr qint64 kUsageReplyMaxBody = 1024 * 1024;

// Posts `event` as a JSON body (its keys in their order) and returns the reply
// as a map in every case: a failure of any kind (no connection, time-out, an
// error status, a body that is not a JSON object, cancellation) gives
// {"status": "error", "message": <why>}; so does a reply longer than
// kUsageReplyMaxBody. Never throws.
Json post_usage_request(const QUrl &endpoint, const Json &event, int timeout_ms, SendToken &token);

// The "country" value of the lookup's JSON reply, as received, whatever the
// status code; "Desconocido" when the key is missing or anything fails
// (including an empty `lookup` address and a reply longer than
// kUsageReplyMaxBody). Logs nothing, never throws.
Json lookup_country(const QUrl &lookup, int timeout_ms, SendToken &token);

// True exactly when the reply's "status" is the text "success".
bool is_delivered(const Json &reply);

} // namespace online

#pragma once
// Which download links the program opens: HTTPS only, on one of the maker's
// hosts (the host itself or any host below it). Plain functions; no I/O.
#include "base/core/result.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace online {

// The parsed link to open, or the detail of the refusal:
//   "Enlace no válido."                            not a URL, or it holds a
//                                                  backslash, white space or a control character
//   "Protocolo inseguro detectado (No es HTTPS)."  any scheme but https (an empty link too)
//   "Dominio no autorizado: <host>"                a host outside `allowed_hosts`
// User information and a port are allowed and do not change the host matched.
// `allowed_hosts` are lower-case host names; empty entries match nothing.
Result<QUrl> check_download_link(const QString &url, const QStringList &allowed_hosts);

} // namespace online

/*
 * Decides whether a link may be opened by testing it in a fixed order: raw characters, URL syntax,
 * scheme, host. The first test that fails sets the message. On success the caller gets the same
 * parsed URL that was tested, not the text.
 */
#include "base/online/link_policy.h"

namespace online {
namespace {

// Characters a browser or a URL parser may quietly drop or reinterpret, which
// would let the host seen here differ from the one opened.
bool has_unsafe_character(const QString &url)
{
    for (const QChar c : url) {
        if (c == u'\\' || c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

bool host_allowed(const QString &host, const QStringList &allowed_hosts)
{
    for (const QString &entry : allowed_hosts) {
        const QString allowed = entry.trimmed().toLower();
        // Without this, an empty entry would reduce the ending to "." and match a host written
        // with a final dot.
        if (allowed.isEmpty())
            continue;
        // The added dot keeps the match on a label border: for "maker.test", "cdn.maker.test"
        // matches and "notmaker.test" does not.
        if (host == allowed || host.endsWith(QLatin1Char('.') + allowed))
            return true;
    }
    return false;
}

} // namespace

Result<QUrl> check_download_link(const QString &url, const QStringList &allowed_hosts)
{
    const QString not_valid = QStringLiteral("Enlace no válido.");
    if (has_unsafe_character(url))
        return Result<QUrl>::failure(not_valid);
    const QUrl parsed(url, QUrl::StrictMode);
    // An empty link is let past this test so that it gets the scheme message below.
    if (!url.isEmpty() && !parsed.isValid())
        return Result<QUrl>::failure(not_valid);
    if (parsed.scheme().toLower() != QLatin1String("https"))
        return Result<QUrl>::failure(QStringLiteral("Protocolo inseguro detectado (No es HTTPS)."));
    const QString host = parsed.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty() || !host_allowed(host, allowed_hosts))
        return Result<QUrl>::failure(QStringLiteral("Dominio no autorizado: ") + host);
    return parsed;
}

} // namespace online

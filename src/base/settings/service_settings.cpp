/*
 * Reads service addresses, a key and a list of link hosts from an INI file, with a build default
 * for each missing key, and decides which addresses may be used for requests. Loading only trims
 * and splits the values; an address is judged later, when usable_service_url or service_endpoint
 * is called on it. No state is shared between calls, as each load opens its own QSettings.
 */
#include "base/settings/service_settings.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include "base/core/build_config.h"
#include "platform/environment.h"

namespace {

QString user_folder()
{
    // The same folder as the settings store's.
    return QDir(platform::local_app_data_folder().value_or(platform::home_folder()))
        .filePath(QStringLiteral("VADovada"));
}

// QSettings splits an unquoted value at commas into a list; an address or key
// holding a comma is joined back as written.
QString read_text(const QSettings &ini, const QString &key, const char *fallback)
{
    // Only an absent key takes the fallback. A key present with nothing after the equals sign is a
    // valid, empty value and stays empty, which is how an address can be switched off.
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return QString::fromUtf8(fallback).trimmed();
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).trimmed();
    return value.toString().trimmed();
}

// Host names from a list written with commas and/or blanks.
QStringList host_list(const QStringList &items)
{
    // Lower-casing comes before the duplicate test, so "A.example, a.example b.example" gives
    // a.example and b.example, in order of first appearance.
    QStringList hosts;
    for (const QString &item : items) {
        for (const QString &part : item.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
            const QString host = part.trimmed().toLower();
            if (!host.isEmpty() && !hosts.contains(host))
                hosts << host;
        }
    }
    return hosts;
}

// Takes just the host from the base address, without scheme, port or path. An invalid base
// contributes an empty string, which host_list drops, and equal hosts collapse into one entry.
QStringList default_link_hosts(const QString &base_address)
{
    const QUrl base(base_address.trimmed(), QUrl::StrictMode);
    return host_list(
        {base.isValid() ? base.host(QUrl::FullyEncoded) : QString(), QString::fromUtf8(VD_DEFAULT_MAKER_LINK_HOST)});
}

// A list in the file replaces the defaults as a whole: the service's own host is not added to it,
// and an empty value allows no hosts.
QStringList read_link_hosts(const QSettings &ini, const QString &base_address)
{
    const QVariant value = ini.value(QStringLiteral("service/allowed_link_hosts"));
    if (!value.isValid())
        return default_link_hosts(base_address);
    if (value.typeId() == QMetaType::QStringList)
        return host_list(value.toStringList());
    return host_list({value.toString()});
}

bool is_loopback_host(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses literal addresses and does no name lookup, so any other host name gives
    // a null address and counts as not loopback. That is why localhost is compared by name above.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString service_settings_path()
{
    return QDir(user_folder()).filePath(QStringLiteral("vadovada_service.ini"));
}

ServiceSettings default_service_settings()
{
    // The values are matched to the fields of ServiceSettings by position. Nearly all are QString,
    // so a swapped pair would still compile; keep both orders in step.
    return {QStringLiteral(VD_DEFAULT_SERVICE_BASE_URL).trimmed(),
            QStringLiteral(VD_DEFAULT_USAGE_ENDPOINT).trimmed(),
            QStringLiteral(VD_DEFAULT_GEOIP_URL).trimmed(),
            QStringLiteral(VD_DEFAULT_MESSAGING_WEB_URL).trimmed(),
            QStringLiteral(VD_DEFAULT_APP_KEY).trimmed(),
            default_link_hosts(QStringLiteral(VD_DEFAULT_SERVICE_BASE_URL)),
            QStringLiteral(VD_DEFAULT_SUPPORT_EMAIL).trimmed()};
}

ServiceSettings load_service_settings()
{
    const QSettings ini(service_settings_path(), QSettings::IniFormat);
    ServiceSettings settings;
    settings.service_base_url = read_text(ini, QStringLiteral("service/base_url"), VD_DEFAULT_SERVICE_BASE_URL);
    settings.usage_endpoint = read_text(ini, QStringLiteral("service/usage_endpoint"), VD_DEFAULT_USAGE_ENDPOINT);
    settings.geoip_url = read_text(ini, QStringLiteral("service/geoip_url"), VD_DEFAULT_GEOIP_URL);
    settings.messaging_web_url =
        read_text(ini, QStringLiteral("service/messaging_web_url"), VD_DEFAULT_MESSAGING_WEB_URL);
    settings.app_key = read_text(ini, QStringLiteral("service/app_key"), VD_DEFAULT_APP_KEY);
    // Must follow the reading of service_base_url, whose host goes into the default list.
    settings.allowed_link_hosts = read_link_hosts(ini, settings.service_base_url);
    settings.support_email = read_text(ini, QStringLiteral("service/support_email"), VD_DEFAULT_SUPPORT_EMAIL);
    return settings;
}

QUrl usable_service_url(const QString &address)
{
    // Strict mode rejects a malformed address instead of repairing it. The host test then turns
    // away relative and local file addresses, which can parse as valid.
    QUrl url(address.trimmed(), QUrl::StrictMode);
    if (address.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http") && is_loopback_host(url.host()))
        return url;
    return {};
}

QUrl service_endpoint(const QString &base_address, const QString &path)
{
    QUrl url = usable_service_url(base_address);
    if (url.isEmpty())
        return {};
    // Trailing slashes are cut because `path` brings its own leading one: base path "/app/" with
    // "/api/version.json" gives "/app/api/version.json".
    QString base_path = url.path();
    while (base_path.endsWith(u'/'))
        base_path.chop(1);
    url.setPath(base_path + path);
    // A null string removes the base's query entirely, question mark included; host and port stay
    // as given.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

#include "base/settings/service_settings.h"

#include <QDir>
#include <QHostAddress>
#include <QSettings>
#include <QStringList>

#include "base/core/build_config.h"
#include "platform/environment.h"

namespace {

QString user_folder()
{
    // The same folder as the settings store's.
    return QDir(platform::local_app_data_folder().value_or(platform::home_folder())).filePath(QStringLiteral("VADovada"));
}

// QSettings splits an unquoted value at commas into a list; an address or key
// holding a comma is joined back as written.
QString read_text(const QSettings &ini, const QString &key, const char *fallback)
{
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return QString::fromUtf8(fallback).trimmed();
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).trimmed();
    return value.toString().trimmed();
}

bool is_loopback_host(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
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
    return {QStringLiteral(VD_DEFAULT_SERVICE_BASE_URL).trimmed(),
            QStringLiteral(VD_DEFAULT_USAGE_ENDPOINT).trimmed(),
            QStringLiteral(VD_DEFAULT_GEOIP_URL).trimmed(),
            QStringLiteral(VD_DEFAULT_MESSAGING_WEB_URL).trimmed(),
            QStringLiteral(VD_DEFAULT_APP_KEY).trimmed()};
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
    return settings;
}

QUrl usable_service_url(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (address.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http") && is_loopback_host(url.host()))
        return url;
    return {};
}

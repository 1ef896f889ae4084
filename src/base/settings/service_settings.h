#pragma once
// Addresses of the maker's service and the application key sent with downloads.
// They live in an unsigned INI file "vadovada_service.ini" in the per-user folder
// ($LOCALAPPDATA/VADovada, the home folder when LOCALAPPDATA is unset), never in
// the signed store, so a hand edit changes them without emptying the settings.
// Each missing key takes its build default; an empty address means "send nothing".
//
//   [service]
//   base_url=https://...
//   usage_endpoint=https://...
//   geoip_url=https://...
//   messaging_web_url=https://...
//   app_key=...
//   allowed_link_hosts=maker.example, downloads.maker.example
//   support_email=...
#include <QString>
#include <QStringList>
#include <QUrl>

struct ServiceSettings
{
    QString service_base_url; // "service/base_url"
    QString usage_endpoint; // "service/usage_endpoint"
    QString geoip_url; // "service/geoip_url" (IP-to-country lookup)
    QString messaging_web_url; // "service/messaging_web_url"
    QString app_key; // "service/app_key"
    // "service/allowed_link_hosts": the hosts whose HTTPS links the side drawer
    // opens (the host itself and any host below it), lower case, no empties.
    // By default the service's host and the build's second maker host.
    QStringList allowed_link_hosts;
    QString support_email; // "service/support_email", shown on the about card
};

// The file's path; the folder is not created (a missing file means the defaults).
QString service_settings_path();

// Reads the file afresh on every call (any thread); values are trimmed.
ServiceSettings load_service_settings();

// The build defaults alone.
ServiceSettings default_service_settings();

// A usable address for a request to the service: HTTPS to any host, plain HTTP
// only to this computer (loopback). Anything else (empty, file:, http to another
// host) gives an empty QUrl, which callers treat as "send nothing".
QUrl usable_service_url(const QString &address);

// The address of `path` ("/api/version.json") on the service at `base_address`,
// below the base's own path; empty when the base is not usable.
QUrl service_endpoint(const QString &base_address, const QString &path);

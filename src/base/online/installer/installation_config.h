#pragma once
// One installation request, as the controller gathers it. Immutable once built:
//
//     const InstallationConfig config{.api_url = ..., .email = ..., ..., .session_token = token};
#include <QString>

struct InstallationConfig
{
    const QString api_url; // the service's download endpoint ("/api/descargar.php")
    const QString email; // "email" of the window's project_config, empty when absent
    const QString hwid; // the device identifier
    const QString categoria; // category key of the package in the catalogue
    const QString recurso_name; // the package's file name, sent as "archivo"
    const QString export_folder_path; // the watched report folder: Polyboard's post-processor 33 folder
    const QString target_version; // "7" or "8"
    const QString session_token = {}; // "session_token" of the settings store, empty when absent
};

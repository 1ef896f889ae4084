#include "base/cutlist/report_reader.h"

#include "base/settings/logger.h"

ZqReportRead read_zq_report(const QString &filepath, const Json &ranura_config, const Json *enchapes_config)
{
    Q_UNUSED(filepath);
    Q_UNUSED(ranura_config);
    Q_UNUSED(enchapes_config);
    ZqReportRead r;
    r.error = QStringLiteral("no implementado");
    vdlog::error(QStringLiteral("Error procesando el Reporte ZQ: ") + r.error);
    return r;
}

void merge_added_edgebands(Json &catalogue, const Json &added)
{
    if (!added.is_object())
        return;
    for (auto it = added.begin(); it != added.end(); ++it) {
        if (!catalogue.contains(it.key()))
            catalogue[it.key()] = it.value();
    }
}

std::pair<QString, double> _parse_canto(const QString &val_str)
{
    Q_UNUSED(val_str);
    return {QString(), 0.0};
}

QString decode_report_text(const QByteArray &bytes) { return QString::fromUtf8(bytes); }

CixFolderIndex::CixFolderIndex(QString folder_path) : m_folder(std::move(folder_path)) {}
std::optional<QString> CixFolderIndex::find(const QString &) { return std::nullopt; }
QString CixFolderIndex::base_name(const QString &cix_name) { return cix_name.toLower(); }
void CixFolderIndex::list() {}
std::optional<QString> CixFolderIndex::find_exact(const QString &) const { return std::nullopt; }
std::optional<QString> CixFolderIndex::find_prefix(const QString &) const { return std::nullopt; }

std::optional<QString> _find_cix_file(const QString &folder_path, const QString &cix_name)
{
    CixFolderIndex index(folder_path);
    return index.find(cix_name);
}

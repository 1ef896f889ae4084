#include "base/project/project_file.h"

#include "base/core/atomic_file.h"
#include "base/core/json_depth.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace {

const QString kBadJsonPrefix = QStringLiteral(" no contiene un JSON válido: ");

struct ZipCloser { void operator()(zip_t *z) const { if (z) zip_discard(z); } };
struct ZipFileCloser { void operator()(zip_file_t *f) const { if (f) zip_fclose(f); } };
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

QString zip_error_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString archive_error(zip_t *archive)
{
    return QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
}

QString too_large(const QString &what, qint64 cap)
{
    return what + QStringLiteral(" supera el tamaño máximo permitido (") + QString::number(cap / (1024 * 1024))
           + QStringLiteral(" MiB).");
}

// Inflates one member into memory, counting the bytes as they come out of the
// decompressor: the sizes the archive declares are not trusted.
Result<QByteArray> read_member(zip_t *archive, zip_int64_t index, const QString &name, qint64 cap)
{
    ZipFilePtr file(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!file)
        return Result<QByteArray>::failure(name + QStringLiteral(": ") + archive_error(archive));
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            return Result<QByteArray>::failure(
                name + QStringLiteral(": ") + QString::fromUtf8(zip_error_strerror(zip_file_get_error(file.get()))));
        if (n == 0)
            break;
        if (data.size() + n > cap)
            return Result<QByteArray>::failure(too_large(name, cap));
        data.append(buffer, qsizetype(n));
    }
    return data;
}

Result<Json> parse_object(const QByteArray &text, const QString &what)
{
    auto parsed = parse_json_text(std::string_view(text.constData(), size_t(text.size())));
    if (!parsed)
        return Result<Json>::failure(what + kBadJsonPrefix + parsed.error());
    Json value = std::move(parsed).value();
    if (!value.is_object())
        return Result<Json>::failure(what + QStringLiteral(" no contiene un objeto JSON."));
    return value;
}

Result<ProjectFile> read_plain(const QString &path, qint64 cap)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<ProjectFile>::failure(path + QStringLiteral(": ") + file.errorString());
    if (file.size() > cap)
        return Result<ProjectFile>::failure(too_large(QFileInfo(path).fileName(), cap));
    const QByteArray text = file.read(cap + 1);
    if (text.size() > cap) // a file that grew while being read
        return Result<ProjectFile>::failure(too_large(QFileInfo(path).fileName(), cap));
    auto package = parse_object(text, QFileInfo(path).fileName());
    if (!package)
        return Result<ProjectFile>::failure(package.error());
    ProjectFile project;
    project.data_package = std::move(package).value();
    return project;
}

Result<ProjectFile> read_archive(zip_t *archive, qint64 cap)
{
    ProjectFile project;
    const QString project_name = QString::fromLatin1(ProjectFile::kProjectMember);
    const zip_int64_t project_index = zip_name_locate(archive, ProjectFile::kProjectMember, 0);
    if (project_index < 0)
        return Result<ProjectFile>::failure(QStringLiteral("El archivo no contiene \"project.json\"."));
    auto text = read_member(archive, project_index, project_name, cap);
    if (!text)
        return Result<ProjectFile>::failure(text.error());
    auto package = parse_object(text.value(), project_name);
    if (!package)
        return Result<ProjectFile>::failure(package.error());
    project.data_package = std::move(package).value();

    const zip_int64_t quotation_index = zip_name_locate(archive, ProjectFile::kQuotationMember, 0);
    if (quotation_index >= 0) {
        const QString quotation_name = QString::fromLatin1(ProjectFile::kQuotationMember);
        auto qtext = read_member(archive, quotation_index, quotation_name, cap);
        if (!qtext)
            return Result<ProjectFile>::failure(qtext.error());
        auto quotation = parse_object(qtext.value(), quotation_name);
        if (!quotation)
            return Result<ProjectFile>::failure(quotation.error());
        project.quotation_data = std::move(quotation).value();
    }
    return project;
}

VoidResult add_member(zip_t *archive, const char *name, const QByteArray &data)
{
    zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
    if (!source)
        return VoidResult::failure(archive_error(archive));
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return VoidResult::failure(archive_error(archive));
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
        return VoidResult::failure(archive_error(archive));
    return success();
}

} // namespace

Result<QByteArray> ProjectFile::json_text(const Json &value)
{
    // nlohmann's writer recurses once per level: the depth is checked first.
    if (!json_depth_within(value))
        return Result<QByteArray>::failure(json_depth_error());
    try {
        const std::string text = value.dump(4, ' ', false);
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const std::exception &e) {
        return Result<QByteArray>::failure(QString::fromUtf8(e.what()));
    }
}

VoidResult ProjectFile::write(const QString &path) const
{
    const auto project_text = json_text(data_package);
    if (!project_text)
        return VoidResult::failure(QLatin1String(kProjectMember) + QStringLiteral(": ") + project_text.error());
    static const Json kNoProposal = Json::object();
    // Both arms are lvalues, so the record is not copied (a copy recurses per level).
    const Json &quotation = quotation_data.is_null() ? kNoProposal : quotation_data;
    const auto quotation_text = json_text(quotation);
    if (!quotation_text)
        return VoidResult::failure(QLatin1String(kQuotationMember) + QStringLiteral(": ")
                                   + quotation_text.error());

    TempPathCommit temp(path);
    int error = 0;
    const QByteArray temp_name = QFile::encodeName(temp.temp_path());
    ZipPtr archive(zip_open(temp_name.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive)
        return VoidResult::failure(path + QStringLiteral(": ") + zip_error_text(error));
    // The buffers above stay alive until zip_close has written them.
    if (auto r = add_member(archive.get(), kProjectMember, project_text.value()); !r)
        return VoidResult::failure(path + QStringLiteral(": ") + r.error());
    if (auto r = add_member(archive.get(), kQuotationMember, quotation_text.value()); !r)
        return VoidResult::failure(path + QStringLiteral(": ") + r.error());
    if (zip_close(archive.get()) != 0)
        return VoidResult::failure(path + QStringLiteral(": ") + archive_error(archive.get()));
    archive.release(); // zip_close freed it
    return temp.commit();
}

Result<ProjectFile> ProjectFile::read(const QString &path, qint64 max_member_bytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Result<ProjectFile>::failure(path + QStringLiteral(": el archivo no existe."));
    if (!info.isFile())
        return Result<ProjectFile>::failure(path + QStringLiteral(": no es un archivo."));

    int error = 0;
    const QByteArray name = QFile::encodeName(path);
    ZipPtr archive(zip_open(name.constData(), ZIP_RDONLY, &error));
    if (!archive) {
        if (error == ZIP_ER_NOZIP)
            return read_plain(path, max_member_bytes);
        return Result<ProjectFile>::failure(path + QStringLiteral(": ") + zip_error_text(error));
    }
    return read_archive(archive.get(), max_member_bytes);
}

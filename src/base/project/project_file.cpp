/*
 * Loads and saves a project as a ZIP archive of JSON members, and also loads a plain JSON file.
 * Loading tries libzip first and turns to plain text only when the file does not look like an
 * archive; each member is then inflated up to a cap and parsed into an object. Saving runs the
 * other way: each record becomes text, the texts are held to a cap, the archive is built in
 * memory, and the atomic writer comes last. Failures travel back as results with a Spanish reason,
 * and those of loading are logged as well.
 */
#include "base/project/project_file.h"

#include "base/core/atomic_file.h"
#include "base/core/json_big_integer.h"
#include "base/core/json_depth.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Discarding drops the archive without writing it, so an early return abandons whatever was added.
// After a successful zip_close the handle is gone and the pointer must be released instead.
struct ZipCloser
{
    void operator()(zip_t *z) const
    {
        if (z)
            zip_discard(z);
    }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *f) const
    {
        if (f)
            zip_fclose(f);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// A failed zip_open leaves only a number and no archive to ask, so the code is wrapped in an error
// object to get its words. They are copied before zip_error_fini, as they may belong to that
// object.
QString zip_error_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString archive_error(zip_t *archive)
{
    return QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
}

// Rounded up, so a size just over a limit never reads as the limit itself.
QString size_text(qint64 bytes)
{
    // With 1 MiB = 1,048,576 bytes, a text of 50 MiB and one byte gives (52,428,801 + 1,048,575) /
    // 1,048,576 = 51, so it reads "51 MiB".
    if (bytes >= kMiB)
        return QString::number((bytes + kMiB - 1) / kMiB) + QStringLiteral(" MiB");
    if (bytes >= 1024)
        return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

QString cap_text(qint64 cap)
{
    return size_text(cap);
}

QString too_large(const QString &what, qint64 cap)
{
    return what + QStringLiteral(" supera el tamaño máximo permitido (") + cap_text(cap) + QStringLiteral(").");
}

// The user reads the reason; the library's own words go to the log.
template <typename T>
Result<T> refused(const QString &path, const QString &reason, const QString &detail = QString())
{
    // Paths are masked for the log only; the reason returned to the caller keeps the path as it
    // is.
    vdlog::error(QStringLiteral("Error cargando proyecto: ") + sanitize_path_log(path) + QStringLiteral(": ")
                 + sanitize_paths_in_text(detail.isEmpty() ? reason : detail));
    return Result<T>::failure(reason);
}

const QString kDamaged = QStringLiteral("El archivo de proyecto está dañado o incompleto.");

// A ZIP archive begins with a local header (or, when empty, its end record):
// such a file that libzip cannot open is a damaged archive, not plain JSON.
bool looks_like_zip(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened counts as no ZIP, which leads ProjectFile::read to read_plain,
    // where the open error is reported.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than four bytes gives a shorter array, which matches neither signature.
    const QByteArray head = file.read(4);
    return head == QByteArray("PK\x03\x04", 4) || head == QByteArray("PK\x05\x06", 4);
}

// Line and column (from 1) of the byte at which the parser stopped.
QString position_text(const QByteArray &text, std::size_t byte)
{
    const qsizetype end = qMin(qsizetype(byte > 0 ? byte - 1 : 0), text.size());
    int line = 1;
    qsizetype line_start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (text.at(i) == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return QStringLiteral("línea ") + QString::number(line) + QStringLiteral(", columna ")
        + QString::number(end - line_start + 1);
}

// NOLINTNEXTLINE(bugprone-exception-escape): its moves are the members' own, none of which throws
struct Parsed
{
    Json value;
    QString reason; // empty when `value` is an object
    // Stays empty when the text is valid JSON but no object; `refused` then logs the reason
    // instead.
    QString detail;
};

// `subject` starts the reason: "project.json", "quotation.json" or, for a
// plain file, the words that say it is no archive either.
Parsed parse_object(const QByteArray &text, const QString &subject)
{
    Parsed parsed;
    // Refused before the library meets it: copies and dumps recurse once per level.
    if (!json_text_depth_within(std::string_view(text.constData(), size_t(text.size())))) {
        parsed.reason = subject + QStringLiteral(" un JSON válido (") + json_depth_error() + QStringLiteral(").");
        parsed.detail = parsed.reason;
        return parsed;
    }
    try {
        parsed.value = parse_json_keeping_integers(std::string_view(text.constData(), size_t(text.size())));
    } catch (const Json::parse_error &e) {
        parsed.reason =
            subject + QStringLiteral(" un JSON válido (") + position_text(text, e.byte) + QStringLiteral(").");
        parsed.detail = json_parse_error_text(e, std::string_view(text.constData(), size_t(text.size())));
        return parsed;
    } catch (const JsonNumberTooLarge &e) {
        // The library's words would carry the whole number: ours name its place.
        parsed.reason = subject + QStringLiteral(" un JSON válido (") + position_text(text, e.byte)
            + QStringLiteral(": un número es demasiado grande).");
        parsed.detail = parsed.reason;
        return parsed;
    } catch (const std::exception &e) {
        // Must stay the last handler: parse errors are std::exceptions too and would lose their
        // position here.
        parsed.reason = subject + QStringLiteral(" un JSON válido.");
        parsed.detail = QString::fromUtf8(e.what());
        return parsed;
    }
    if (!parsed.value.is_object())
        parsed.reason = subject + QStringLiteral(" un objeto JSON.");
    return parsed;
}

// Gives the opening that parse_object completes, as in "project.json no es" + " un objeto JSON."
QString member_subject(const char *member)
{
    return QString::fromLatin1(member) + QStringLiteral(" no es");
}

// Kept apart because read_archive treats them differently: an oversized proposal is left out, a
// damaged one refuses the project.
enum class MemberFailure { None, TooLarge, Damaged };

struct MemberText
{
    // Empty after a failure: what was inflated so far is cleared, so no caller can parse half a
    // member.
    QByteArray data;
    MemberFailure failure = MemberFailure::None;
    QString detail;
};

// Inflates one member into memory. A member that declares more than `cap`
// is refused before inflating; the declared size is not trusted either, so
// the bytes are counted as they come out of the decompressor.
MemberText read_member(zip_t *archive, zip_int64_t index, qint64 cap)
{
    MemberText out;
    zip_stat_t st;
    zip_stat_init(&st);
    // When libzip cannot tell the size, the member is not refused here; the count in the loop
    // below decides.
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
        && st.size > zip_uint64_t(cap)) {
        out.failure = MemberFailure::TooLarge;
        return out;
    }
    // Closes when this function returns, before the caller closes the archive the handle belongs
    // to.
    ZipFilePtr file(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!file) {
        out.failure = MemberFailure::Damaged;
        out.detail = archive_error(archive);
        return out;
    }
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        // Corrupt data ends here, and so does a checksum mismatch, which libzip reports once the
        // member has been read to its end. The reason is held by the file handle, not by the
        // archive.
        if (n < 0) {
            out.failure = MemberFailure::Damaged;
            out.detail = QString::fromUtf8(zip_error_strerror(zip_file_get_error(file.get())));
            out.data.clear();
            return out;
        }
        if (n == 0)
            break;
        // Tested before the append, so `data` never grows past `cap`; a member of exactly `cap`
        // bytes passes.
        if (out.data.size() + n > cap) {
            out.failure = MemberFailure::TooLarge;
            out.data.clear();
            return out;
        }
        out.data.append(buffer, qsizetype(n));
    }
    return out;
}

// Reads the whole file, never more than `cap` bytes and never a buffer
// larger than what the file holds.
Result<QByteArray> read_capped(QFile &file, qint64 cap)
{
    QByteArray data;
    // The size is only a hint for the allocation; the loop reads to the end of the file whatever
    // it was.
    data.reserve(qsizetype(qMin(file.size(), cap)));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return Result<QByteArray>::failure(file.errorString());
        if (n == 0)
            return data;
        // The empty error text is a signal: read_plain takes it for "too large" and any other text
        // for a read error.
        if (data.size() + n > cap)
            return Result<QByteArray>::failure(QString());
        data.append(buffer, qsizetype(n));
    }
}

Result<ProjectFile> read_plain(const QString &path, qint64 cap)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused<ProjectFile>(path, QStringLiteral("No se pudo leer el archivo: ") + path, file.errorString());
    const QString name = QFileInfo(path).fileName();
    // Refuses a large file before any of it is read.
    if (file.size() > cap)
        return refused<ProjectFile>(path, too_large(name, cap));
    Result<QByteArray> text = read_capped(file, cap);
    if (!text && text.error().isEmpty()) // a file that grew while being read
        return refused<ProjectFile>(path, too_large(name, cap));
    if (!text)
        return refused<ProjectFile>(path, QStringLiteral("No se pudo leer el archivo: ") + path, text.error());
    if (text.value().isEmpty())
        return refused<ProjectFile>(path, QStringLiteral("El archivo está vacío."));
    // Ends in "ni" where the members' subject ends in "no es", so that the parser's " un JSON
    // válido" completes this sentence too.
    Parsed package = parse_object(text.value(), QStringLiteral("El archivo no es un proyecto: ni un archivo ZIP ni"));
    if (!package.reason.isEmpty())
        return refused<ProjectFile>(path, package.reason, package.detail);
    // A plain file carries the pieces alone; the proposal and the estimate keep their defaults.
    ProjectFile project;
    project.data_package = std::move(package.value);
    return project;
}

// The estimate is worth less than the pieces and the proposal: a member that
// cannot be used is logged and left out.
void read_estimate(const QString &path, zip_t *archive, qint64 cap, ProjectFile &project)
{
    // No estimate is a normal case, not worth a log line: ProjectFile::write leaves the member out
    // when there is nothing in it.
    const zip_int64_t index = zip_name_locate(archive, ProjectFile::kEstimateMember, 0);
    if (index < 0)
        return;
    const QString name = QString::fromLatin1(ProjectFile::kEstimateMember);
    const QString skipped =
        QStringLiteral(" Se abre el proyecto sin el presupuesto guardado: ") + sanitize_path_log(path);
    MemberText text = read_member(archive, index, cap);
    if (text.failure == MemberFailure::TooLarge) {
        vdlog::warning(too_large(name, cap) + skipped);
        return;
    }
    if (text.failure == MemberFailure::Damaged) {
        vdlog::warning(kDamaged + QStringLiteral(" (") + name + QStringLiteral(": ") + text.detail + QLatin1Char(')')
                       + skipped);
        return;
    }
    Parsed estimate = parse_object(text.data, member_subject(ProjectFile::kEstimateMember));
    if (!estimate.reason.isEmpty()) {
        vdlog::warning(estimate.reason + skipped);
        return;
    }
    // The only line that changes `project`, so every early return above leaves its estimate
    // untouched.
    project.estimate_data = std::move(estimate.value);
}

Result<ProjectFile> read_archive(const QString &path, zip_t *archive, qint64 cap)
{
    ProjectFile project;
    const QString project_name = QString::fromLatin1(ProjectFile::kProjectMember);
    // Without flags the lookup is case-sensitive and compares the full name, so a "project.json"
    // inside a folder of the archive is not found.
    const zip_int64_t project_index = zip_name_locate(archive, ProjectFile::kProjectMember, 0);
    if (project_index < 0)
        return refused<ProjectFile>(path, QStringLiteral("El archivo no contiene \"project.json\"."));
    MemberText text = read_member(archive, project_index, cap);
    if (text.failure == MemberFailure::TooLarge)
        return refused<ProjectFile>(path, too_large(project_name, cap));
    if (text.failure == MemberFailure::Damaged)
        return refused<ProjectFile>(path, kDamaged, project_name + QStringLiteral(": ") + text.detail);
    Parsed package = parse_object(text.data, member_subject(ProjectFile::kProjectMember));
    if (!package.reason.isEmpty())
        return refused<ProjectFile>(path, package.reason, package.detail);
    project.data_package = std::move(package.value);

    const zip_int64_t quotation_index = zip_name_locate(archive, ProjectFile::kQuotationMember, 0);
    // An archive without a proposal opens all the same; only the project member is required.
    if (quotation_index >= 0) {
        const QString quotation_name = QString::fromLatin1(ProjectFile::kQuotationMember);
        MemberText qtext = read_member(archive, quotation_index, cap);
        if (qtext.failure == MemberFailure::TooLarge) {
            // The pieces matter more than the proposal: open them without it.
            vdlog::warning(too_large(quotation_name, cap) + QStringLiteral(" Se abre el proyecto sin la propuesta: ")
                           + sanitize_path_log(path));
            // This path returns early and must read the estimate itself, or an oversized proposal
            // would cost the user the estimate too.
            read_estimate(path, archive, cap, project);
            return project;
        }
        // Unlike an oversized proposal, one that is damaged or is no JSON object refuses the whole
        // project.
        if (qtext.failure == MemberFailure::Damaged)
            return refused<ProjectFile>(path, kDamaged, quotation_name + QStringLiteral(": ") + qtext.detail);
        Parsed quotation = parse_object(qtext.data, member_subject(ProjectFile::kQuotationMember));
        if (!quotation.reason.isEmpty())
            return refused<ProjectFile>(path, quotation.reason, quotation.detail);
        project.quotation_data = std::move(quotation.value);
    }
    read_estimate(path, archive, cap, project);
    return project;
}

VoidResult add_member(zip_t *archive, const char *name, const QByteArray &data)
{
    // The last argument, 0, leaves the bytes with the caller: libzip neither copies nor frees
    // them, and reads them only at zip_close. `data` must therefore outlive the archive's close.
    zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
    if (!source)
        return VoidResult::failure(archive_error(archive));
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // The archive takes over the source only when the add succeeds, so it is freed here but not
    // when setting the compression fails below.
    if (index < 0) {
        zip_source_free(source);
        return VoidResult::failure(archive_error(archive));
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
        return VoidResult::failure(archive_error(archive));
    return success();
}

// Gives up one reference; libzip frees the source when the last one goes.
struct SourceCloser
{
    void operator()(zip_source_t *s) const
    {
        if (s)
            zip_source_free(s);
    }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceCloser>;

// The whole archive, built in memory, so that it reaches the disk through the
// shared atomic writer like every other file.
Result<QByteArray> archive_bytes(const QByteArray &project_text, const QByteArray &quotation_text,
                                 const QByteArray &estimate_text)
{
    zip_error_t error;
    zip_error_init(&error);
    // Starts as an empty buffer that libzip fills at zip_close. It is declared before the archive
    // and so destroyed after it.
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return Result<QByteArray>::failure(text);
    }
    // The reference count is 1 on creation and 2 from here. Closing or discarding the archive
    // takes one, and `buffer` gives up the other on return.
    zip_source_keep(buffer.get()); // the archive's close must not free it: the bytes are read from it after
    // ZIP_TRUNCATE starts a new archive whatever the source holds; the empty buffer would not open
    // as an existing one.
    ZipPtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(buffer.get()); // the reference the archive did not take
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return Result<QByteArray>::failure(text);
    }
    zip_error_fini(&error);
    // The texts stay alive until zip_close has compressed them.
    if (auto r = add_member(archive.get(), ProjectFile::kProjectMember, project_text); !r)
        return Result<QByteArray>::failure(r.error());
    if (auto r = add_member(archive.get(), ProjectFile::kQuotationMember, quotation_text); !r)
        return Result<QByteArray>::failure(r.error());
    // Empty text means no estimate, and the member is left out; the other two members are added in
    // every case.
    if (!estimate_text.isEmpty())
        if (auto r = add_member(archive.get(), ProjectFile::kEstimateMember, estimate_text); !r)
            return Result<QByteArray>::failure(r.error());
    // The compression happens here. On failure the handle is still valid: its error is read first,
    // then ZipPtr discards it.
    if (zip_close(archive.get()) != 0)
        return Result<QByteArray>::failure(archive_error(archive.get()));
    (void)archive.release(); // zip_close freed it

    zip_stat_t st;
    zip_stat_init(&st);
    // The size is known only now that the close has written the archive, and a source has to be
    // opened before it can be read.
    if (zip_source_stat(buffer.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(buffer.get()) != 0)
        return Result<QByteArray>::failure(QString::fromUtf8(zip_error_strerror(zip_source_error(buffer.get()))));
    // Left unfilled because the read below overwrites all of it; a short read is refused, so no
    // unset byte gets out.
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_source_read(buffer.get(), bytes.data(), st.size);
    zip_source_close(buffer.get());
    if (n != zip_int64_t(st.size))
        return Result<QByteArray>::failure(QString::fromUtf8(zip_error_strerror(zip_source_error(buffer.get()))));
    return bytes;
}

} // namespace

Result<QByteArray> ProjectFile::json_text(const Json &value)
{
    // nlohmann's writer recurses once per level: the depth is checked first.
    if (!json_depth_within(value))
        return Result<QByteArray>::failure(json_depth_error());
    // Whatever the writer throws becomes a failed result, so that a save ends with a reason and
    // not an exception.
    try {
        const std::string text = dump_json_keeping_integers(value, 4);
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const std::exception &e) {
        return Result<QByteArray>::failure(QString::fromUtf8(e.what()));
    }
}

// Works in memory until its last line, so a failure in any earlier step leaves the file on disk as
// it was.
VoidResult ProjectFile::write(const QString &path, qint64 max_member_bytes) const
{
    const auto project_json = json_text(data_package);
    if (!project_json)
        return VoidResult::failure(QLatin1String(kProjectMember) + QStringLiteral(": ") + project_json.error());
    // A missing proposal is written as {}, not null: read_archive refuses a member that is no
    // object, so null would make the saved file impossible to open.
    static const Json kNoProposal = Json::object();
    // Both arms are lvalues, so the record is not copied (a copy recurses per level).
    const Json &quotation = quotation_data.is_null() ? kNoProposal : quotation_data;
    const auto quotation_json = json_text(quotation);
    if (!quotation_json)
        return VoidResult::failure(QLatin1String(kQuotationMember) + QStringLiteral(": ") + quotation_json.error());
    QByteArray estimate_text;
    // An estimate that is null, empty or no object gives no text; its size of 0 then passes the
    // check below and archive_bytes skips it.
    if (estimate_data.is_object() && !estimate_data.empty()) {
        auto estimate_json = json_text(estimate_data);
        if (!estimate_json)
            return VoidResult::failure(QLatin1String(kEstimateMember) + QStringLiteral(": ") + estimate_json.error());
        estimate_text = std::move(estimate_json).value();
    }
    const QByteArray &project_text = project_json.value();
    const QByteArray &quotation_text = quotation_json.value();
    // What the open would refuse is not written: the previous file stays.
    const std::pair<const char *, qsizetype> sizes[] = {{kProjectMember, project_text.size()},
                                                        {kQuotationMember, quotation_text.size()},
                                                        {kEstimateMember, estimate_text.size()}};
    // Measures the text before compression, as read_member counts bytes after inflating. Both let
    // a size equal to the cap through, so with the same cap a member saved here is not too large
    // to open.
    for (const auto &[name, size] : sizes) {
        if (size > max_member_bytes)
            return VoidResult::failure(QStringLiteral("El proyecto no se guardó: ") + QString::fromLatin1(name)
                                       + QStringLiteral(" ocuparía ") + size_text(size)
                                       + QStringLiteral(" y el tamaño máximo permitido es ")
                                       + cap_text(max_member_bytes) + QStringLiteral("."));
    }

    const auto archive = archive_bytes(project_text, quotation_text, estimate_text);
    if (!archive)
        return VoidResult::failure(path + QStringLiteral(": ") + archive.error());
    return write_file_atomic(path, archive.value());
}

Result<ProjectFile> ProjectFile::read(const QString &path, qint64 max_member_bytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return refused<ProjectFile>(path, QStringLiteral("El archivo no existe: ") + path);
    // A folder exists too; it is told apart here, before libzip could report it as an open error.
    if (!info.isFile())
        return refused<ProjectFile>(path, QStringLiteral("La ruta no es un archivo: ") + path);

    int error = 0;
    const QByteArray name = QFile::encodeName(path);
    ZipPtr archive(zip_open(name.constData(), ZIP_RDONLY, &error));
    if (!archive) {
        // Both tests are needed. An archive cut short has lost the directory at its end, so libzip
        // calls it no ZIP, yet it still begins with the signature: it is reported as damaged below
        // instead of as bad JSON.
        if (error == ZIP_ER_NOZIP && !looks_like_zip(path))
            return read_plain(path, max_member_bytes);
        // The file could not be opened or read, which says nothing about its content, so the user
        // is not told that it is damaged.
        if (error == ZIP_ER_OPEN || error == ZIP_ER_READ)
            return refused<ProjectFile>(path, QStringLiteral("No se pudo leer el archivo: ") + path,
                                        zip_error_text(error));
        return refused<ProjectFile>(path, kDamaged, zip_error_text(error));
    }
    // The archive is only lent; it closes after read_archive has returned, and the project holds
    // parsed values that no longer need it.
    return read_archive(path, archive.get(), max_member_bytes);
}

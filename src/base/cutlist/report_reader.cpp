#include "base/cutlist/report_reader.h"

#include "base/core/json_big_integer.h"

#include "base/core/numbers.h"
#include "base/core/utf8.h"
#include "base/cutlist/edge_palette.h"
#include "base/cutlist/cix_reader.h"
#include "base/cutlist/cutlist_text.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "platform/native_path.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

// A row failure that ends the whole read.
struct ReadError : std::runtime_error
{
    explicit ReadError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Windows-1252 for the bytes 0x80..0x9F; the rest is Latin-1. The five
// unassigned bytes keep their C1 code points.
constexpr char16_t CP1252_HIGH[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decode_cp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? CP1252_HIGH[b - 0x80] : char16_t(b);
    }
    return out;
}

QString last_component(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Field 4: a whole thickness without decimals, a fraction in its shortest form,
// anything else unchanged.
QString thickness_text(const QString &field)
{
    const std::optional<double> t = numbers::parse_float(field);
    if (!t || !std::isfinite(*t)) // "1e400" stays as written, like any text that does not read
        return field;
    const double v = *t;
    if (std::isfinite(v) && v == std::floor(v)) {
        if (std::fabs(v) < 1e15)
            return QString::number(static_cast<long long>(v));
        return QString::number(v, 'f', 0);
    }
    return QString::fromStdString(numbers::python_float_repr(v));
}

// Catalogue thickness as Python's float() reads it; a value it cannot read,
// or one that is not finite (it would reach the piece's cut sizes), ends the import.
double entry_thickness(const Json &value, const std::string &code)
{
    if (const std::optional<double> t = finite_float(value))
        return *t;
    throw ReadError(QStringLiteral("espesor_real no válido para el canto '%1': %2")
                        .arg(QString::fromStdString(code), json_message_text(value)));
}

struct Side
{
    QString code;
    double esp = 0.0;
};

// The catalogue as the read sees it: the caller's map plus the codes this read added.
class CatalogueView
{
public:
    CatalogueView(const Json *catalogue, Json &added) : m_catalogue(catalogue), m_added(added) {}

    bool enabled() const { return m_catalogue != nullptr; }

    const Json *find(const std::string &code) const
    {
        if (m_catalogue && m_catalogue->is_object()) {
            auto it = m_catalogue->find(code);
            if (it != m_catalogue->end())
                return &*it;
        }
        auto it = m_added.find(code);
        return it == m_added.end() ? nullptr : &*it;
    }

    void register_code(const Side &side)
    {
        const QStringView trimmed = cutlist::strip(QStringView(side.code));
        if (trimmed.isEmpty() || trimmed == u"-" || trimmed == u"0" || trimmed == u"None")
            return;
        const std::string code = side.code.toStdString();
        if (find(code))
            return;
        Json entry = Json::object();
        entry["espesor_real"] = side.esp;
        entry["color"] = std::string(PALETA[size_t(QRandomGenerator::global()->bounded(PALETA_IMPORT_COLOURS))].data());
        m_added.get_ref<Json::object_t &>().emplace_back(code, std::move(entry));
    }

    // The side's thickness: the catalogue's "espesor_real" when the code has an
    // entry that gives one (a bare number is the thickness itself), else the cell's.
    double thickness(const Side &side) const
    {
        if (side.code.isEmpty())
            return 0.0;
        const std::string code = side.code.toStdString();
        const Json *entry = find(code);
        if (!entry)
            return side.esp;
        if (entry->is_object()) {
            auto it = entry->find("espesor_real");
            return it == entry->end() ? side.esp : entry_thickness(*it, code);
        }
        return entry_thickness(*entry, code);
    }

private:
    const Json *m_catalogue;
    Json &m_added;
};

// The CIX files of one import. The folder is listed once; a file is read when a
// line needs it, and a line whose file and material were already read takes the
// earlier line's result instead of a second reading (a fresh piece's reading
// depends on nothing else).
class CixFiles
{
public:
    CixFiles(const QString &folder, const Json &ranura_config, std::vector<CixReadFailure> &failures,
             std::vector<CixReadFailure> &left_out)
        : m_index(folder), m_ranura(ranura_config), m_failures(failures), m_left_out(left_out)
    {
    }

    void enrich(Pieza &pieza, const QString &cix_name)
    {
        auto cached = m_paths.constFind(cix_name);
        if (cached == m_paths.constEnd())
            cached = m_paths.insert(cix_name, m_index.find(cix_name));
        if (!cached.value())
            return;
        const QString &path = *cached.value();

        const QString memo_key = path + QChar(u'\0') + pieza.mat;
        if (const Pieza *done = m_done.value(memo_key, nullptr)) {
            pieza.bisagra = done->bisagra;
            pieza.ranura = done->ranura;
            pieza.datos_plano = done->datos_plano;
            pieza.corte = done->corte;
            pieza.requiere_plano = done->requiere_plano;
            pieza.enriquecida_con_cix = done->enriquecida_con_cix;
            return;
        }
        const QString file_name = last_component(path);
        QString error;
        if (!read_file(path, error)) {
            vdlog::warning(QStringLiteral("Error extrayendo mecanizados de ") + file_name + QStringLiteral(": ")
                           + error);
            note_failure(path, file_name, cix_file_error_reason(path));
            return;
        }
        // On failure the reader logs and leaves the piece alone; the next line reads the file again.
        QString reason, left_out;
        if (enrich_pieza_from_cix(pieza, m_buffer, file_name, m_ranura, &reason, &left_out)) {
            m_done.insert(memo_key, &pieza);
            if (!left_out.isEmpty() && !m_told.contains(path)) {
                m_told.insert(path);
                m_left_out.push_back({path, file_name, left_out});
            }
        } else {
            note_failure(path, file_name, reason);
        }
    }

private:
    void note_failure(const QString &path, const QString &file_name, const QString &reason)
    {
        if (!m_failed.contains(path)) {
            m_failed.insert(path);
            m_failures.push_back({path, file_name, reason});
        }
    }

    bool read_file(const QString &path, QString &error)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            error = f.errorString();
            return false;
        }
        const qint64 size = f.size();
        m_buffer.resize(qsizetype(size));
        qint64 got = 0;
        while (got < size) {
            const qint64 n = f.read(m_buffer.data() + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
        if (f.error() != QFileDevice::NoError) {
            error = f.errorString();
            return false;
        }
        m_buffer.resize(qsizetype(got));
        if (got == size && !f.atEnd()) // grew while we read: take the rest too
            m_buffer += f.readAll();
        return true;
    }

    CixFolderIndex m_index;
    const Json &m_ranura;
    QHash<QString, std::optional<QString>> m_paths; // `cix_cache`: misses remembered too
    // Pieces already read, by file and material. They live in the read's list
    // and are not changed again before the read ends.
    QHash<QString, const Pieza *> m_done;
    QByteArray m_buffer; // reused for every file
    std::vector<CixReadFailure> &m_failures;
    QSet<QString> m_failed;
    std::vector<CixReadFailure> &m_left_out;
    QSet<QString> m_told;
};

Side parse_side(QStringView cell)
{
    auto [code, esp] = _parse_canto(cell.toString());
    return Side{std::move(code), esp};
}

// Builds the piece of one report line (the same record the row map would give).
std::shared_ptr<Pieza> row_piece(const QList<QStringView> &raw, CatalogueView &catalogue, CixFiles &cix)
{
    QString f[14];
    for (int i = 0; i < 14; ++i)
        f[i] = cutlist::strip(raw[i]).toString();

    auto p = std::make_shared<Pieza>();
    const QString t = thickness_text(f[4]);
    p->mat = t.isEmpty() ? f[3] : f[3] + QLatin1Char(' ') + t + QStringLiteral("mm");
    p->cant = f[5].toStdString();
    p->v = f[8] == u"1" ? QStringLiteral("LARGO") : QString();

    Side l1 = parse_side(f[9]), l2 = parse_side(f[10]), a1 = parse_side(f[11]), a2 = parse_side(f[12]);
    // A lone band moves to the first side of its pair.
    if (!l2.code.isEmpty() && l1.code.isEmpty())
        std::swap(l1, l2);
    if (!a2.code.isEmpty() && a1.code.isEmpty())
        std::swap(a1, a2);
    if (catalogue.enabled()) {
        for (const Side *s : {&l1, &l2, &a1, &a2}) {
            if (!s->code.isEmpty())
                catalogue.register_code(*s);
        }
        for (Side *s : {&l1, &l2, &a1, &a2})
            s->esp = catalogue.thickness(*s);
    }

    p->l = f[6].toStdString();
    p->a = f[7].toStdString();
    p->l_num = read_dimension(f[6]).value_or(0.0);
    p->a_num = read_dimension(f[7]).value_or(0.0);
    const std::optional<double> length = read_dimension(f[6]);
    const std::optional<double> width = read_dimension(f[7]);
    const double ln = (length && width) ? *length : 0.0;
    const double wn = (length && width) ? *width : 0.0;

    p->l1 = l1.code;
    p->l2 = l2.code;
    p->a1 = a1.code;
    p->a2 = a2.code;
    p->l1_esp = l1.esp;
    p->l2_esp = l2.esp;
    p->a1_esp = a1.esp;
    p->a2_esp = a2.esp;
    p->l_corte = ln - (a1.esp + a2.esp);
    p->a_corte = wn - (l1.esp + l2.esp);

    p->mueble = f[1].isEmpty() ? f[13] : f[1];
    p->etiq = p->mueble.isEmpty() ? f[2] : p->mueble + QStringLiteral(" - ") + f[2];
    p->datos_plano["corte"] = "";

    if (!f[0].isEmpty())
        cix.enrich(*p, f[0]);
    return p;
}

QList<QStringView> split_lines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

ZqReportRead read_report(const QString &filepath, const Json &ranura_config, const Json *enchapes_config)
{
    ZqReportRead out;
    const Json ranura = (ranura_config.is_null() || (ranura_config.is_object() && ranura_config.empty())
                         || (ranura_config.is_array() && ranura_config.empty()))
        ? Json{{"dist", DISTANCIA_RANURA_DEFECTO}}
        : ranura_config;

    QFile file(filepath);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(
            QStringLiteral("No se pudo abrir '%1': %2").arg(sanitize_path_log(filepath), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReadError(
            QStringLiteral("No se pudo leer '%1': %2").arg(sanitize_path_log(filepath), file.errorString()));
    file.close();
    qsizetype dropped = 0;
    const QString text = decode_report_text(bytes, &dropped);
    if (dropped > 0)
        vdlog::warning(
            QStringLiteral("El reporte termina a mitad de un carácter; se descartaron sus últimos %1 bytes: %2")
                .arg(dropped)
                .arg(sanitize_path_log(filepath)));

    CatalogueView catalogue(enchapes_config, out.added_edgebands);
    CixFiles cix(QFileInfo(filepath).absolutePath(), ranura, out.cix_failures, out.cix_left_out);
    for (QStringView line : split_lines(text)) {
        line = cutlist::strip(line);
        if (line.isEmpty())
            continue;
        const QList<QStringView> fields = line.split(u'~');
        if (fields.size() < 14)
            continue;
        out.pieces.push_back(row_piece(fields, catalogue, cix));
    }
    // Random bytes, another text or an empty file must not replace the user's list.
    if (out.pieces.empty())
        throw ReadError(QStringLiteral("'%1' no contiene ninguna pieza (ninguna línea con 14 campos separados por '~')")
                            .arg(sanitize_path_log(filepath)));
    out.ok = true;
    return out;
}

} // namespace

ZqReportRead read_zq_report(const QString &filepath, const Json &ranura_config, const Json *enchapes_config)
{
    try {
        return read_report(filepath, ranura_config, enchapes_config);
    } catch (const std::exception &e) {
        ZqReportRead failed;
        failed.error = QString::fromUtf8(e.what());
        vdlog::error(QStringLiteral("Error procesando el Reporte ZQ: ") + failed.error);
        return failed;
    }
}

void merge_added_edgebands(Json &catalogue, const Json &added)
{
    if (!added.is_object())
        return;
    if (!catalogue.is_object())
        catalogue = Json::object();
    for (auto it = added.begin(); it != added.end(); ++it) {
        if (!catalogue.contains(it.key()))
            catalogue[it.key()] = it.value();
    }
}

std::pair<QString, double> _parse_canto(const QString &val_str)
{
    if (val_str.isEmpty())
        return {QString(), 0.0};
    const QList<QStringView> parts = QStringView(val_str).split(u',');
    if (parts.size() != 2)
        return {val_str, 0.0};
    QString digits;
    digits.reserve(parts[1].size());
    for (QChar c : parts[1]) {
        if (c == u'.')
            digits.append(c);
        else if (c.isDigit())
            digits.append(QChar(u'0' + c.digitValue()));
    }
    // Hundreds of digits read as an infinity: no thickness, like a text that does not read.
    const std::optional<double> esp = numbers::parse_float(digits);
    return {cutlist::strip(parts[0]).toString(), esp && std::isfinite(*esp) ? *esp : 0.0};
}

namespace {

bool valid_utf8(QByteArrayView bytes)
{
    return core::is_valid_utf8(std::string_view(bytes.data(), size_t(bytes.size())));
}

// How many bytes at the end of `bytes` are the start of a character that was
// cut off (a copy interrupted, a synced folder mid-write), when everything
// before them is valid UTF-8; 0 otherwise.
qsizetype cut_off_tail(QByteArrayView bytes)
{
    for (qsizetype k = 1; k <= 3 && k <= bytes.size(); ++k) {
        const auto lead = static_cast<unsigned char>(bytes[bytes.size() - k]);
        if ((lead & 0xC0) == 0x80)
            continue; // a continuation byte: the lead is further back
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
        if (length <= k || !valid_utf8(bytes.first(bytes.size() - k)))
            return 0;
        // The tail must be the beginning of some real character: complete it
        // with the lowest and with the highest continuation byte and try both.
        for (const char fill : {'\x80', '\xBF'}) {
            const QByteArray whole = bytes.last(k).toByteArray() + QByteArray(length - k, fill);
            if (valid_utf8(whole))
                return k;
        }
        return 0;
    }
    return 0;
}

} // namespace

QString decode_report_text(const QByteArray &bytes, qsizetype *dropped_tail)
{
    if (dropped_tail)
        *dropped_tail = 0;
    QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        const auto encoding = view[0] == '\xFF' ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        QStringDecoder utf16(encoding, QStringConverter::Flag::Stateless);
        return utf16.decode(view.sliced(2));
    }
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    if (valid_utf8(view))
        return QString::fromUtf8(view);
    if (const qsizetype tail = cut_off_tail(view)) {
        if (dropped_tail)
            *dropped_tail = tail;
        return QString::fromUtf8(view.first(view.size() - tail));
    }
    return decode_cp1252(view);
}

// ---- CIX file lookup ----

CixFolderIndex::CixFolderIndex(QString folder_path) : m_folder(std::move(folder_path)) {}

QString CixFolderIndex::base_name(const QString &cix_name)
{
    // The last point and what follows, unless that point is the first
    // character: ".cix" stays whole, "..x" gives ".".
    const qsizetype dot = cix_name.lastIndexOf(u'.');
    const QString stem = (dot > 0) ? cix_name.left(dot) : cix_name;
    return stem.toLower();
}

namespace fs = std::filesystem;

void CixFolderIndex::list()
{
    m_listed = true;
    m_groups.clear();
    auto by_name = [](const Entry &x, const Entry &y) {
        const int c = cutlist::compare_code_points(x.lower, y.lower);
        return c != 0 ? c < 0 : cutlist::compare_code_points(x.path, y.path) < 0;
    };
    std::error_code ec;
    fs::directory_iterator it(platform::to_fs_path(m_folder), ec);
    if (ec) {
        vdlog::warning(QStringLiteral("No se pudo escanear el directorio ") + QFileInfo(m_folder).fileName()
                       + QStringLiteral(" por permisos: ") + QString::fromStdString(ec.message()));
        return;
    }
    std::vector<Entry> files;
    std::vector<Entry> folders;
    const QString prefix = m_folder.endsWith(u'/') ? m_folder : m_folder + QLatin1Char('/');
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const QString name = platform::from_fs_path(it->path().filename());
        std::error_code tec;
        if (it->is_regular_file(tec))
            files.push_back(Entry{name.toLower(), prefix + name});
        else if (it->is_directory(tec))
            folders.push_back(Entry{name.toLower(), prefix + name});
    }
    std::sort(files.begin(), files.end(), by_name);
    std::sort(folders.begin(), folders.end(), by_name);
    m_groups.push_back(std::move(files));
    for (const Entry &folder : folders) {
        std::vector<Entry> inner;
        std::error_code sec;
        fs::directory_iterator sub(platform::to_fs_path(folder.path), sec);
        if (sec)
            continue; // a sub-folder that cannot be listed is skipped
        for (; sub != fs::directory_iterator(); sub.increment(sec)) {
            if (sec)
                break;
            std::error_code tec;
            if (!sub->is_regular_file(tec))
                continue;
            const QString name = platform::from_fs_path(sub->path().filename());
            inner.push_back(Entry{name.toLower(), folder.path + QLatin1Char('/') + name});
        }
        std::sort(inner.begin(), inner.end(), by_name);
        m_groups.push_back(std::move(inner));
    }
}

std::optional<QString> CixFolderIndex::find_exact(const QString &base) const
{
    const QString target = base + QStringLiteral(".cix");
    for (const auto &group : m_groups) {
        auto it = std::lower_bound(group.begin(), group.end(), target, [](const Entry &e, const QString &t) {
            return cutlist::compare_code_points(e.lower, t) < 0;
        });
        if (it != group.end() && it->lower == target)
            return it->path;
    }
    return std::nullopt;
}

std::optional<QString> CixFolderIndex::find_prefix(const QString &base) const
{
    for (const auto &group : m_groups) {
        auto it = std::lower_bound(group.begin(), group.end(), base, [](const Entry &e, const QString &t) {
            return cutlist::compare_code_points(e.lower, t) < 0;
        });
        for (; it != group.end() && it->lower.startsWith(base); ++it) {
            if (!it->lower.endsWith(QStringLiteral(".cix")))
                continue;
            if (it->lower.size() > base.size() && it->lower[base.size()].isDigit())
                continue; // "p1" never takes "p10.cix"
            return it->path;
        }
    }
    return std::nullopt;
}

std::optional<QString> CixFolderIndex::find(const QString &cix_name)
{
    if (!m_listed)
        list();
    const QString base = base_name(cix_name);
    if (auto exact = find_exact(base))
        return exact;
    return find_prefix(base);
}

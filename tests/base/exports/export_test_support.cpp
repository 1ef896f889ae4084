/*
 * Lets export tests look at finished files from outside and watch how they reach the disk. PDFs
 * are read by running the poppler command-line tools and workbooks by running Python, with the
 * text or image bytes they print turned into strings, words, colours or JSON. Other helpers count
 * the files this process holds open in a folder, and FileStepLog records flushes and renames
 * through an observer so that their order can be checked afterwards.
 */
#include "export_test_support.h"

#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#ifdef __linux__
#include <dirent.h>
#include <unistd.h>
#endif

namespace exports_test {

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// A tool that cannot start or runs over a minute fails the test and gives an empty string, leaving
// exit_code as it was; qFail does not stop the caller. A nonzero exit is the caller's to judge
// when exit_code is passed; otherwise it is only a warning, and whatever was printed is still
// returned.
QString run_tool(const QString &program, const QStringList &args, int *exit_code)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        QTest::qFail(qPrintable(QStringLiteral("no se pudo ejecutar ") + program), __FILE__, __LINE__);
        return QString();
    }
    if (exit_code)
        *exit_code = p.exitCode();
    else if (p.exitCode() != 0)
        qWarning("%s: %s", qPrintable(program), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A page of 0 or less means the whole document. The final dash sends the text to standard output,
// where run_tool collects it.
QString pdf_text(const QString &pdf, int page)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    return run_tool(QStringLiteral("pdftotext"), args);
}

static QString pdfinfo_field(const QString &pdf, const QString &field)
{
    // Multiline matching ties the field to the start of a line, and the colon keeps one name from
    // matching a longer one. The field goes into the pattern unescaped, so it must hold no special
    // characters. No match gives an empty string, which pdf_pages turns into 0.
    const QString out = run_tool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression re(QStringLiteral("^") + field + QStringLiteral(":\\s*(.*)$"),
                                QRegularExpression::MultilineOption);
    return re.match(out).captured(1).trimmed();
}

int pdf_pages(const QString &pdf)
{
    return pdfinfo_field(pdf, QStringLiteral("Pages")).toInt();
}

QString pdf_page_size(const QString &pdf)
{
    return pdfinfo_field(pdf, QStringLiteral("Page size"));
}

QString pdf_pixel(const QString &pdf, int page, double x_mm, double y_mm, int dpi)
{
    // Millimetres become pixels through 25.4 mm to the inch, rounded down: 50.8 mm at 100 dpi is
    // pixel 200. Both distances run from the top left corner of the page.
    const int x = int(x_mm / 25.4 * dpi), y = int(y_mm / 25.4 * dpi);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), QStringLiteral("-x"), QString::number(x),
             QStringLiteral("-y"), QString::number(y), QStringLiteral("-W"), QStringLiteral("1"), QStringLiteral("-H"),
             QStringLiteral("1"), pdf});
    p.waitForFinished(60000);
    const QByteArray ppm = p.readAllStandardOutput();
    if (ppm.size() < 3)
        return QString();
    // The crop is a single pixel, so the last three bytes of the image are its colour and the
    // header need not be parsed. Bytes 255, 128 and 0 give #FF8000.
    const QByteArray rgb = ppm.right(3);
    return QStringLiteral("#%1%2%3")
        .arg(uchar(rgb[0]), 2, 16, QLatin1Char('0'))
        .arg(uchar(rgb[1]), 2, 16, QLatin1Char('0'))
        .arg(uchar(rgb[2]), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QStringList pdf_pixel_column(const QString &pdf, int page, double x_mm, int dpi)
{
    // The crop is one pixel wide and taller than a page is expected to be, so it runs from the top
    // edge to the bottom. Entry i of the result is pixel row i, about i * 25.4 / dpi mm down.
    const int x = int(x_mm / 25.4 * dpi);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), QStringLiteral("-x"), QString::number(x),
             QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"), QStringLiteral("1"), QStringLiteral("-H"),
             QStringLiteral("100000"), pdf});
    p.waitForFinished(60000);
    const QByteArray ppm = p.readAllStandardOutput();
    // P6\n<w> <h>\n255\n then RGB bytes
    int newlines = 0;
    // Counting stops at the third newline because a colour byte may itself be 10, the code of a
    // newline.
    qsizetype start = 0;
    for (qsizetype i = 0; i < ppm.size() && newlines < 3; ++i) {
        if (ppm[i] == '\n' && ++newlines == 3)
            start = i + 1;
    }
    QStringList colours;
    // With one pixel to a row, each three bytes are the next row down; an incomplete group at the
    // end is dropped.
    for (qsizetype i = start; i + 2 < ppm.size(); i += 3)
        colours << QStringLiteral("#%1%2%3")
                       .arg(uchar(ppm[i]), 2, 16, QLatin1Char('0'))
                       .arg(uchar(ppm[i + 1]), 2, 16, QLatin1Char('0'))
                       .arg(uchar(ppm[i + 2]), 2, 16, QLatin1Char('0'))
                       .toUpper();
    return colours;
}

std::vector<PdfWord> pdf_words(const QString &pdf, int page)
{
    const QString html = run_tool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                   QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    // Text cannot contain a bare < because the tool escapes it, so [^<]* reaches exactly to the
    // closing tag.
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        // The ampersand is restored last: done earlier, the text &amp;lt; would turn into &lt; and
        // then wrongly into <.
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

QString sheet_xml(const QString &path)
{
    // Reads the raw XML from the archive by content, so the file needs no .xlsx extension, unlike
    // in read_xlsx.
    return run_tool(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile; "
                        "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode())"),
         path});
}

Json read_xlsx(const QString &path)
{
    // openpyxl insists on the extension: a workbook written without one is read from a copy.
    QString readable = path;
    // Declared outside the if because its destructor deletes the copy, which must still be there
    // when the script runs.
    QTemporaryDir copy_dir;
    if (!path.endsWith(QStringLiteral(".xlsx"))) {
        readable = copy_dir.filePath(QStringLiteral("libro.xlsx"));
        QFile::copy(path, readable);
    }
    int code = 0;
    const QString out = run_tool(QStringLiteral("/usr/bin/python3"),
                                 {fixture_path(QStringLiteral("exports/dump_xlsx.py")), readable}, &code);
    if (code != 0) {
        QTest::qFail(qPrintable(QStringLiteral("openpyxl no pudo leer ") + path), __FILE__, __LINE__);
        // The test is already marked as failed, but the caller goes on, so it gets an object with
        // its keys in place.
        return Json{{"sheets", Json::array()},
                    {"cells", Json::object()},
                    {"merges", Json::array({""})},
                    {"widths", Json::object()},
                    {"max_row", 0},
                    {"max_column", 0}};
    }
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing.
    return Json::parse(out.toStdString(), nullptr, false);
}

int open_files_in(const QString &folder)
{
#ifdef __linux__
    // The links in /proc hold resolved paths, so the folder is resolved too and must exist. The
    // closing slash keeps /tmp/ab from counting as inside /tmp/a.
    const QByteArray prefix = QFile::encodeName(QDir(folder).canonicalPath()) + '/';
    DIR *fds = ::opendir("/proc/self/fd");
    // Here and on other systems, -1 means that nothing could be counted, as opposed to 0 open
    // files.
    if (!fds)
        return -1;
    int open = 0;
    while (const dirent *entry = ::readdir(fds)) {
        char target[4096];
        const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
        // readlink adds no terminating zero, so the length must come from n. The entries . and ..
        // are not links and give -1, which the test below skips.
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, qsizetype(n)).startsWith(prefix))
            ++open;
    }
    ::closedir(fds);
    return open;
#else
    Q_UNUSED(folder);
    return -1;
#endif
}

int most_open_files_in(const QString &folder, int all, int still_ms)
{
    // Samples every 5 ms and stops once all files are open at the same time or no new highest
    // count has appeared for still_ms. Only a new high restarts the wait: with still_ms at 200, a
    // rise at 150 ms extends it to about 350 ms.
    int most = open_files_in(folder);
    QElapsedTimer still;
    still.start();
    while (most < all && still.elapsed() < still_ms) {
        QThread::msleep(5);
        if (const int open = open_files_in(folder); open > most) {
            most = open;
            still.restart();
        }
    }
    return most;
}

FileStepLog::FileStepLog()
{
    // The observer keeps this pointer, so the log must stay at one address, and the destructor
    // removes the observer before the members go. The lock covers steps reported from other
    // threads.
    set_file_step_observer([this](FileStep step, const QString &path) {
        std::lock_guard lock(m_mutex);
        m_steps.emplace_back(step, path);
    });
}

FileStepLog::~FileStepLog()
{
    set_file_step_observer({});
}

QStringList FileStepLog::steps() const
{
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const auto &[step, path] : m_steps) {
        // Only the last part of the path is kept, giving lines such as "rename MEC-01.pdf".
        const char *name = step == FileStep::SyncFile ? "flush "
            : step == FileStep::SyncFileSystem        ? "flush file system of "
            : step == FileStep::Rename                ? "rename "
                                                      : "flush folder ";
        out << QLatin1String(name) + QFileInfo(path).fileName();
    }
    return out;
}

// Returns an empty string when the log shows one file system flush, then a rename for each target
// in the given order, then one folder flush; otherwise it describes the first departure found.
// Targets must share the folder of the first one and be spelled as the observer reports them.
QString FileStepLog::disk_paid_once(const QStringList &targets) const
{
    std::lock_guard lock(m_mutex);
    if (targets.isEmpty())
        return QStringLiteral("no targets");
    const QString folder = QFileInfo(targets.front()).absolutePath();
    qsizetype renamed = 0;
    int disk_flushes = 0;
    int folder_flushes = 0;
    for (const auto &[step, path] : m_steps) {
        const QFileInfo info(path);
        switch (step) {
        case FileStep::SyncFile: return QStringLiteral("a file flushed on its own: ") + info.fileName();
        case FileStep::SyncFileSystem:
            if (info.absoluteFilePath() != folder)
                return QStringLiteral("flush for another folder: ") + path;
            // A flush after a rename comes too late: a file could already have its final name
            // before its content is on disk.
            if (renamed > 0)
                return QStringLiteral("the files flushed after %1 renames").arg(renamed);
            ++disk_flushes;
            break;
        case FileStep::Rename:
            if (disk_flushes == 0)
                return QStringLiteral("renamed before any flush: ") + info.fileName();
            // The count of renames so far is also the index of the next expected target. The size
            // is tested first, so an extra rename is reported without reading past the list.
            if (renamed >= targets.size() || path != targets[renamed])
                return QStringLiteral("rename out of order: ") + info.fileName();
            ++renamed;
            break;
        case FileStep::SyncFolder:
            if (info.absoluteFilePath() != folder)
                return QStringLiteral("flush of another folder: ") + path;
            // The folder flush is what makes the new names last, so it counts only after the final
            // rename: with 3 targets, one after 2 renames is reported.
            if (renamed < targets.size())
                return QStringLiteral("folder flushed after %1 of %2 renames").arg(renamed).arg(targets.size());
            ++folder_flushes;
            break;
        }
    }
    // The loop judges order only; steps that never came or were repeated show up in these totals.
    if (renamed != targets.size())
        return QStringLiteral("%1 of %2 renamed").arg(renamed).arg(targets.size());
    if (disk_flushes != 1)
        return QStringLiteral("the files flushed %1 times").arg(disk_flushes);
    if (folder_flushes != 1)
        return QStringLiteral("the folder flushed %1 times").arg(folder_flushes);
    return QString();
}

} // namespace exports_test

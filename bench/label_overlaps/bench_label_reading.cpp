// bench_label_reading [--count N] [--seed S] [--jobs J] [--keep DIR] [--misreads]
// Reads the labels of the workshop drawings as a reader's eye does: every
// label of the named workshop pieces and of N generated ones (40, seed 31
// unless told), printed to PDF, each label's ink box and 1.5 mm around it
// cut from the page rendered at 400 dpi (pdftoppm) and read by tesseract
// (--psm 7, one line of text), against the same text drawn alone on a blank
// page and read the same way. A label whose two readings differ is misread:
// a neighbour's ink, a line through it or a text run into it changed what
// the reader sees (a stroke the cut takes in, read as "_", "|", "-", a
// quote or a point at a word's end, is left out of both). Prints the labels read and the misreads, per kind;
// --misreads lists each (its crop's number, piece, text, read alone, read on the page); --keep
// leaves the PDFs and crops in DIR.
// Each label is read a third time: the same crop of the label drawn with
// only its own feature's ink (see own_ink.h), on pages of their own (crop
// oNNNNN.png). A misread is told "own ink" when the page reads as the own
// ink alone does (its own lines change it; the neighbours add nothing), else
// "other ink" (a neighbour's ink changed it); "own unknown" when the
// recording did not show the label's own ink. Needs pdftoppm and tesseract
// (`read_labels` beside this file installs tesseract when it is missing).
#include "label_check.h"
#include "own_ink.h"
#include "workshop_pieces.h"

#include "base/drawing/canvas/drawing_document.h"
#include "base/drawing/plano_taller.h"
#include "base/drawing/canvas/recording_canvas.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace label_check;
using drawing::mm;
using workshop_pieces::Piece;

namespace {

constexpr int kDpi = 400;

struct Reading
{
    QString piece;
    QString text;
    Kind kind = Kind::Other;
    int page = 0; // of its document
    QRectF box; // page points, y up: the ink box and 1.5 mm around it
    double angle = 0;
    QString font;
    double size = 6;
    QString alone{}, on_page{}, own{}; // what tesseract read
    // The label's text and its own feature's records, as the page drew them;
    // `own_known` false when the recording did not show which they are.
    std::vector<CanvasRecord> own_ink{};
    bool own_known = false;
    int own_page = -1; // of the own-ink document
};

// The own-ink pages: each label with its feature's records, several labels
// a page where neither's ink reaches into the other's crop.
struct OwnPage
{
    std::vector<QRectF> crops, inks;
    bool takes(const QRectF &crop, const std::vector<QRectF> &ink) const
    {
        for (const QRectF &c : crops)
            for (const QRectF &i : ink)
                if (c.intersects(i))
                    return false;
        for (const QRectF &i : inks)
            if (crop.intersects(i))
                return false;
        return true;
    }
};

QString text_of(const Json &item, const char *key, const char *fallback)
{
    const auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return QString::fromUtf8(fallback);
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}

// The rendered pages of `pdf`, in order.
QStringList render(const QString &pdf, const QString &prefix)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"), QStringLiteral("-aa"),
             QStringLiteral("yes"), pdf, prefix});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("pdftoppm failed on %s", qPrintable(pdf));
    const QFileInfo base(prefix);
    QStringList pages = QDir(base.path()).entryList({base.fileName() + QStringLiteral("-*.png")}, QDir::Files);
    std::sort(pages.begin(), pages.end());
    for (QString &page : pages)
        page = QDir(base.path()).filePath(page);
    return pages;
}

// The box cut from the page's image, turned so that its text reads left to right.
QImage cut(const QImage &page, const QRectF &box, double angle)
{
    const double k = kDpi / 72.0;
    const QRect px(QPoint(int(box.left() * k), int((drawing::kPageHeight - box.bottom()) * k)),
                   QPoint(int(std::ceil(box.right() * k)), int(std::ceil((drawing::kPageHeight - box.top()) * k))));
    QImage part = page.copy(px);
    if (std::abs(angle - 90) < 1e-6)
        part = part.transformed(QTransform().rotate(90)); // reading up the page: a quarter turn clockwise
    return part;
}

// Reads `images` with tesseract, `jobs` processes side by side: one line each.
QStringList read_all(const QStringList &images, const QString &dir, int jobs)
{
    QStringList out(images.size());
    const qsizetype per = (images.size() + jobs - 1) / std::max(1, jobs);
    std::vector<std::unique_ptr<QProcess>> running;
    std::vector<qsizetype> first;
    for (qsizetype from = 0; from < images.size(); from += per) {
        const QString list = QDir(dir).filePath(QStringLiteral("list-%1.txt").arg(from));
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(list));
        for (qsizetype i = from; i < std::min(images.size(), from + per); ++i)
            f.write((images[i] + QLatin1Char('\n')).toUtf8());
        f.close();
        auto p = std::make_unique<QProcess>();
        // One thread each: tesseract's own threads on a one-line image cost it ten times over.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral("tesseract"),
                 {list, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("7"), QStringLiteral("-c"),
                  QStringLiteral("page_separator=\x1e\n")});
        running.push_back(std::move(p));
        first.push_back(from);
    }
    for (size_t r = 0; r < running.size(); ++r) {
        QProcess &p = *running[r];
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            qFatal("tesseract failed: %s", p.readAllStandardError().constData());
        const QStringList texts = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(0x1e));
        for (qsizetype i = 0; i < per && first[r] + i < images.size(); ++i)
            out[first[r] + i] = i < texts.size() ? texts[i].simplified() : QString();
    }
    return out;
}

// What a reader takes from a reading: a line or tick at the edge of the cut
// reads as "_", "|" or "-" and says nothing about the label; the rest, in
// words one space apart.
QString as_read(const QString &ocr)
{
    QString out;
    for (const QChar c : ocr)
        if (!QStringLiteral("_|-\u2014\u2013~`'\";:!()[]{}/\\\u2018\u2019\u201C\u201D\u00AB\u00BB\u00B0").contains(c))
            out += c;
    QStringList words = out.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &w : words) {
        while (!w.isEmpty() && (w.endsWith(QLatin1Char('.')) || w.endsWith(QLatin1Char(','))))
            w.chop(1);
        while (!w.isEmpty() && (w.startsWith(QLatin1Char('.')) || w.startsWith(QLatin1Char(','))))
            w.remove(0, 1);
    }
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int count = 40, jobs = 3;
    unsigned seed = 31;
    bool list = false;
    QString keep;
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--count") && i + 1 < args.size())
            count = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt(&ok);
        else if (args[i] == QLatin1String("--jobs") && i + 1 < args.size())
            jobs = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == QLatin1String("--misreads"))
            list = true;
        else
            ok = false;
        if (!ok || jobs < 1) {
            std::fprintf(stderr,
                         "uso: bench_label_reading [--count N] [--seed S] [--jobs J] [--keep DIR] "
                         "[--misreads]\n");
            return 2;
        }
    }
    QTemporaryDir temp;
    const QString dir = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(dir);

    std::vector<Piece> pieces = workshop_pieces::named();
    for (Piece &p : workshop_pieces::generated(count, seed))
        pieces.push_back(std::move(p));

    // The pages, printed; each label's box from the same page recorded.
    std::vector<Reading> readings;
    drawing::DrawingDocument pages;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Json &item = pieces[i].item;
        const QString id = text_of(item, "id_mecanizado", "S/D"), etiq = text_of(item, "etiq", "");
        if (!drawing::dibujar_plano_en_canvas(pages.canvas(), pieces[i].datos_plano(), id, etiq) || !pages.end_page())
            qFatal("%s did not draw", qPrintable(pieces[i].name));
        drawing::RecordingCanvas recording;
        recording.begin_page();
        (void)drawing::dibujar_plano_en_canvas(recording, pieces[i].datos_plano(), id, etiq);
        const double ppm = plan_scale(pieces[i].datos_plano());
        for (const Label &l : check_page(recording.records()).labels) {
            if (l.kind == Kind::TitleBlock)
                continue;
            const QRectF ink = l.box.bounds();
            const CanvasRecord &r = recording.records()[size_t(l.record)];
            Reading reading{
                pieces[i].name, l.text, l.kind,     int(i), ink.adjusted(-1.5 * mm, -1.5 * mm, 1.5 * mm, 1.5 * mm),
                l.box.angle,    r.font, r.font_size};
            const auto own = own_ink::records_of(recording.records(), size_t(l.record), l.kind, ppm);
            reading.own_known = own.has_value();
            reading.own_ink.push_back(r);
            for (const size_t k : own.value_or(std::vector<size_t>{}))
                reading.own_ink.push_back(recording.records()[k]);
            readings.push_back(std::move(reading));
        }
    }
    // The same texts alone, upright, in rows down blank pages.
    drawing::DrawingDocument alone;
    std::vector<std::pair<int, QRectF>> alone_boxes;
    const double row = 12 * mm, top = drawing::kPageHeight - 25 * mm;
    int page = 0;
    double y = top;
    for (const Reading &r : readings) {
        if (y < 25 * mm) {
            if (!alone.end_page())
                qFatal("a page of texts alone did not end");
            ++page;
            y = top;
        }
        drawing::PageCanvas &c = alone.canvas();
        c.set_font(r.font, r.size);
        c.set_fill_color(QLatin1String("#111827"));
        c.draw_string(20 * mm, y, r.text);
        CanvasRecord t;
        t.op = CanvasRecord::Op::Text;
        t.text = r.text;
        t.points = {QPointF(20 * mm, y)};
        t.font = r.font;
        t.font_size = r.size;
        alone_boxes.push_back({page, ink_box(t).bounds().adjusted(-1.5 * mm, -1.5 * mm, 1.5 * mm, 1.5 * mm)});
        y -= row;
    }
    // Each label with its own feature's ink only, where it stands on its page.
    std::vector<OwnPage> own_pages;
    for (Reading &r : readings) {
        std::vector<QRectF> ink;
        for (const CanvasRecord &k : r.own_ink)
            ink.push_back(own_ink::bounds(k));
        size_t at = 0;
        while (at < own_pages.size() && !own_pages[at].takes(r.box, ink))
            ++at;
        if (at == own_pages.size())
            own_pages.emplace_back();
        own_pages[at].crops.push_back(r.box);
        own_pages[at].inks.insert(own_pages[at].inks.end(), ink.begin(), ink.end());
        r.own_page = int(at);
    }
    drawing::DrawingDocument own_doc;
    for (size_t p = 0; p < own_pages.size(); ++p) {
        for (const Reading &r : readings)
            if (r.own_page == int(p))
                for (const CanvasRecord &k : r.own_ink)
                    own_ink::replay(own_doc.canvas(), k);
        if (!own_doc.end_page())
            qFatal("an own-ink page did not end");
    }
    const QString pages_pdf = QDir(dir).filePath(QStringLiteral("pages.pdf"));
    const QString alone_pdf = QDir(dir).filePath(QStringLiteral("alone.pdf"));
    const QString own_pdf = QDir(dir).filePath(QStringLiteral("own.pdf"));
    if (!pages.save(pages_pdf).ok() || !alone.save(alone_pdf).ok() || !own_doc.save(own_pdf).ok())
        qFatal("the PDFs could not be written in %s", qPrintable(dir));

    // The crops, then both readings of every label.
    const QStringList page_images = render(pages_pdf, QDir(dir).filePath(QStringLiteral("page")));
    const QStringList alone_images = render(alone_pdf, QDir(dir).filePath(QStringLiteral("alone")));
    QStringList crops_page, crops_alone;
    int loaded = -1;
    QImage image;
    for (size_t i = 0; i < readings.size(); ++i) {
        const Reading &r = readings[i];
        if (loaded != r.page) {
            image.load(page_images.value(r.page));
            loaded = r.page;
        }
        const QString path = QDir(dir).filePath(QStringLiteral("p%1.png").arg(i, 5, 10, QLatin1Char('0')));
        cut(image, r.box, r.angle).save(path);
        crops_page << path;
    }
    loaded = -1;
    for (size_t i = 0; i < readings.size(); ++i) {
        const auto &[at, box] = alone_boxes[i];
        if (loaded != at) {
            image.load(alone_images.value(at));
            loaded = at;
        }
        const QString path = QDir(dir).filePath(QStringLiteral("a%1.png").arg(i, 5, 10, QLatin1Char('0')));
        cut(image, box, 0).save(path);
        crops_alone << path;
    }
    const QStringList own_images = render(own_pdf, QDir(dir).filePath(QStringLiteral("own")));
    QStringList crops_own;
    loaded = -1;
    for (size_t i = 0; i < readings.size(); ++i) {
        const Reading &r = readings[i];
        if (loaded != r.own_page) {
            image.load(own_images.value(r.own_page));
            loaded = r.own_page;
        }
        const QString path = QDir(dir).filePath(QStringLiteral("o%1.png").arg(i, 5, 10, QLatin1Char('0')));
        cut(image, r.box, r.angle).save(path);
        crops_own << path;
    }
    const QStringList read = read_all(crops_page + crops_alone + crops_own, dir, jobs);
    const QStringList read_page = read.mid(0, crops_page.size()),
                      read_alone = read.mid(crops_page.size(), crops_alone.size()),
                      read_own = read.mid(crops_page.size() + crops_alone.size());

    std::map<QString, std::pair<int, int>> by_kind; // read, misread
    struct Split
    {
        int own = 0, other = 0, unknown = 0;
        int other_own_right = 0; // other ink, where the own ink alone reads as the text alone
        int own_misread = 0; // every label whose own ink alone reads otherwise than its text alone
    };
    std::map<QString, Split> split;
    int misread = 0, alone_right = 0, raw = 0;
    for (size_t i = 0; i < readings.size(); ++i) {
        Reading &r = readings[i];
        r.on_page = read_page[qsizetype(i)];
        r.alone = read_alone[qsizetype(i)];
        r.own = read_own[qsizetype(i)];
        const bool wrong = as_read(r.on_page) != as_read(r.alone);
        const bool by_own = as_read(r.on_page) == as_read(r.own);
        Split &sp = split[kind_name(r.kind)];
        sp.own_misread += r.own_known && as_read(r.own) != as_read(r.alone) ? 1 : 0;
        if (wrong)
            ++(!r.own_known ? sp.unknown : by_own ? sp.own : sp.other);
        sp.other_own_right += wrong && r.own_known && !by_own && as_read(r.own) == as_read(r.alone) ? 1 : 0;
        raw += r.on_page != r.alone ? 1 : 0;
        misread += wrong ? 1 : 0;
        alone_right += r.alone == r.text.simplified() ? 1 : 0;
        auto &[n, bad] = by_kind[kind_name(r.kind)];
        ++n;
        bad += wrong ? 1 : 0;
        if (wrong && list)
            std::printf("%05d %s: \"%s\" read alone \"%s\", on the page \"%s\", own ink alone \"%s\" (%s)\n", int(i),
                        r.piece.toUtf8().constData(), r.text.toUtf8().constData(), r.alone.toUtf8().constData(),
                        r.on_page.toUtf8().constData(), r.own.toUtf8().constData(),
                        !r.own_known ? "own unknown"
                            : by_own ? "own ink"
                                     : "other ink");
    }
    std::printf("pieces                         %6d\n", int(pieces.size()));
    std::printf("labels read                    %6d\n", int(readings.size()));
    std::printf("misread on the page            %6d (%.1f %%)\n", misread,
                readings.empty() ? 0.0 : 100.0 * misread / double(readings.size()));
    std::printf("  as tesseract wrote them       %6d (strokes at the cut's edge counted too)\n", raw);
    for (const auto &[kind, n] : by_kind)
        std::printf("  %-28s %6d of %d\n", kind.toUtf8().constData(), n.second, n.first);
    std::printf("read alone as printed          %6d\n", alone_right);
    std::printf("misreads by whose ink (own ink: the page reads as the label with its own feature's ink alone)\n");
    for (const auto &[kind, sp] : split)
        std::printf("  %-12s own ink %4d  other ink %4d (own ink alone right %d)  own unknown %4d  (own ink alone "
                    "misread %d)\n",
                    kind.toUtf8().constData(), sp.own, sp.other, sp.other_own_right, sp.unknown, sp.own_misread);
    std::printf("own-ink pages                  %6d\n", int(own_pages.size()));
    return 0;
}

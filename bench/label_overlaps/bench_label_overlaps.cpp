// bench_label_overlaps [--count N] [--seed S] [--faults] [--items OUT.json]
// Draws the named workshop pieces, N generated ones (200, seed 31 unless
// told) and the test fixtures' machined pieces on the recording canvas and
// counts, per set and in all: pages, labels, pages with a fault, pages with
// an overlap, overlapping pairs by the kinds of the two labels, labels side
// by side closer than a character's width and texts under 0.8 mm apart,
// labels under 0.8 mm from another bore's circle, bore labels more than 3 mm
// from every bore of their diameter and those nearer a bore of another
// diameter (with no leader), labels a centre line, guide or leader runs
// through, bore and radius labels with other ink within 1.5 mm, labels outside the frame, over the title block,
// title-block texts past their cell, labels on the panel outline or another
// contour, labels a dimension line or tick runs through and those an
// extension line runs through, texts not in the register (and pages drawn
// with no register handed over), values missing, counts that add up to
// more marks than drawn, bores not located by the printed dimensions,
// cut-outs not located or without their width, and depth labels nearer
// another pocket than their own, dimension texts under a character's width
// apart any way and chain texts not alone in a stretch of their own line.
// --faults also lists every fault of every page; --items writes the pieces
// drawn, named first, as drawing_probe reads them (drawing_probe OUT.json
// pages.pdf --png DIR shows them).
#include "label_check.h"
#include "workshop_machining.h"
#include "workshop_pieces.h"

#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <map>
#include <vector>

using namespace label_check;
using workshop_pieces::Piece;

namespace {

struct Tally
{
    int pages = 0, labels = 0, faulty = 0, overlapping = 0, pairs = 0;
    int side_by_side = 0, too_close = 0, near_circle = 0, far_from_bore = 0, other_feature = 0, on_line = 0;
    int outside_frame = 0, over_title_block = 0, outside_cell = 0, on_outline = 0, on_contour = 0, crossed = 0;
    int extension_crossed = 0, unregistered = 0, no_register = 0, missing = 0, miscounted = 0, unlocated = 0;
    int grooves_unlocated = 0, depth_astray = 0, crowded_bore = 0, crowded_radius = 0;
    int dimensions_close = 0, stretch_astray = 0;
    int failed = 0;
    std::map<QString, int> by_kind;

    void add(const PageReport &r, bool failed_to_draw)
    {
        ++pages;
        labels += int(r.labels.size());
        faulty += r.clean() ? 0 : 1;
        overlapping += r.overlaps.empty() ? 0 : 1;
        pairs += int(r.overlaps.size());
        side_by_side += int(r.side_by_side.size());
        too_close += int(r.too_close.size());
        near_circle += int(r.near_circle.size());
        far_from_bore += int(r.far_from_bore.size());
        other_feature += int(r.other_feature.size());
        on_line += int(r.on_line.size());
        for (int i : r.crowded_field)
            ++(r.labels[size_t(i)].kind == Kind::Bore ? crowded_bore : crowded_radius);
        outside_frame += int(r.outside_frame.size());
        over_title_block += int(r.over_title_block.size());
        outside_cell += int(r.outside_cell.size());
        on_outline += int(r.on_outline.size());
        on_contour += int(r.on_contour.size());
        crossed += int(r.crossed.size());
        extension_crossed += int(r.extension_crossed.size());
        unregistered += int(r.unregistered.size());
        no_register += r.register_missing ? 1 : 0;
        missing += int(r.missing.size());
        miscounted += int(r.miscounted.size());
        unlocated += int(r.unlocated.size());
        add_machining(r);
        add_dimensions(r);
        failed += failed_to_draw ? 1 : 0;
        for (const auto &[key, n] : r.pairs_by_kind())
            by_kind[key] += n;
    }
    void add_machining(const PageReport &r)
    {
        grooves_unlocated += int(r.grooves_unlocated.size());
        depth_astray += int(r.depth_astray.size());
    }
    void add_dimensions(const PageReport &r)
    {
        dimensions_close += int(r.dimensions_close.size());
        stretch_astray += int(r.stretch_astray.size());
    }
};

void print_machining(const Tally &t)
{
    std::printf("  cut-outs not located/measured  %6d\n", t.grooves_unlocated);
    std::printf("  depths nearer another pocket   %6d\n", t.depth_astray);
    std::printf("  dimension texts under a character apart %d\n", t.dimensions_close);
    std::printf("  chain texts not alone in their stretch  %d\n", t.stretch_astray);
}

void print(const char *title, const Tally &t)
{
    std::printf("%s\n", title);
    std::printf("  pages                          %6d\n", t.pages);
    std::printf("  labels                         %6d\n", t.labels);
    std::printf("  pages with a fault             %6d\n", t.faulty);
    std::printf("  pages with an overlap          %6d\n", t.overlapping);
    std::printf("  overlapping pairs              %6d\n", t.pairs);
    for (const auto &[key, n] : t.by_kind)
        std::printf("    %-28s %6d\n", key.toUtf8().constData(), n);
    std::printf("  side by side under a character %6d\n", t.side_by_side);
    std::printf("  texts under 0.8 mm apart       %6d\n", t.too_close);
    std::printf("  under 0.8 mm from a bore       %6d\n", t.near_circle);
    std::printf("  bore labels far from a bore    %6d\n", t.far_from_bore);
    std::printf("  bore labels by another bore    %6d\n", t.other_feature);
    std::printf("  labels a drawn line runs through %4d\n", t.on_line);
    std::printf("  bore labels with ink in 1.5 mm %6d\n", t.crowded_bore);
    std::printf("  radius labels with ink in 1.5 mm %4d\n", t.crowded_radius);
    std::printf("  labels outside the frame       %6d\n", t.outside_frame);
    std::printf("  labels over the title block    %6d\n", t.over_title_block);
    std::printf("  title-block texts past a cell  %6d\n", t.outside_cell);
    std::printf("  labels on the panel outline    %6d\n", t.on_outline);
    std::printf("  labels on another contour      %6d\n", t.on_contour);
    std::printf("  labels under a dimension line  %6d\n", t.crossed);
    std::printf("  labels under an extension line %6d\n", t.extension_crossed);
    std::printf("  texts not in the register      %6d\n", t.unregistered);
    std::printf("  pages with no register         %6d\n", t.no_register);
    std::printf("  values missing                 %6d\n", t.missing);
    std::printf("  counts past the marks drawn    %6d\n", t.miscounted);
    std::printf("  bores not located              %6d\n", t.unlocated);
    print_machining(t);
    std::printf("  pages that failed to draw      %6d\n", t.failed);
}

// The tally of `pieces`, each page counted in `all` too.
Tally run(const std::vector<Piece> &pieces, bool list_faults, Tally &all)
{
    Tally t;
    for (const Piece &p : pieces) {
        QString error;
        const PageReport r = check_item(p.item, &error, {.check_fields = true});
        t.add(r, !error.isEmpty());
        all.add(r, !error.isEmpty());
        if (list_faults && (!r.clean() || !error.isEmpty())) {
            std::printf("== %s\n", p.name.toUtf8().constData());
            if (!error.isEmpty())
                std::printf("failed to draw: %s\n", error.toUtf8().constData());
            if (!r.clean())
                std::printf("%s\n", r.describe().toUtf8().constData());
        }
    }
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the fonts measure the labels
    const QStringList args = app.arguments().mid(1);
    int count = 200;
    unsigned seed = 31;
    bool list_faults = false;
    QString items_path;
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--count") && i + 1 < args.size())
            count = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt(&ok);
        else if (args[i] == QLatin1String("--faults"))
            list_faults = true;
        else if (args[i] == QLatin1String("--items") && i + 1 < args.size())
            items_path = args[++i];
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "uso: bench_label_overlaps [--count N] [--seed S] [--faults] [--items OUT.json]\n");
            return 2;
        }
    }

    const std::vector<Piece> sets[] = {workshop_pieces::named(), workshop_pieces::generated(count, seed),
                                       workshop_pieces::fixtures(QStringLiteral(VD_FIXTURES_DIR)),
                                       workshop_machining::named(), workshop_machining::generated(60, 47)};
    if (!items_path.isEmpty()) {
        Json items = Json::array();
        for (const auto &set : sets)
            for (const Piece &p : set)
                items.push_back(p.item);
        QFile out(items_path);
        if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::fromStdString(items.dump(1))) < 0) {
            std::fprintf(stderr, "bench_label_overlaps: no se pudo escribir %s\n",
                         items_path.toLocal8Bit().constData());
            return 1;
        }
    }
    Tally all;
    const Tally named = run(sets[0], list_faults, all);
    const Tally generated = run(sets[1], list_faults, all);
    const Tally fixtures = run(sets[2], list_faults, all);
    const Tally machining = run(sets[3], list_faults, all);
    const Tally machining_generated = run(sets[4], list_faults, all);
    print("named cases", named);
    const QByteArray title = QStringLiteral("generated (%1 pieces, seed %2)").arg(count).arg(seed).toUtf8();
    print(title.constData(), generated);
    print("test fixtures", fixtures);
    print("machining cases", machining);
    print("machining generated (60 pieces, seed 47)", machining_generated);
    print("all", all);
    return 0;
}

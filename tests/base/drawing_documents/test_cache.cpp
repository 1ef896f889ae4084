// The document cache: keys by exact inputs, hits without drawing, the bound.
#include "test_documents.h"

#include "base/drawing/plano_cache.h"
#include "base/drawing/planos_documentos.h"
#include "documents_test_support.h"

#include <QTest>

using namespace drawing;
using namespace documents_test;

namespace {

struct Page
{
    Json datos;
    QString id;
    QString etiq;
};

Page page(const Json &datos, const char *id, const char *etiq)
{
    return {datos, QString::fromUtf8(id), QString::fromUtf8(etiq)};
}

QByteArray key_of(const std::vector<Page> &pages)
{
    // The inputs point at the Json held in `pages`, so that vector must stay alive and unchanged
    // until the key is made.
    std::vector<DrawingPageInput> refs;
    for (const Page &p : pages)
        refs.push_back({&p.datos, p.id, p.etiq});
    return plano_document_key(refs);
}

} // namespace

// Lets QTest carry page lists as data columns; the macro has to stand outside every namespace,
// after the type is complete.
Q_DECLARE_METATYPE(std::vector<Page>)

void TestDrawingCache::keysFollowExactInputs_data()
{
    QTest::addColumn<std::vector<Page>>("first");
    QTest::addColumn<std::vector<Page>>("second");
    QTest::addColumn<bool>("same");

    const Json a = panel_data(2);
    // Copies of `a`, each with one change, so that a differing key can only come from that change.
    // The first bore stands at x = 100 in panel_data.
    Json moved = a;
    moved["taladros"][0]["x"] = 101;
    Json as_float = a;
    as_float["lpx"] = 600.0;
    const Page p1 = page(a, "MEC-01", "LATERAL");
    const Page p2 = page(panel_data(3), "MEC-02", "");

    // The copied page holds its Json at another address, so equal keys show that the contents
    // count and not the pointers.
    QTest::newRow("same inputs, copied") << std::vector<Page>{p1, p2}
                                         << std::vector<Page>{page(a, "MEC-01", "LATERAL"), p2} << true;
    QTest::newRow("one bore moved") << std::vector<Page>{p1} << std::vector<Page>{page(moved, "MEC-01", "LATERAL")}
                                    << false;
    // The number is equal but its type is not, integer against floating point, and the key must
    // tell them apart.
    QTest::newRow("600 against 600.0") << std::vector<Page>{p1}
                                       << std::vector<Page>{page(as_float, "MEC-01", "LATERAL")} << false;
    QTest::newRow("another id") << std::vector<Page>{p1} << std::vector<Page>{page(a, "MEC-10", "LATERAL")} << false;
    QTest::newRow("another label") << std::vector<Page>{p1} << std::vector<Page>{page(a, "MEC-01", "lateral")} << false;
    // Joined without a boundary, both pairs would read "MEC-01X".
    QTest::newRow("text moved across the id and label")
        << std::vector<Page>{page(a, "MEC-0", "1X")} << std::vector<Page>{page(a, "MEC-01", "X")} << false;
    QTest::newRow("pages swapped") << std::vector<Page>{p1, p2} << std::vector<Page>{p2, p1} << false;
    // The repeated page must count, although it adds no new content.
    QTest::newRow("one page against two") << std::vector<Page>{p1} << std::vector<Page>{p1, p1} << false;
}

void TestDrawingCache::keysFollowExactInputs()
{
    QFETCH(std::vector<Page>, first);
    QFETCH(std::vector<Page>, second);
    QFETCH(bool, same);
    QCOMPARE(key_of(first) == key_of(second), same);
}

void TestDrawingCache::hitDrawsNothing()
{
    PlanoCache cache;
    const Json datos = panel_data(4);
    const std::vector<DrawingPageInput> pages{{&datos, QStringLiteral("MEC-01"), QStringLiteral("LATERAL")}};
    const Result<QByteArray> first = documento_plano(pages, &cache);
    QVERIFY(first.ok());
    QCOMPARE(cache.stats().misses, 1);
    QCOMPARE(cache.stats().hits, 0);

    const Result<QByteArray> second = documento_plano(pages, &cache);
    QVERIFY(second.ok());
    QCOMPARE(cache.stats().hits, 1);
    QCOMPARE(cache.stats().misses, 1);
    QCOMPARE(second.value(), first.value());

    // Same data and id, with only the label changed: this must be drawn and kept as a second entry
    // beside the first.
    const std::vector<DrawingPageInput> relabelled{{&datos, QStringLiteral("MEC-01"), QStringLiteral("PUERTA")}};
    QVERIFY(documento_plano(relabelled, &cache).ok());
    QCOMPARE(cache.stats().misses, 2);
    QCOMPARE(cache.stats().entries, 2);
}

void TestDrawingCache::failedDrawingNotKept()
{
    PlanoCache cache;
    // A list instead of a map, so the drawing fails.
    const Json bad = Json::array({1, 2});
    const std::vector<DrawingPageInput> pages{{&bad, QStringLiteral("MEC-01"), {}}};
    QVERIFY(!documento_plano(pages, &cache).ok());
    QVERIFY(!documento_plano(pages, &cache).ok()); // drawn (and failing) again, not answered from the cache
    QCOMPARE(cache.stats().misses, 2);
    QCOMPARE(cache.stats().entries, 0);
}

void TestDrawingCache::boundedLeastRecentFirst()
{
    // A bound of 1000 bytes holds two documents of 400, but not three.
    PlanoCache cache(1000);
    const QByteArray doc(400, 'x');
    cache.insert("a", doc);
    cache.insert("b", doc);
    // The lookup itself renews the entry; without it "a" would be the oldest and would go in place
    // of "b".
    QVERIFY(cache.find("a")); // "a" is now the most recent
    cache.insert("c", doc); // 1200 bytes: the least recent, "b", goes
    QVERIFY(cache.find("a"));
    QVERIFY(!cache.find("b"));
    QVERIFY(cache.find("c"));
    QCOMPARE(cache.stats().bytes, 800);

    cache.insert("huge", QByteArray(1001, 'y')); // larger than the bound: not kept, nothing evicted
    QVERIFY(!cache.find("huge"));
    QCOMPARE(cache.stats().entries, 2);

    // With "c" still there the total would be 900 + 400 = 1300, so "c" has to go. The old 400
    // bytes of "a" must no longer be counted.
    cache.insert("a", QByteArray(900, 'z')); // replaced in place; the others give way
    QCOMPARE(cache.find("a")->size(), 900);
    QVERIFY(cache.stats().bytes <= 1000);
}

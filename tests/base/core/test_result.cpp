#include "test_core.h"

#include "base/core/result.h"
#include "base/settings/logger.h"

#include <QTest>

#include <exception>

namespace {

enum class Way { ConstValue, Value, MovedValue, Arrow };

// Reads the value of `r` the way asked and returns what a caught exception
// would put in the user's message (empty when nothing was thrown).
QString caught_text(Result<QString> &r, Way way)
{
    try {
        switch (way) {
        case Way::ConstValue: return std::as_const(r).value();
        case Way::Value: return r.value();
        case Way::MovedValue: return std::move(r).value();
        case Way::Arrow: return QString::number(r->size());
        }
    } catch (const std::exception &e) {
        return QStringLiteral("caught: ") + QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

void TestResult::wrongUnwrapNamesTheError_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("error");
    const QString unreadable = QStringLiteral("No se pudo leer «reporte general zq.txt»: permiso denegado");
    QTest::newRow("const value()") << int(Way::ConstValue) << unreadable;
    QTest::newRow("value()") << int(Way::Value) << unreadable;
    QTest::newRow("moved value()") << int(Way::MovedValue) << unreadable;
    QTest::newRow("->") << int(Way::Arrow) << unreadable;
    QTest::newRow("failure without a text") << int(Way::Value) << QString();
}

// A failed result read as if it held a value: what reaches a message is the
// result's own error (never the standard library's bad_variant_access), and
// the log has the fault at the line that read it.
void TestResult::wrongUnwrapNamesTheError()
{
    QFETCH(int, way);
    QFETCH(QString, error);
    vdlog::Capture capture;
    Result<QString> r = Result<QString>::failure(error);
    const QString text = caught_text(r, Way(way));
    const QString expected =
        error.isEmpty() ? QStringLiteral("Error interno: se leyó el valor de un resultado fallido") : error;
    QCOMPARE(text, QStringLiteral("caught: ") + expected);
    QVERIFY(!text.contains(QLatin1String("variant")));
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().startsWith(QStringLiteral("ERROR - Comprobación fallida: ok() (")),
             qPrintable(lines.front()));
    // value() names its caller; -> can only name itself.
    if (Way(way) != Way::Arrow)
        QVERIFY2(lines.front().contains(QLatin1String("test_result.cpp:")), qPrintable(lines.front()));
}

void TestResult::readingAnOkResultLogsNothing()
{
    vdlog::Capture capture;
    Result<QString> r(QStringLiteral("Obra - Melamina Blanca 18mm.xlsx"));
    QCOMPARE(caught_text(r, Way::Arrow), QStringLiteral("32"));
    QCOMPARE(caught_text(r, Way::ConstValue), QStringLiteral("Obra - Melamina Blanca 18mm.xlsx"));
    QCOMPARE(caught_text(r, Way::MovedValue), QStringLiteral("Obra - Melamina Blanca 18mm.xlsx"));
    QVERIFY(capture.lines().isEmpty());
    QVERIFY(r.error().isEmpty());
}

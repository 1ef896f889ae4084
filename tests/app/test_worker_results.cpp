/*
 * Checks how take_result unpacks the QVariant that carries a worker's result. A payload of the
 * wrong type must give a result that reads as failed and one ERROR line naming both types; a right
 * one must arrive intact with nothing logged. The rows give the expected type as text, the test
 * turns that text into a template argument, and take_fails unpacks the payload and hands back the
 * type's registered name for the comparison with the log.
 */
#include "tests.h"

#include "app/worker_signals.h"
#include "app/workers.h"
#include "base/settings/logger.h"

#include <QTest>

namespace {

const QString kWrongType = QStringLiteral("Comprobación fallida: resultado de tipo ");

// What the receivers see of each result type: whether it reads as a success.
template <class T>
bool succeeded(const T &result)
{
    // Needs a "success" member, which Json and QStringList lack; the two plain overloads below win
    // for those types.
    return result.success;
}
bool succeeded(const Json &record)
{
    return !record.is_null();
}
bool succeeded(const QStringList &names)
{
    return !names.isEmpty();
}

// The log line names the function that took the payload, and the test searches it for
// "take_fails", so this name is part of the check.
template <class T>
bool take_fails(const QVariant &payload, QString *type_name)
{
    *type_name = QString::fromLatin1(QMetaType::fromType<T>().name());
    return !succeeded(take_result<T>(payload));
}

// Json's meta-type name is nlohmann's full template name.
QString json_type_name()
{
    return QString::fromLatin1(QMetaType::fromType<Json>().name());
}

} // namespace

// A payload of another type than the receiver takes used to become a default
// "failed" result with nothing said: now the log names both types.
void TestWorkerResults::wrongPayloadIsLoggedAndFails_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QVariant>("payload");
    QTest::addColumn<QString>("got");
    LoadReportResult load;
    load.success = true;
    QuotePdfResult pdf;
    pdf.success = true;
    const auto row = [](const char *name, const char *expected, const QVariant &payload, const char *got) {
        QTest::newRow(name) << QString::fromUtf8(expected) << payload << QString::fromUtf8(got);
    };
    row("import result as a project open's", "ProjectLoadResult", QVariant::fromValue(load), "LoadReportResult");
    row("proposal PDF result as an import's", "LoadReportResult", QVariant::fromValue(pdf), "QuotePdfResult");
    row("text as a proposal PDF result", "QuotePdfResult", QVariant(QStringLiteral("x")), "QString");
    // An invalid QVariant has no type to name; the log says "vacío" in its place.
    row("nothing as a service record", "Json", QVariant(), "vacío");
    QTest::newRow("a record as export names")
        << QStringLiteral("QStringList") << QVariant::fromValue(Json::object({{"a", 1}})) << json_type_name();
}

void TestWorkerResults::wrongPayloadIsLoggedAndFails()
{
    QFETCH(QString, expected);
    QFETCH(QVariant, payload);
    QFETCH(QString, got);
    vdlog::Capture log;
    bool failed = false;
    QString expected_name;
    // A template argument cannot come from a row's text, hence this chain. A type without its own
    // branch falls through to QStringList and is then caught by the name comparison below.
    if (expected == u"LoadReportResult")
        failed = take_fails<LoadReportResult>(payload, &expected_name);
    else if (expected == u"ProjectLoadResult")
        failed = take_fails<ProjectLoadResult>(payload, &expected_name);
    else if (expected == u"QuotePdfResult")
        failed = take_fails<QuotePdfResult>(payload, &expected_name);
    else if (expected == u"Json")
        failed = take_fails<Json>(payload, &expected_name);
    else
        failed = take_fails<QStringList>(payload, &expected_name);
    // Json is left out because its registered name is the long template name, not the row's short
    // one.
    if (expected != u"Json")
        QCOMPARE(expected_name, expected);
    QVERIFY(failed);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.contains(kWrongType + got + QStringLiteral(" en lugar de ") + expected_name),
             qPrintable(log.lines().join(u'\n')));
    QVERIFY2(log.contains(QStringLiteral("take_fails")), qPrintable(log.lines().join(u'\n'))); // the receiver
    QVERIFY(log.lines().first().startsWith(QStringLiteral("ERROR")));
}

void TestWorkerResults::rightPayloadPassesQuietly()
{
    vdlog::Capture log;
    LoadReportResult load;
    load.success = true;
    load.filepath = QStringLiteral("/obra/reporte general zq.txt");
    const LoadReportResult taken = take_result<LoadReportResult>(QVariant::fromValue(load));
    QVERIFY(taken.success);
    QCOMPARE(taken.filepath, load.filepath);
    QCOMPARE(take_result<QStringList>(QVariant(QStringList{QStringLiteral("Melamina")})),
             QStringList{QStringLiteral("Melamina")});
    QVERIFY(take_result<Json>(QVariant::fromValue(Json::object({{"version", "2.5.0"}})))["version"] == Json("2.5.0"));
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(u'\n')));
}

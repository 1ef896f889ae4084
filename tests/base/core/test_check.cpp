#include "test_core.h"

#include "base/core/check.h"
#include "base/settings/logger.h"

#include <QTest>

// base/core stands below the logger: the logger puts itself behind the check
// when the program is loaded, and a failed check is an error line of the log.
void TestCheck::failedCheckIsAnErrorLineOfTheLog()
{
    vdlog::Capture capture;
    const int pieces = 0;
    QVERIFY(VD_CHECK(pieces == 0));
    QVERIFY(capture.lines().isEmpty());
    const int line = __LINE__ + 1;
    QVERIFY(!VD_CHECK(pieces > 0));
    QCOMPARE(capture.lines(),
             QStringList{QStringLiteral("ERROR - Comprobación fallida: pieces > 0 (%1:%2)")
                             .arg(QString::fromUtf8(__FILE__))
                             .arg(line)});
}

/*
 * Checks the label that create_image_label builds, either a scaled picture or a fallback text, and
 * the line from create_h_line. The scaling rows write their own PNG files, while another test
 * reads a picture from a compiled resource file. main() then runs this suite and the two for
 * LaidOutLabel and polish holding under one QApplication.
 */
#include "base/theme/theme.h"
#include "gui/theme/widget_functions.h"
#include "support/test_env.h"
#include "support/test_main.h"
#include "test_laid_out_label.h"
#include "test_polish_hold.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QResource>
#include <QTest>

#include <memory>

class TestWidgetFunctions : public QObject
{
    Q_OBJECT
private:
    // Writes a plain red PNG of the given size and returns its path. The size is part of the name,
    // so different sizes do not overwrite each other.
    QString picture(const TestEnv &env, int w, int h)
    {
        const QString path = env.file(QStringLiteral("p%1x%2.png").arg(w).arg(h));
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(path);
        return path;
    }

private slots:
    void fallbackText()
    {
        // Created without a parent, so the test owns the label and the unique_ptr deletes it.
        std::unique_ptr<QLabel> label(
            create_image_label(QStringLiteral("/no/existe.png"), QStringLiteral("[ ISOLOGO ]"), 80, 80));
        QCOMPARE(label->text(), QStringLiteral("[ ISOLOGO ]"));
        QVERIFY(label->pixmap().isNull());
        QCOMPARE(label->styleSheet(),
                 QStringLiteral("font-size: ") + METRICS.FONT_SIZE_H2
                     + QStringLiteral("; font-weight: bold; color: #40684D;"));
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QVERIFY(label->parent() == nullptr);
    }

    void fallbackFollowsCalibratedMetrics()
    {
        // METRICS is shared by the whole process, so a copy is kept to put back.
        const ThemeMetrics saved = METRICS;
        METRICS.calibrate_to_screen(700);
        std::unique_ptr<QLabel> label(create_image_label(QString(), QStringLiteral("ZQ"), 10, 10));
        // Restored before the check, because a failing QVERIFY returns at once and would leave
        // later tests with the calibrated sizes. The label keeps the style text it was built with.
        METRICS = saved;
        QVERIFY(label->styleSheet().startsWith(QStringLiteral("font-size: 11pt;")));
    }

    void scaling_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSize>("shown");
        // The smaller ratio decides: 80/200 = 0.4 against 80/100 = 0.8, so 200x100 becomes 80x40.
        QTest::newRow("wide picture shrinks") << 200 << 100 << QSize(80, 40);
        QTest::newRow("small picture is enlarged") << 40 << 40 << QSize(80, 80);
        // Here the height limits: 80/200 = 0.4 gives 20x80.
        QTest::newRow("tall picture") << 50 << 200 << QSize(20, 80);
    }

    void scaling()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSize, shown);
        TestEnv env;
        QWidget parent;
        // The parent owns this label and deletes it, so no unique_ptr is used.
        QLabel *label = create_image_label(picture(env, w, h), QStringLiteral("ZQ"), 80, 80, &parent);
        QCOMPARE(label->parent(), &parent);
        QCOMPARE(label->pixmap().size(), shown);
        QVERIFY(label->text().isEmpty());
        QCOMPARE(label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
        // The pixmap already has its final size; the label must not stretch it again.
        QVERIFY(!label->hasScaledContents());
        QCOMPARE(label->minimumSize(), QSize(0, 0));
    }

    void resourcePicture()
    {
        // Paths beginning with ":/" resolve only once the resource file is registered, so this
        // comes first.
        QVERIFY(QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc")));
        std::unique_ptr<QLabel> label(
            create_image_label(QStringLiteral(":/assets/isologo.png"), QStringLiteral("[ ISOLOGO ]"), 80, 80));
        QVERIFY(!label->pixmap().isNull());
        QVERIFY(label->pixmap().width() <= 80 && label->pixmap().height() <= 80);
        // Together with the upper limits above, this shows the picture fills the box in at least
        // one direction, whatever its proportions.
        QVERIFY(label->pixmap().width() == 80 || label->pixmap().height() == 80);
    }

    void hLine()
    {
        std::unique_ptr<QFrame> line(create_h_line());
        QVERIFY(line->parent() == nullptr);
        QCOMPARE(line->frameShape(), QFrame::HLine);
        QCOMPARE(line->frameShadow(), QFrame::Sunken);
        QCOMPARE(line->styleSheet(), QStringLiteral("background-color: #E5E7EB; border: none; max-height: 1px;"));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestWidgetFunctions>(), vd_test::test_class<TestLaidOutLabel>(),
                         vd_test::test_class<TestPolishHold>()});
}

#include "test_widget_functions.moc"

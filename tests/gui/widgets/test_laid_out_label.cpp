/*
 * Paints a LaidOutLabel off screen and compares it with a plain QLabel given the same text, font,
 * palette and size. painted() prepares a label and grabs its image; ink() and colour_ink() reduce
 * that image to bounding boxes, so mostly places are compared and not exact pixels. The disabled
 * emoji is the exception: it is compared pixel for pixel.
 */
#include "test_laid_out_label.h"

#include "gui/theme/laid_out_label.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// Sets all three colour groups, so the result does not depend on whether the label counts as
// active.
QPalette black_on_white()
{
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::WindowText, Qt::black);
    }
    // Comes after the loop, which would otherwise put black back over this grey.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9C, 0xA3, 0xAF));
    return palette;
}

// Format_RGB32 makes every pixel opaque, so pixel() can be compared directly with qRgb(255, 255,
// 255).
QImage grabbed(QLabel &label)
{
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Changes the label it is given and leaves it so, which lets a test alter one property afterwards
// and call grabbed() alone. The filled white background is what ink() counts as empty.
QImage painted(QLabel &label, const QString &text, Qt::Alignment alignment)
{
    QFont font = label.font();
    font.setPixelSize(15);
    label.setFont(font);
    label.setPalette(black_on_white());
    label.setAutoFillBackground(true);
    label.setAlignment(alignment);
    label.setText(text);
    label.resize(460, 40);
    return grabbed(label);
}

// Unites a 1x1 rectangle for each pixel that is not pure white, faint antialiased edges included.
// An image with no ink gives a null rectangle, for which isEmpty() is true.
QRect ink(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Slight tints still count as grey: for #9CA3AF the channels differ by 7 and 12, well under 40.
bool coloured(QRgb pixel)
{
    return std::abs(qRed(pixel) - qGreen(pixel)) > 40 || std::abs(qGreen(pixel) - qBlue(pixel)) > 40;
}

// The bounding box of the coloured (emoji) pixels.
QRect colour_ink(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (coloured(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

void TestLaidOutLabel::paintsWhereALabelPaints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("colourful"); // the hole and the minus are drawn in greys
    QTest::newRow("title") << QStringLiteral("🗂️ Planos de Mecanizado CNC")
                           << int(Qt::AlignLeft | Qt::AlignVCenter) << true;
    QTest::newRow("emoji alone, centred") << QStringLiteral("📄") << int(Qt::AlignCenter) << true;
    QTest::newRow("summary") << QStringLiteral("1850.5 x 583 mm   🕳️ 5 Taladro(s) ➖ 3 Ranura/Corte(s)")
                             << int(Qt::AlignLeft | Qt::AlignVCenter) << false;
    QTest::newRow("plain, right") << QStringLiteral("Sin mecanizados") << int(Qt::AlignRight | Qt::AlignVCenter)
                                  << false;
}

void TestLaidOutLabel::paintsWhereALabelPaints()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(bool, colourful);
    QLabel plain;
    LaidOutLabel laid;
    const QImage expected = painted(plain, text, Qt::Alignment(alignment));
    const QImage actual = painted(laid, text, Qt::Alignment(alignment));
    const QRect want = ink(expected);
    const QRect got = ink(actual);
    // Without this check, two labels that painted nothing would have equal boxes and pass.
    QVERIFY(!want.isEmpty());
    // Each edge may be off by one pixel, so a shift and a change of size are both caught.
    const auto near = [](const QRect &a, const QRect &b) {
        return std::abs(a.left() - b.left()) <= 1 && std::abs(a.right() - b.right()) <= 1
            && std::abs(a.top() - b.top()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
    };
    QVERIFY2(near(want, got),
             qPrintable(QStringLiteral("label ink %1,%2 %3x%4, laid-out ink %5,%6 %7x%8")
                            .arg(want.x())
                            .arg(want.y())
                            .arg(want.width())
                            .arg(want.height())
                            .arg(got.x())
                            .arg(got.y())
                            .arg(got.width())
                            .arg(got.height())));
    const QRect want_colour = colour_ink(expected);
    const QRect got_colour = colour_ink(actual);
    // The reference is checked first: a font that draws the emoji without colour fails here,
    // before the laid-out label is judged.
    QCOMPARE(!want_colour.isEmpty(), colourful);
    QCOMPARE(!got_colour.isEmpty(), colourful);
    if (colourful)
        QVERIFY(near(want_colour, got_colour));
}

void TestLaidOutLabel::disabledGreysTheTextNotTheEmoji()
{
    LaidOutLabel label;
    const QImage enabled = painted(label, QStringLiteral("📄 Exportación"), Qt::AlignLeft | Qt::AlignVCenter);
    label.setEnabled(false);
    // Grabs without calling painted() again, so the enabled state is the only difference between
    // the two images.
    const QImage disabled = grabbed(label);
    const QRect emoji = colour_ink(enabled);
    QVERIFY(!emoji.isEmpty());
    QCOMPARE(disabled.copy(emoji), enabled.copy(emoji));
    // The text, right of the emoji: black when enabled, never darker than the grey when disabled.
    const auto darkest = [&](const QImage &image) {
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = emoji.right() + 2; x < image.width(); ++x)
                least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    QVERIFY(darkest(enabled) < 40);
    // The grey value of #9CA3AF is (156*11 + 163*16 + 175*5) / 32 = 162, so nothing darker than
    // 160 may appear.
    QVERIFY(darkest(disabled) >= qGray(qRgb(0x9C, 0xA3, 0xAF)) - 2);
    // Shows that some text is still painted; a blank area would give 255.
    QVERIFY(darkest(disabled) < 250);
}

void TestLaidOutLabel::newTextIsLaidOutAgain()
{
    LaidOutLabel label;
    const QImage first = painted(label, QStringLiteral("🗂️ Uno"), Qt::AlignLeft | Qt::AlignVCenter);
    const QImage longer = painted(label, QStringLiteral("🗂️ Uno, dos y tres"), Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(ink(longer).width() > ink(first).width() + 20);
    QFont bigger = label.font();
    bigger.setPixelSize(24);
    // The text is not set again, so the layout has to follow the font change by itself.
    label.setFont(bigger);
    const QImage big = grabbed(label);
    QVERIFY(ink(big).height() > ink(longer).height() + 4);
}

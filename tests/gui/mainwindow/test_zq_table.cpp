/*
 * Checks the piece grid on its own: its twenty columns, the text a cell shows, how columns widen,
 * how ticks follow the selection, and the header colours. The tests fill a table through
 * update_table and read back items, widths and signals. Column 0 holds the tick, so value n of a
 * PieceRow appears in column n + 1. An update rebuilds the rows and drops ticks and selection,
 * while data columns that are wider than needed keep their width.
 */
#include "test_mainwindow.h"

#include "gui/mainwindow/color_group_header.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/mainwindow/zq_table.h"
#include "scripted_prompts.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {

// One visible character keeps cells from showing the dash for empty values, and is short enough
// that headers and default widths decide the column sizes.
PieceRow row_of(const QString &fill = QStringLiteral("x"))
{
    return filled_row(fill);
}

QList<int> widths(const ZQTable &t)
{
    QList<int> w;
    for (int c = 0; c < t.columnCount(); ++c)
        w << t.columnWidth(c);
    return w;
}

} // namespace

void TestZQTable::headersAndDefaults()
{
    ZQTable t;
    QCOMPARE(t.columnCount(), 20);
    QCOMPARE(t.headers.size(), 20);
    // "Lado" heads two columns, and "Cant" and "Cant." differ by a dot, so columns have to be
    // addressed by index and not by header text.
    QCOMPARE(t.headers.at(12), QStringLiteral("Lado"));
    QCOMPARE(t.headers.at(14), QStringLiteral("Lado"));
    QCOMPARE(t.headers.at(2), QStringLiteral("Cant"));
    QCOMPARE(t.headers.at(13), QStringLiteral("Cant."));
    QCOMPARE(t.model()->headerData(19, Qt::Horizontal).toString(), QStringLiteral("Etiqueta / Referencia"));
    // The default widths are the floor of every width pass, the fresh grid's included.
    const QList<int> defaults = {40, 140, 40, 50, 50, 50, 50, 45, 30, 30, 30, 30, 50, 40, 40, 40, 40, 40, 130, 220};
    for (int c = 0; c < 20; ++c) {
        QCOMPARE(ZQTable::kDefaultWidths[c], defaults.at(c));
        // The comparison is "at least" because a header may need more than the default: column 3
        // has a default of 50 but stands at 82 after an empty update.
        QVERIFY(t.columnWidth(c) >= defaults.at(c));
    }
    QCOMPARE(t.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(t.horizontalHeader()->sectionResizeMode(7), QHeaderView::Interactive);
    QVERIFY(qobject_cast<ColorGroupHeader *>(t.horizontalHeader()));
    QVERIFY(!t.verticalHeader()->isVisible() || t.verticalHeader()->isHidden());
    QCOMPARE(t.verticalHeader()->defaultSectionSize(), METRICS.TABLE_ROW_HEIGHT);
    QCOMPARE(t.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(t.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(t.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(t.alternatingRowColors());
    // Ticks and selection are reported as grid row numbers. Sorting would detach those numbers
    // from the order of the list given to update_table.
    QVERIFY(!t.isSortingEnabled());
}

void TestZQTable::displayRules_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << QString() << QStringLiteral("-");
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("-");
    // Text made only of blanks or tabs counts as empty, yet " C01 " below keeps its blanks:
    // trimming decides about the dash and does not alter what is shown.
    QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("-");
    QTest::newRow("tab") << QStringLiteral("\t") << QStringLiteral("-");
    // Zero is a real value and must not turn into a dash.
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("integer") << QStringLiteral("600") << QStringLiteral("600");
    QTest::newRow("surrounding blanks kept") << QStringLiteral(" C01 ") << QStringLiteral(" C01 ");
    QTest::newRow("text") << QStringLiteral("Melamina 18mm") << QStringLiteral("Melamina 18mm");
}

void TestZQTable::displayRules()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    ZQTable t;
    PieceRow row = row_of();
    // Value 7 lands in column 8, because the tick takes column 0.
    row[7] = value;
    t.update_table({row});
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(t.item(0, 8)->text(), shown);
    QCOMPARE(t.item(0, 1)->text(), QStringLiteral("x"));
    QTableWidgetItem *tick = t.item(0, 0);
    QVERIFY(tick);
    QCOMPARE(tick->text(), QString());
    QCOMPARE(tick->checkState(), Qt::Unchecked);
    // The editable flag is absent: the user can tick the cell but not type into it.
    QCOMPARE(tick->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
}

void TestZQTable::alignments()
{
    ZQTable t;
    t.update_table({row_of()});
    for (int c = 1; c < 20; ++c) {
        const bool left = c == 1 || c == 18 || c == 19;
        QCOMPARE(t.item(0, c)->textAlignment(), int(left ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter));
    }
}

void TestZQTable::emptyUpdateWidths()
{
    ZQTable t;
    t.update_table({});
    QCOMPARE(t.rowCount(), 0);
    // With no rows, the header alone sets the width: 7.5 px per character, rounded down, plus 30,
    // but not below the default. Seven characters give 52 + 30 = 82. The last header has 21
    // characters and needs 187, so its default of 220 wins.
    QCOMPARE(widths(t),
             (QList<int>{40, 150, 60, 82, 82, 67, 67, 60, 45, 45, 45, 45, 60, 67, 60, 60, 60, 52, 135, 220}));
    // A width of 300 exceeds the 82 this column needs, so the next update leaves it alone.
    t.setColumnWidth(3, 300);
    t.update_table({});
    QCOMPARE(t.columnWidth(3), 300);
}

void TestZQTable::widthRule_data()
{
    QTest::addColumn<int>("index"); // PieceRow value index
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("width"); // of column index + 1
    // 25 characters need 187 + 30 = 217, which is under the default of 220. One more character
    // gives 195 + 30 = 225 and the column starts to grow.
    QTest::newRow("label 25 chars") << 18 << 25 << 220;
    QTest::newRow("label 26 chars") << 18 << 26 << 225;
    QTest::newRow("material 20 chars") << 0 << 20 << 180;
    // The longer of header and value counts: "Cant" has four characters and gives 30 + 30 = 60,
    // while the single character would need only 37.
    QTest::newRow("one char counts the header") << 1 << 1 << 60;
    QTest::newRow("odd length floors") << 2 << 9 << 97; // 9 * 7.5 = 67.5 -> 67 + 30
}

void TestZQTable::widthRule()
{
    QFETCH(int, index);
    QFETCH(int, length);
    QFETCH(int, width);
    ZQTable t;
    PieceRow row = row_of();
    row[size_t(index)] = QString(length, u'a');
    t.update_table({row});
    QCOMPARE(t.columnWidth(index + 1), width);
    QCOMPARE(t.columnWidth(0), 40);
}

void TestZQTable::widthsNeverShrink()
{
    ZQTable t;
    PieceRow wide = row_of();
    wide[0] = QString(40, u'm');
    wide[18] = QString(50, u'e');
    t.update_table({wide});
    const QList<int> after_long = widths(t);
    // The second list needs less room than the first, so an unchanged result shows that widths are
    // carried over and not computed afresh.
    t.update_table({row_of()});
    QCOMPARE(widths(t), after_long);
}

void TestZQTable::userNarrowedColumnWidensAgain()
{
    ZQTable t;
    t.update_table({row_of()});
    t.setColumnWidth(1, 60); // dragged narrower
    t.setColumnWidth(7, 400); // dragged wider
    t.setColumnWidth(0, 90);
    // The update raises column 1 to the 150 it needs and keeps column 7 at 400, but sets the tick
    // column back to exactly 40, even from a larger width.
    t.update_table({row_of()});
    QCOMPARE(t.columnWidth(1), 150);
    QCOMPARE(t.columnWidth(7), 400);
    QCOMPARE(t.columnWidth(0), 40);
}

void TestZQTable::tickFollowsSelection()
{
    ZQTable t;
    t.update_table(std::vector<PieceRow>(10, row_of()));
    QSignalSpy spy(&t, &ZQTable::sig_row_selected);
    // Ticking by hand neither selects the row nor emits sig_row_selected: the spy counts two
    // signals below, one for each selectRow call.
    t.item(7, 0)->setCheckState(Qt::Checked); // by hand
    t.selectRow(2);
    QCOMPARE(t.get_checked_rows(), (QList<int>{2, 7}));
    // Selecting row 5 takes back the tick that selection gave row 2. Row 7 was ticked by hand and
    // not selected, so it keeps its tick.
    t.selectRow(5);
    QCOMPARE(t.get_checked_rows(), (QList<int>{5, 7}));
    QCOMPARE(t.last_checked_row(), 5);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).first().toInt(), 5);
    // Unticked by hand, then another row selected: only the new row gains a tick.
    t.item(5, 0)->setCheckState(Qt::Unchecked);
    t.selectRow(1);
    QCOMPARE(t.get_checked_rows(), (QList<int>{1, 7}));
}

void TestZQTable::handTickedRowSelectedThenLeft()
{
    ZQTable t;
    t.update_table(std::vector<PieceRow>(6, row_of()));
    t.item(3, 0)->setCheckState(Qt::Checked);
    // Selecting a row that was ticked by hand makes its tick belong to the selection, so moving on
    // to row 4 clears it.
    t.selectRow(3);
    t.selectRow(4);
    QCOMPARE(t.get_checked_rows(), (QList<int>{4}));
}

void TestZQTable::clearingSelectionEmitsMinusOne()
{
    ZQTable t;
    t.update_table(std::vector<PieceRow>(4, row_of()));
    t.selectRow(1);
    // The spy is attached after the first selection, so its single signal comes from clearing. The
    // value -1 stands for no row.
    QSignalSpy spy(&t, &ZQTable::sig_row_selected);
    t.clearSelection();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), -1);
    QVERIFY(t.get_checked_rows().isEmpty());
    QCOMPARE(t.last_checked_row(), -1);
}

void TestZQTable::checkedRowsAscendingAndResetByUpdate()
{
    ZQTable t;
    t.update_table(std::vector<PieceRow>(10, row_of()));
    // The rows are ticked out of order to show that the result is sorted by row and not by time of
    // ticking.
    for (int r : {9, 2, 5})
        t.item(r, 0)->setCheckState(Qt::Checked);
    QCOMPARE(t.get_checked_rows(), (QList<int>{2, 5, 9}));
    QSignalSpy spy(&t, &ZQTable::sig_row_selected);
    // Gives the rebuild a selection to drop. Unlike clearSelection, the rebuild does so without
    // emitting -1, so the spy holds only this call's signal.
    t.selectRow(4);
    t.update_table(std::vector<PieceRow>(10, row_of()));
    QVERIFY(t.get_checked_rows().isEmpty());
    QVERIFY(t.selectedItems().isEmpty());
    QCOMPARE(t.last_checked_row(), -1);
    QCOMPARE(spy.count(), 1); // the rebuild raises no selection notice
}

void TestZQTable::headerColours()
{
    ColorGroupHeader header;
    const QString expected[] = {
        theme_text(C_SURFACE_BG),   theme_text(C_TABLE_GROUP1), theme_text(C_TABLE_GROUP1), theme_text(C_TABLE_GROUP2),
        theme_text(C_TABLE_GROUP2), theme_text(C_TABLE_GROUP3), theme_text(C_TABLE_GROUP3), theme_text(C_TABLE_GROUP3),
        theme_text(C_TABLE_GROUP4), theme_text(C_TABLE_GROUP4), theme_text(C_TABLE_GROUP4), theme_text(C_TABLE_GROUP4),
        theme_text(C_TABLE_GROUP5), theme_text(C_TABLE_GROUP5), theme_text(C_TABLE_GROUP6), theme_text(C_TABLE_GROUP6),
        theme_text(C_TABLE_GROUP6), theme_text(C_TABLE_GROUP6), theme_text(C_TABLE_GROUP7), theme_text(C_TABLE_GROUP8)};
    for (int s = 0; s < 20; ++s)
        QCOMPARE(header.section_color(s), QColor(expected[s]));
    // Sections outside 0 to 19, on either side, fall back to the plain surface colour that section
    // 0 also has.
    QCOMPARE(header.section_color(25), QColor(theme_text(C_SURFACE_BG)));
    QCOMPARE(header.section_color(-1), QColor(theme_text(C_SURFACE_BG)));

    // Painted, not styled: a grabbed header shows the group colour of each section.
    ZQTable t;
    // Section 9 must lie inside the visible header to be grabbed; at the widths of an empty grid
    // it starts at 653 px.
    t.resize(1400, 300);
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    const QImage image = t.horizontalHeader()->grab().toImage();
    // Samples a pixel just inside the left edge of section 9, which belongs to the fourth colour
    // group.
    const int x = t.horizontalHeader()->sectionViewportPosition(9) + 3;
    QCOMPARE(QColor(image.pixel(x, 3)), QColor(theme_text(C_TABLE_GROUP4)));
}

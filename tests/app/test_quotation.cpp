#include "tests.h"

#include "base/pricing/quotation_engine.h"
#include "controller_fixture.h"
#include "gui/mainwindow/main_window.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/quotation_phase.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

// The quotation page gets the controller's one engine; its catalogue works on
// that engine's store and speaks through the window's prompts.
void TestQuotation::pageGetsTheOneEngine()
{
    ControllerFixture f;
    QuotationEngine &engine = f.ctl().quotation_engine();
    QCOMPARE(engine.price_manager.db_path(), f.env.user_folder() + QStringLiteral("/prices_db.json"));
    QuotationPhase *page = f.ui().page_phase3;
    QVERIFY(!page->quotation_engine());

    f.ctl().handle_quote();
    QCOMPARE(page->quotation_engine(), &engine);
    QCOMPARE(f.ui().content_stack->currentWidget(), page);

    const PriceManager *listed = nullptr;
    page->run_catalog = [&listed](CatalogDialog &d) {
        listed = d.price_manager;
        d.edit_row(); // nothing chosen: a box
        d.reject();
        return d.result();
    };
    QTest::mouseClick(page->btn_catalog, Qt::LeftButton);
    QCOMPARE(listed, &engine.price_manager);
    QCOMPARE(f.prompts.box_texts(), QStringList{QStringLiteral("Atención|Seleccione un insumo para editar.")});
}

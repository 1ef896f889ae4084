// quotation_shot OUT_DIR [--height H] [--window WxH] [--modules FILE.json] [--logo IMAGE] [--banks] [--pdf OUT.pdf]
// Shows the quotation page as on a screen H pixels high (its density tier),
// the whole screen wide or, with --window, as in a main window of W × H (the
// page gets what the tier's sidebar leaves), with saved modules from FILE.json imported into the proposal, edits a few
// fields through the view as a user would, and writes OUT_DIR/internal.png
// and OUT_DIR/proposal.png; --logo clicks "Elegir logo..." and answers the
// window's file picker that opens with IMAGE (the picker as OUT_DIR/logo_picker.png);
// --banks types two bank accounts into the view (the second after "+ Agregar
// Cuenta") and turns the mouse wheel over the left panel until it ends
// (OUT_DIR/proposal_banks.png); with --pdf also the proposal PDF.
#include "base/core/json.h"
#include "base/pricing/quotation_engine.h"
#include "base/proposal/pdf_quote.h"
#include "base/proposal/proposal_model.h"
#include "base/settings/logger.h"
#include "base/settings/saved_modules_store.h"
#include "base/theme/theme.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/import_module_dialog.h"
#include "gui/quotation/quotation_phase.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QQuickItem>
#include <QQuickWidget>
#include <QResource>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

QString arg_after(QStringList &args, const QString &name, const QString &fallback = QString())
{
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

void pump_view()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(30);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QT_QUICK_BACKEND", "software");
    const ShotUserFolders folders;
    QApplication app(argc, argv);
    install_qt_spanish_translations();
    load_app_resources();
    QStringList args = app.arguments().mid(1);
    const int height = arg_after(args, QStringLiteral("--height"), QStringLiteral("1080")).toInt();
    const QString modules = arg_after(args, QStringLiteral("--modules"));
    const QString pdf = arg_after(args, QStringLiteral("--pdf"));
    const QString logo = arg_after(args, QStringLiteral("--logo"));
    const bool banks = args.removeAll(QStringLiteral("--banks")) > 0;
    const QStringList window = arg_after(args, QStringLiteral("--window")).split(u'x');
    if (args.size() != 1) {
        std::fprintf(stderr,
                     "uso: quotation_shot OUT_DIR [--height H] [--window WxH] [--modules FILE.json] [--logo IMAGE] "
                     "[--banks] [--pdf OUT.pdf]\n");
        return 1;
    }
    const QString out = args[0];
    QDir().mkpath(out);
    METRICS.calibrate_to_screen(height);

    QuotationPhase phase;
    if (window.size() == 2)
        phase.resize(window[0].toInt() - METRICS.SIDEBAR_WIDTH, window[1].toInt());
    else
        phase.resize(height * 16 / 9, height - 60);
    phase.show();
    QuotationEngine engine;
    PiezaList pieces;
    Json config = Json{{"country", "PE"}, {"cliente", "Familia Orvanes"}};
    phase.load_data(&engine, pieces, &config);
    pump_view();
    grab_widget(phase, out + QStringLiteral("/internal.png"));

    if (!modules.isEmpty()) {
        QFile f(modules);
        if (f.open(QIODevice::ReadOnly))
            save_saved_modules(Json::parse(f.readAll().toStdString()));
        // The view's button asks for the import; the dialog is answered with every row ticked.
        phase.run_import = [&out](ImportModuleDialog &dialog) {
            dialog.resize(560, 360);
            dialog.show();
            pump_view();
            grab_widget(dialog, out + QStringLiteral("/import.png"));
            for (auto &[chk, record] : dialog.checkboxes)
                chk->setChecked(true);
            dialog.accept_selection();
            return dialog.result();
        };
    }
    phase.tabs->setCurrentIndex(1);
    pump_view();
    CommercialProposalTab *tab = phase.tab_externa;
    auto click = [&](const char *name) {
        QQuickItem *item = tab->view_item(QString::fromLatin1(name));
        if (!item || !QMetaObject::invokeMethod(item, "clicked"))
            std::fprintf(stderr, "quotation_shot: no se pudo pulsar %s\n", name);
        pump_view();
    };
    if (!modules.isEmpty())
        click("openImportDialog");
    click("addSpec_0");
    ProposalModel *model = phase.tab_externa->model;
    if (!logo.isEmpty()) {
        // The picker is modal: it is answered from a timer, as a user would type the name.
        const QString image = QFileInfo(logo).absoluteFilePath();
        auto answer = std::make_shared<std::function<void()>>();
        *answer = [&out, image, answer] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(50, *answer);
                return;
            }
            dialog->resize(820, 520);
            pump_view();
            dialog->grab().save(out + QStringLiteral("/logo_picker.png"));
            // Typed into the name field and confirmed with Enter.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
                name->setFocus();
                name->setText(image);
                QTest::keyClick(name, Qt::Key_Return);
            } else {
                std::fprintf(stderr, "quotation_shot: el selector no tiene campo de nombre\n");
                dialog->reject();
            }
        };
        QTimer::singleShot(50, *answer);
        click("logoBase64");
    }
    model->area_model()->updateArea(model->area_model()->rows()[0]["id"].get<double>(), QStringLiteral("name"),
                                    QStringLiteral("Cocina principal"));
    pump_view();
    grab_widget(phase, out + QStringLiteral("/proposal.png"));
    // The lower part of the left panel: tax, country and the accounts.
    if (QQuickItem *scroll = tab->view_item(QStringLiteral("leftScroll"))) {
        if (auto *flick = scroll->property("contentItem").value<QQuickItem *>()) {
            flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
            pump_view();
            grab_widget(phase, out + QStringLiteral("/proposal_lower.png"));
        }
    }
    if (banks) {
        QQuickWidget *view = tab->quick_widget;
        auto type_into = [&](const QString &name, const QString &text) {
            if (!tab->type_into_view_field(name, text))
                std::fprintf(stderr, "quotation_shot: no hay campo %s\n", qPrintable(name));
        };
        const QStringList first = {QStringLiteral("Banco de Crédito del Perú"), QStringLiteral("Ahorros Soles"),
                                   QStringLiteral("191-2233445-0-17"), QStringLiteral("00219100223344501752")};
        const QStringList second = {QStringLiteral("Interbank"), QStringLiteral("Corriente Dólares"),
                                    QStringLiteral("200-3001234567"), QStringLiteral("00320000300123456738")};
        const char *fields[] = {"bankName_", "accountType_", "accountNumber_", "cci_"};
        for (int i = 0; i < 4; ++i)
            type_into(QString::fromLatin1(fields[i]) + QLatin1Char('0'), first[i]);
        click("addBank");
        for (int i = 0; i < 4; ++i)
            type_into(QString::fromLatin1(fields[i]) + QLatin1Char('1'), second[i]);
        pump_view();
        // The wheel over the middle of the left panel, notch after notch, until it moves no more.
        QQuickItem *scroll = tab->view_item(QStringLiteral("leftScroll"));
        auto *flick = scroll ? scroll->property("contentItem").value<QQuickItem *>() : nullptr;
        if (flick) {
            flick->setProperty("contentY", 0);
            pump_view();
            const QPointF at = scroll->mapToScene(QPointF(scroll->width() / 2, scroll->height() / 2));
            double last = -1;
            QElapsedTimer clock;
            clock.start();
            for (int notch = 0; notch < 200 && flick->property("contentY").toDouble() != last; ++notch) {
                last = flick->property("contentY").toDouble();
                QWheelEvent wheel(at, view->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                wheel.setTimestamp(ulong(clock.elapsed()) + 1); // a flickable drops one timed as the last
                QCoreApplication::sendEvent(view, &wheel);
                pump_view();
            }
            std::printf("panel: contentY %.0f of %.0f (view %.0f)\n", flick->property("contentY").toDouble(),
                        flick->property("contentHeight").toDouble(), flick->height());
        }
        grab_widget(phase, out + QStringLiteral("/proposal_banks.png"));
    }
    if (!pdf.isEmpty())
        return proposal::generate_pdf_quote(model->propuesta(), pdf).written ? 0 : 1;
    return 0;
}

// What the user types, clicks and picks in the proposal view reaching the
// model (and the project's record and PDF), what it reports as a change, and
// the data the page fills in.
#include "proposal_gui_support.h"

#include "support/test_main.h"

using namespace proposal_gui;

// The tests drive named view items in one of two ways. Some set a field's text and invoke its
// signal, which needs no visible window; others show the tab and send real keys and clicks, which
// need an exposed window and active focus. Results are then read from the model, from the view, or
// from a written file.
class TestProposalEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start_tests(); }

    // Qt Test calls this before each test function and again before each data row, so a country
    // chosen by one row is not carried into the next.
    void init() { region_testing::reset_session_country(); }

    // Building reports nothing; each kind of edit reports as often as the
    // model signals it; filling from the page reports nothing.
    void dataChangedCounts()
    {
        TestEnv env;
        // Two stored accounts take the place of the single empty one that a tab otherwise starts
        // with, which also gives the test a bankName_1 field to edit.
        QVERIFY(save_local_data(Json{
            {"banks", Json::array({Json{{"id", 1.0}, {"bankName", "A"}}, Json{{"id", 2.0}, {"bankName", "B"}}})}}));
        auto *tab = new CommercialProposalTab;
        // The owner deletes the tab on any way out, also when a failed check returns early; the
        // raw pointer is just the shorter handle.
        std::unique_ptr<CommercialProposalTab> owner(tab);
        QSignalSpy changed(tab, &CommercialProposalTab::sig_data_changed);
        QCOMPARE(tab->model->area_model()->rowCount(), 1);
        QCOMPARE(tab->model->bank_model()->rowCount(), 2); // stored accounts, none added
        QCOMPARE(changed.count(), 0);

        // Evaluated in the view's root context, the assignment goes through the proposalModel name
        // that the QML itself uses, not through the C++ setter directly.
        QQmlExpression set(tab->quick_widget->rootContext(), nullptr,
                           QStringLiteral("proposalModel.clientName = 'Ana'"));
        set.evaluate();
        QCOMPARE(changed.count(), 1);
        changed.clear();
        // The comma is read as the decimal sign, and on leaving the field the view rewrites the
        // text in the program's own form: "1500,50" becomes 1500.5 and shows as "1500.50".
        edit_field(view_item(*tab, QStringLiteral("investment_0")), QStringLiteral("1500,50"), "editingFinished");
        QCOMPARE(tab->model->baseInvestment(), 1500.5);
        QCOMPARE(changed.count(), 2); // the row, then the totals
        QCOMPARE(view_item(*tab, QStringLiteral("investment_0"))->property("text").toString(),
                 QStringLiteral("1500.50"));
        changed.clear();
        // No amount: the field stays as typed and marked, the amount and the record unchanged.
        edit_field(view_item(*tab, QStringLiteral("investment_0")), QStringLiteral("abc"), "editingFinished");
        QCOMPARE(view_item(*tab, QStringLiteral("investment_0"))->property("text").toString(), QStringLiteral("abc"));
        QVERIFY(view_item(*tab, QStringLiteral("investment_0"))->property("marked").toBool());
        QCOMPARE(tab->model->baseInvestment(), 1500.5);
        QCOMPARE(changed.count(), 0);
        // A readable amount ends the rejected state left by "abc". The reports of this repair are
        // not under test, so they are cleared.
        edit_field(view_item(*tab, QStringLiteral("investment_0")), QStringLiteral("1500.5"), "editingFinished");
        changed.clear();
        changed.clear();
        click(view_item(*tab, QStringLiteral("addSpec_0")));
        // One report, against two for an amount: a new line changes the area's row but not the
        // totals.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tab->model->area_model()->rows()[0]["specs"].size(), size_t(1));
        changed.clear();
        // Bank fields commit on textEdited, amounts on editingFinished. Setting the text from code
        // emits neither signal, which is why edit_field() invokes the named one.
        edit_field(view_item(*tab, QStringLiteral("bankName_1")), QStringLiteral("Banco Sur"), "textEdited");
        QCOMPARE(tab->model->bank_model()->rows()[1]["bankName"].get<std::string>(), std::string("Banco Sur"));
        QCOMPARE(changed.count(), 1);
        changed.clear();
        // The internal cost lands in the first area's investment, as the 2500.0 read further down
        // shows, and reports like a typed amount: the row and the totals.
        tab->update_internal_cost(2500);
        QCOMPARE(changed.count(), 2);
        changed.clear();
        // Loading changes the client name and, through the country, the tax rate (21 for ES), yet
        // nothing may be reported, since the page and not the user is the source.
        tab->load_data(Json{{"cliente", "Luis"}, {"country", "ES"}});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(tab->model->clientName(), QStringLiteral("Luis"));
        QCOMPARE(tab->model->taxRate(), 21.0);
        // Leaving a field without editing it changes nothing.
        for (const char *name : {"investment_0", "taxRate", "description"})
            QVERIFY(QMetaObject::invokeMethod(view_item(*tab, QString::fromLatin1(name)), "editingFinished"));
        QCOMPARE(changed.count(), 0);
        // The invoked signals made the fields commit the text they already showed, so the amount
        // written by update_internal_cost() has to come through unaltered.
        QCOMPARE(tab->model->area_model()->rows()[0]["investment"].get<double>(), 2500.0);
        edit_field(view_item(*tab, QStringLiteral("taxRate")), QStringLiteral("16,5"), "editingFinished");
        QCOMPARE(tab->model->taxRate(), 16.5);
        QCOMPARE(changed.count(), 2); // the totals, then the rate
        changed.clear();
        // This goes to the model directly and not through the tab's load_data(), so here the
        // model's signals do count as changes.
        tab->model->import_data(tab->model->export_data());
        QCOMPARE(changed.count(), 10); // nine scalars and the totals; the resets say nothing
        QCOMPARE(tab->_is_loading, false);
    }

    // A user clicks into a field and types: every key reaches the model, the
    // field keeps its focus while the row it edits is refreshed.
    void typingInTheView_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("path"); // where the text lands: property, or list/row/key[/line]
        QTest::newRow("client name") << "clientName"
                                     << "clientName";
        QTest::newRow("area name") << "name_0"
                                   << "areas/0/name";
        QTest::newRow("line category") << "category_0_0"
                                       << "areas/0/specs/0/category";
        QTest::newRow("line details") << "details_0_0"
                                      << "areas/0/specs/0/details";
        QTest::newRow("bank name") << "bankName_0"
                                   << "banks/0/bankName";
    }

    void typingInTheView()
    {
        QFETCH(QString, field);
        QFETCH(QString, path);
        TestEnv env;
        CommercialProposalTab tab;
        tab.resize(1400, 900);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        // The line fields category_0_0 and details_0_0 exist only once area 0 has a line, so one
        // is added for every row of the table. The wait that follows gives the view time to create
        // the field.
        click(view_item(tab, QStringLiteral("addSpec_0")));
        QTRY_VERIFY(view_item(tab, field));
        QQuickItem *item = view_item(tab, field);
        // Some fields start with text, the client name for one, so the field is emptied to leave
        // the typed keys alone in it.
        item->setProperty("text", QString());
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        // The keys go to the widget, which passes them to the item with active focus; that is why
        // the focus is awaited first.
        QTest::keyClicks(tab.quick_widget, QStringLiteral("Tablero 18"));
        QCoreApplication::processEvents();
        const QStringList parts = path.split(u'/');
        QString got;
        if (parts.size() == 1) {
            got = tab.model->property(qPrintable(path)).toString();
        } else {
            const Json &rows =
                parts[0] == QLatin1String("areas") ? tab.model->area_model()->rows() : tab.model->bank_model()->rows();
            // Walks the rest of the path from the row: a part that starts with a digit is an array
            // index, any other an object key. "areas/0/specs/0/category" reads rows[0], then
            // "specs", then 0, then "category".
            const Json *at = &rows[parts[1].toUInt()];
            for (qsizetype i = 2; i < parts.size(); ++i)
                at = parts[i][0].isDigit() ? &(*at)[parts[i].toUInt()] : &(*at)[parts[i].toStdString()];
            got = QString::fromStdString(at->get<std::string>());
        }
        QCOMPARE(got, QStringLiteral("Tablero 18"));
        // The field is looked up again by name. Had the refresh replaced the item while typing,
        // the new one would be found here without focus.
        QVERIFY(view_item(tab, field)->hasActiveFocus());
    }

    // A new account's card lies in the panel's reach below "+ Agregar Cuenta",
    // scrolls into view with its first field focused, takes what is typed into
    // it, and "Quitar" takes a card away; the account reaches the project's
    // proposal record and the PDF. At every tier.
    void bankAccountTypedIntoANewCard_data() { tier_rows(); }

    void bankAccountTypedIntoANewCard()
    {
        QFETCH(int, screenHeight);
        QFETCH(QSize, window);
        TestEnv env;
        const std::unique_ptr<QuotationPhase> page = phase_for_screen(screenHeight, window);
        QuotationPhase &phase = *page;
        phase.show(); // on the estimate's tab, as the page opens; then the proposal's
        QVERIFY(QTest::qWaitForWindowExposed(&phase));
        phase.tabs->setCurrentIndex(1);
        CommercialProposalTab &tab = *phase.tab_externa;
        // The view gets its final width only after the tab change has been laid out. Positions
        // measured before that would send the clicks to the wrong place.
        QTRY_COMPARE(tab.quick_widget->rootObject()->width(), qreal(tab.quick_widget->width()));
        QQuickItem *flick = left_flick(tab);
        QVERIFY(flick);
        QCOMPARE(tab.model->bank_model()->rowCount(), 1); // the tab's own empty account

        click_at(tab, view_item(tab, QStringLiteral("clientName"))); // the user was typing elsewhere
        QQuickItem *add = view_item(tab, QStringLiteral("addBank"));
        // Puts the button 20 px below the top of the panel's view, so that a mouse click can hit
        // it: a button at 600 gives contentY 580, one at 10 gives 0 and not a negative offset.
        flick->setProperty("contentY", std::max(0.0, in_panel(flick, add).top() - 20));
        QCoreApplication::processEvents();
        click_at(tab, add);
        QCOMPARE(tab.model->bank_model()->rowCount(), 2);
        QQuickItem *first = view_item(tab, QStringLiteral("bankName_1"));
        QVERIFY(first);
        QTRY_VERIFY(first->hasActiveFocus());

        // Both cards within the scroll range, one under the other, below the
        // button, each of its full height; the new one in view.
        const double fieldHeight = tab.quick_widget->rootObject()->property("inputH").toDouble();
        QVERIFY(fieldHeight > 20);
        // Gives an empty string when the layout is right and otherwise a text with the positions.
        // QTRY_COMPARE calls it again until it is empty or time runs out, so the last text says
        // what was wrong.
        auto laid_out = [&]() -> QString {
            const double content = flick->property("contentHeight").toDouble();
            const double y = flick->property("contentY").toDouble();
            double above = in_panel(flick, add).bottom();
            for (int row = 0; row < 2; ++row) {
                QQuickItem *card = card_of(view_item(tab, QStringLiteral("bankName_%1").arg(row)));
                const QRectF r = in_panel(flick, card);
                // Half a pixel of slack absorbs fractional layout positions. With fields 30 high,
                // a card lower than 150 counts as squeezed.
                if (r.height() < 5 * fieldHeight || r.top() < above - 0.5 || r.bottom() > content + 0.5)
                    return QStringLiteral("card %1 at %2..%3, below %4, content %5")
                        .arg(row)
                        .arg(r.top())
                        .arg(r.bottom())
                        .arg(above)
                        .arg(content);
                above = r.bottom();
                // Just the new card has to be in view; the first may have been scrolled out above
                // it.
                if (row == 1 && (r.top() < y - 0.5 || r.bottom() > y + flick->height() + 0.5))
                    return QStringLiteral("new card at %1..%2, view %3..%4")
                        .arg(r.top())
                        .arg(r.bottom())
                        .arg(y)
                        .arg(y + flick->height());
            }
            return QString();
        };
        QTRY_COMPARE(laid_out(), QString());

        // Typed as a user does: each field clicked, its text replaced.
        const QList<QPair<QString, QString>> typed = {
            {QStringLiteral("bankName_1"), QStringLiteral("Banco Andino")},
            {QStringLiteral("accountType_1"), QStringLiteral("Corriente Dólares")},
            {QStringLiteral("accountNumber_1"), QStringLiteral("191-2233445-0-17")},
            {QStringLiteral("cci_1"), QStringLiteral("00219100223344501752")}};
        for (const auto &[name, text] : typed) {
            QQuickItem *field = view_item(tab, name);
            click_at(tab, field);
            QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(name));
            // Select all, so that the first key typed replaces whatever the field held.
            QTest::keyClick(tab.quick_widget, Qt::Key_A, Qt::ControlModifier);
            type_text(tab.quick_widget, text);
        }
        // "Quitar" on the first, empty card: the typed account is left.
        click(view_item(tab, QStringLiteral("removeBank_0")));
        QCOMPARE(tab.model->bank_model()->rowCount(), 1);
        // With row 0 gone the typed account moves up from row 1, and its fields take the names
        // ending in _0. The view follows with a delay, hence the retry.
        QTRY_COMPARE(view_item(tab, QStringLiteral("bankName_0"))->property("text").toString(),
                     QStringLiteral("Banco Andino"));
        QVERIFY(!view_item(tab, QStringLiteral("bankName_1")));

        ProjectFile file;
        file.quotation_data = tab.model->export_data(); // what a save stores as "quotation.json"
        const QString project = env.file(QStringLiteral("obra.dpro"));
        QVERIFY(file.write(project).ok());
        // Read back from disk, so the account has passed through the file format and not just
        // through the model. The CCI has to stay text: as a number it would lose its leading
        // zeros.
        Result<ProjectFile> read = ProjectFile::read(project);
        QVERIFY(read.ok());
        const Json &banks = read->quotation_data["banks"];
        QCOMPARE(banks.size(), size_t(1));
        for (const auto &[key, text] :
             {std::pair{"bankName", typed[0].second}, std::pair{"accountType", typed[1].second},
              std::pair{"accountNumber", typed[2].second}, std::pair{"cci", typed[3].second}})
            QCOMPARE(QString::fromStdString(banks[0][key].get<std::string>()), text);

        const QString pdf = env.file(QStringLiteral("propuesta.pdf"));
        QVERIFY(proposal::generate_pdf_quote(tab.model->propuesta(), pdf).written);
        const QString printed = pdf_text(pdf);
        // The PDF prints the bank's name in capitals and puts a label before the other three
        // values, so the expected lines differ from what was typed.
        for (const QString &line :
             {QStringLiteral("BANCO ANDINO"), QStringLiteral("Tipo: Corriente Dólares"),
              QStringLiteral("Cta: 191-2233445-0-17"), QStringLiteral("CCI: 00219100223344501752")})
            QVERIFY2(printed.contains(line), qPrintable(line + QStringLiteral(" in:\n") + printed));
    }

    // "Elegir logo..." asks the window's own file picker; the image chosen
    // becomes the company logo, shown in the view and kept as data.
    void logoChosenThroughThePrompts()
    {
        TestEnv env;
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = env.file(QStringLiteral("logo taller.png"));
        QVERIFY(image.save(file));
        ScriptedPrompts prompts;
        // Answers are taken in order, one per picker: an empty list stands for a cancelled picker
        // and must leave the logo empty, the second names the file.
        prompts.pick_answers.enqueue({}); // cancelled first
        prompts.pick_answers.enqueue({file});
        CommercialProposalTab tab;
        tab.set_prompts(&prompts);
        tab.resize(1400, 900);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        click(view_item(tab, QStringLiteral("logoBase64")));
        QCOMPARE(prompts.pickers.size(), 1);
        QCOMPARE(prompts.pickers[0].kind, PickerSpec::OpenFile);
        QCOMPARE(prompts.pickers[0].title, QStringLiteral("Seleccionar logo"));
        QCOMPARE(prompts.pickers[0].filter, QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
        QCOMPARE(tab.model->logoBase64(), QString());
        click(view_item(tab, QStringLiteral("logoBase64")));
        QCOMPARE(prompts.pickers.size(), 2);
        QVERIFY2(tab.model->logoBase64().startsWith(QStringLiteral("data:image/png;base64,")),
                 qPrintable(tab.model->logoBase64().left(40)));
        QQuickItem *shown = nullptr;
        // Goes through the visual tree depth first and keeps the first image item whose source is
        // PNG data. The class is matched by name, and std::function is there because the lambda
        // calls itself.
        std::function<void(QQuickItem *)> find_image = [&](QQuickItem *item) {
            if (!shown && QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("QQuickImage"))
                && item->property("source").toUrl().toString().startsWith(QLatin1String("data:image/png")))
                shown = item;
            for (QQuickItem *child : item->childItems())
                find_image(child);
        };
        find_image(tab.quick_widget->rootObject());
        QVERIFY(shown);
        // Having the source set is not enough: the status shows that the data was decoded, which
        // may finish later, hence the retry.
        QTRY_COMPARE(shown->property("status").toInt(), 1); // Image.Ready
    }

    // An amount typed as the program prints it is taken; what reads as no
    // amount stays in view, marked, and the amount stays as it was.
    void typedInvestment_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored"); // 100 before
        QTest::addColumn<bool>("marked");
        // The separators decide. With both present the last one is the decimal sign ("3,200.00",
        // "1.234,56"); a lone comma groups when three digits follow ("1,500" is 1500) and is
        // decimal in "2,5".
        QTest::newRow("as printed") << "3,200.00" << 3200.0 << false;
        QTest::newRow("thousands") << "1,500" << 1500.0 << false;
        QTest::newRow("decimal comma") << "2,5" << 2.5 << false;
        QTest::newRow("points group") << "1.234,56" << 1234.56 << false;
        QTest::newRow("no number") << "mil" << 100.0 << true;
        // Readable as a number but beyond the accepted range, so it is treated like "mil": the 100
        // stays and the field is marked.
        QTest::newRow("above the largest") << "1,000,000,000" << 100.0 << true;
    }

    void typedInvestment()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(bool, marked);
        TestEnv env;
        CommercialProposalTab tab;
        // Areas are addressed by their id and not by their position, so the id of row 0 is read
        // first.
        tab.model->area_model()->updateArea(tab.model->area_model()->rows()[0]["id"].get<double>(),
                                            QStringLiteral("investment"), 100.0);
        tab.resize(1400, 900);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QQuickItem *field = view_item(tab, QStringLiteral("investment_0"));
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(QMetaObject::invokeMethod(field, "selectAll"));
        QTest::keyClicks(tab.quick_widget, typed);
        QTest::keyClick(tab.quick_widget, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(tab.model->area_model()->rows()[0]["investment"].get<double>(), stored);
        QCOMPARE(field->property("marked").toBool(), marked);
        // An accepted amount is printed again with a point, two decimals and no grouping, so
        // "1.234,56" shows as "1234.56". A refused one stays exactly as typed.
        QCOMPARE(field->property("text").toString(), marked ? typed : QString::number(stored, 'f', 2));
        if (marked) {
            // A later amount from the estimate clears the mark.
            tab.update_internal_cost(250.0);
            QTRY_COMPARE(field->property("text").toString(), QStringLiteral("250.00"));
            QVERIFY(!field->property("marked").toBool());
        }
    }

    // The line fields show the lines the model holds, also after one is removed.
    void specLinesFollowTheModel()
    {
        TestEnv env;
        CommercialProposalTab tab;
        click(view_item(tab, QStringLiteral("addSpec_0")));
        click(view_item(tab, QStringLiteral("addSpec_0")));
        edit_field(view_item(tab, QStringLiteral("category_0_1")), QStringLiteral("Herrajes"), "textEdited");
        edit_field(view_item(tab, QStringLiteral("category_0_0")), QStringLiteral("Tablero"), "textEdited");
        // This refers into the model's own rows and is read only before the removal; after it the
        // rows are fetched afresh.
        const Json &specs = tab.model->area_model()->rows()[0]["specs"];
        QCOMPARE(QString::fromStdString(specs[1]["category"].get<std::string>()), QStringLiteral("Herrajes"));
        click(view_item(tab, QStringLiteral("removeSpec_0_0")));
        QCOMPARE(tab.model->area_model()->rows()[0]["specs"].size(), size_t(1));
        QCOMPARE(view_item(tab, QStringLiteral("category_0_0"))->property("text").toString(),
                 QStringLiteral("Herrajes"));
        QVERIFY(!view_item(tab, QStringLiteral("category_0_1")));
    }

    // An investment restored from a project file shows as the totals count it.
    void restoredInvestmentShown_data()
    {
        QTest::addColumn<QString>("investment"); // JSON text of the stored value ("" = no key)
        QTest::addColumn<QString>("shown");
        QTest::newRow("a number") << "1500.5"
                                  << "1500.50";
        QTest::newRow("a whole number") << "7"
                                        << "7.00";
        QTest::newRow("a text with a number") << "\"1500\""
                                              << "1500.00";
        QTest::newRow("an unreadable text") << "\"abc\""
                                            << "0.00";
        QTest::newRow("a nan text") << "\"nan\""
                                    << "0.00";
        QTest::newRow("null") << "null"
                              << "0.00";
        QTest::newRow("no key") << ""
                                << "0.00";
    }

    void restoredInvestmentShown()
    {
        QFETCH(QString, investment);
        QFETCH(QString, shown);
        TestEnv env;
        CommercialProposalTab tab;
        Json area{{"id", 1.0}, {"name", "A"}};
        // An empty table entry means that the key is left out altogether; it is no JSON text and
        // could not be parsed.
        if (!investment.isEmpty())
            area["investment"] = Json::parse(investment.toStdString());
        tab.model->import_data(Json{{"areas", Json::array({area})}});
        QQuickItem *field = view_item(tab, QStringLiteral("investment_0"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), shown);
        // There is a single area, so the base investment equals its amount and has to print the
        // same text as the field.
        QCOMPARE(QStringLiteral("%1").arg(tab.model->baseInvestment(), 0, 'f', 2), shown);
    }

    void loadData_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("expected"); // clientName|clientEmail|companyContact|date|currency|label|rate
        const QString sample = "Familia Orvanes|familia.orvanes@correo.pe|contacto@talleresvelfor.pe|2026-07-03";
        QTest::newRow("empty map") << "{}" << sample + "|S/|IGV|18.0";
        // A key that is present but empty clears the name, while a missing key keeps the sample:
        // the expected text therefore starts with the bar.
        QTest::newRow("empty client, a date")
            << R"({"cliente": "", "fecha": "2026-08-01"})"
            << "|familia.orvanes@correo.pe|contacto@talleresvelfor.pe|2026-08-01|S/|IGV|18.0";
        QTest::newRow("celular alone")
            << R"({"celular": "999 111 222"})"
            << "Familia Orvanes|familia.orvanes@correo.pe|999 111 222|2026-07-03|S/|IGV|18.0";
        QTest::newRow("country ES") << R"({"country": "ES"})" << sample + "|€|IVA|21.0";
        // An empty "country" does not count as given, so "pais" decides; AR brings the $ sign and
        // IVA at 21.
        QTest::newRow("empty country, pais AR") << R"({"country": "", "pais": "AR"})" << sample + "|$|IVA|21.0";
        QTest::newRow("unknown code") << R"({"country": "ZZ"})" << sample + "|S/|IGV|18.0";
        QTest::newRow("keys it does not read") << R"({"name": "X", "phone": "1"})" << sample + "|S/|IGV|18.0";
    }

    void loadData()
    {
        QFETCH(QString, client);
        QFETCH(QString, expected);
        TestEnv env;
        CommercialProposalTab tab;
        // Gives the currency a known start, so that "S/" in the expected text does not depend on
        // what the tab was built with.
        tab.model->setCurrencySymbol(QStringLiteral("S/"));
        QSignalSpy changed(&tab, &CommercialProposalTab::sig_data_changed);
        tab.load_data(Json::parse(client.toStdString()));
        ProposalModel &m = *tab.model;
        // Seven values joined by bars make one comparison, whose failure message shows them side
        // by side. An empty value leaves nothing between its bars.
        QCOMPARE(QStringList({m.clientName(), m.clientEmail(), m.companyContact(), m.date(), m.currencySymbol(),
                              m.taxLabel(), appContextRate(m.taxRate())})
                     .join(u'|'),
                 expected);
        QCOMPARE(changed.count(), 0);
    }

    // Uses the view's own formatter, so 18 is compared as "18.0". Qt Test does not run it as a
    // test, although it stands among the slots: it takes an argument and returns a value.
    static QString appContextRate(double rate) { return AppContextQML().rateText(rate); }
};

vd_test::TestClass proposal_editing_class()
{
    return vd_test::test_class<TestProposalEditing>();
}

#include "test_proposal_editing.moc"

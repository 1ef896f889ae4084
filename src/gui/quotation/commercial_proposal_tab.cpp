/*
 * Ties the proposal model to its QML editor and passes model changes on to the page as one signal.
 * The constructor connects the model, seeds its empty lists and only then loads the view, with
 * _is_loading raised so that none of this counts as an edit. Data comes in through load_data or
 * restore_proposal, and the estimate's total through the two cost slots, which differ in whether a
 * restored amount may block it. The last part finds view items by objectName and works them with
 * key events; a build without QML gets stubs that report no view.
 */
#include "gui/quotation/commercial_proposal_tab.h"

#include "base/paths/paths.h"
#include "base/proposal/pdf_quote.h"
#include "base/proposal/proposal_model.h"
#include "base/proposal/proposal_values.h"
#include "base/region/app_country.h"
#include "base/settings/logger.h"
#include "base/theme/theme.h"
#include "gui/mainwindow/prompts.h"

#ifndef VD_WITHOUT_QML
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#else
#include <QLabel>
#endif
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

QString AppContextQML::assetsPath() const
{
    return get_resource_path(QStringLiteral("assets")).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString AppContextQML::formatCurrency(double value, const QString &symbol) const
{
    return proposal::format_currency(Json(value), symbol);
}

QString AppContextQML::rateText(double rate) const
{
    return proposal::rate_text(Json(rate));
}

QString AppContextQML::chooseLogo() const
{
    PickerSpec spec;
    spec.kind = PickerSpec::OpenFile;
    spec.title = QStringLiteral("Seleccionar logo");
    spec.filter = QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp *.gif *.webp)");
    Prompts &prompts = m_prompts ? *m_prompts : default_prompts();
    const QStringList chosen = prompts.pick(m_window ? m_window->window() : nullptr, spec);
    // QML takes image sources as URLs, so the local path is converted; a cancelled picker gives an
    // empty text.
    return chosen.isEmpty() ? QString() : QUrl::fromLocalFile(chosen.first()).toString();
}

namespace {

// Takes its own copy because remove() edits in place. "13px" gives 13; what is left has to be a
// whole number, as toInt() turns anything else, such as "1.5", into 0.
int points_of(QString size)
{
    size.remove(QStringLiteral("px"));
    size.remove(QStringLiteral("pt"));
    return size.trimmed().toInt();
}

} // namespace

QStringList CommercialProposalTab::theme_metrics_keys()
{
    return {QStringLiteral("leftPanel"),     QStringLiteral("buttonHeight"),  QStringLiteral("inputHeight"),
            QStringLiteral("marginBase"),    QStringLiteral("spacingBase"),   QStringLiteral("fontSizeBody"),
            QStringLiteral("fontSizeSmall"), QStringLiteral("fontSizeTitle"), QStringLiteral("iconSize")};
}

QVariantMap CommercialProposalTab::theme_metrics()
{
    // Paired by position with theme_metrics_keys(), nine of each. A key added there needs its
    // value at the same place here, or the loop below reads past the array or mislabels a metric.
    const int values[] = {METRICS.QML_LEFT_PANEL,
                          METRICS.BUTTON_HEIGHT,
                          METRICS.INPUT_HEIGHT,
                          METRICS.MARGIN_BASE,
                          METRICS.SPACING_BASE,
                          points_of(METRICS.FONT_SIZE_BODY),
                          points_of(METRICS.FONT_SIZE_SMALL),
                          points_of(METRICS.FONT_SIZE_TITLE),
                          METRICS.ICON_SIZE_BASE};
    QVariantMap map;
    const QStringList keys = theme_metrics_keys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        map.insert(keys[i], QVariant(values[i]));
    return map;
}

CommercialProposalTab::CommercialProposalTab(QWidget *parent)
    : QWidget(parent), m_model(std::make_unique<ProposalModel>())
{
    model = m_model.get();
    // Passed straight on, so unlike sig_data_changed it is not held back by _is_loading.
    connect(model, &ProposalModel::sig_generate_dossier, this, &CommercialProposalTab::sig_generate_pdf);
    // Raised before the connections and the seeding, since the rows added by seed_empty_lists
    // already reach _on_model_changed.
    _is_loading = true;
    _connect_model_signals();
    seed_empty_lists();
    _build_ui();
    _is_loading = false;
}

// Touches only a list without rows, so it can run again after start_afresh without adding to
// accounts that are already there.
void CommercialProposalTab::seed_empty_lists()
{
    if (model->area_model()->rowCount() == 0)
        model->area_model()->addArea();
    if (model->bank_model()->rowCount() == 0)
        model->bank_model()->addBank();
}

void CommercialProposalTab::start_new_proposal()
{
    _is_loading = true;
    // A hold left from the previous project would keep the new job's estimate out of its first
    // area.
    m_restored_amount_held = false;
    model->start_afresh();
    seed_empty_lists();
    _is_loading = false;
}

// The order matters: m_model and m_app_context are destroyed once this body ends, while child
// widgets are deleted later still, by the QWidget base. A view left to its parent would outlive
// both objects it reads.
CommercialProposalTab::~CommercialProposalTab()
{
    // A focused field commits its text as the view goes: no change to report
    // to a page and a window that may be half destroyed by now.
    blockSignals(true);
#ifndef VD_WITHOUT_QML
    // The view goes first: it still reads the model and the context object.
    delete quick_widget;
    quick_widget = nullptr;
#endif
}

void CommercialProposalTab::_connect_model_signals()
{
    // Nothing merges these signals: a change that sets off a field signal and totalsChanged is
    // reported twice, so receivers of sig_data_changed must cope with repeats.
    for (const auto signal : ProposalModel::field_signals())
        connect(model, signal, this, &CommercialProposalTab::_on_model_changed);
    connect(model, &ProposalModel::totalsChanged, this, &CommercialProposalTab::_on_model_changed);
    for (QAbstractItemModel *list : {static_cast<QAbstractItemModel *>(model->area_model()),
                                     static_cast<QAbstractItemModel *>(model->bank_model())})
        connect(list, &QAbstractItemModel::dataChanged, this, &CommercialProposalTab::_on_model_changed);
    for (QAbstractItemModel *list : {static_cast<QAbstractItemModel *>(model->area_model()),
                                     static_cast<QAbstractItemModel *>(model->bank_model())}) {
        connect(list, &QAbstractItemModel::rowsInserted, this, &CommercialProposalTab::_on_model_changed);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &CommercialProposalTab::_on_model_changed);
    }
}

void CommercialProposalTab::_on_model_changed()
{
    if (!_is_loading)
        emit sig_data_changed();
}

void CommercialProposalTab::_build_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
#ifdef VD_WITHOUT_QML
    // Made even without a view, because set_prompts uses app_context without a null check.
    m_app_context = std::make_unique<AppContextQML>();
    app_context = m_app_context.get();
    auto *label =
        new QLabel(QStringLiteral("La vista de la propuesta comercial no está disponible en esta compilación."), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
#else
    quick_widget = new QQuickWidget(this);
    quick_widget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    // A see-through QQuickWidget needs this together with the transparent clear colour; without
    // it, what lies behind the view does not show through. The price is that the view is drawn
    // above its sibling widgets.
    quick_widget->setAttribute(Qt::WA_AlwaysStackOnTop, true);
    quick_widget->setAttribute(Qt::WA_TranslucentBackground, true);
    quick_widget->setClearColor(Qt::transparent);

    QQmlContext *context = quick_widget->rootContext();
    // The context properties are set before setSource, so the bindings find them on their first
    // evaluation. Set afterwards, the names would first be undefined and the bindings would have
    // to be evaluated again.
    context->setContextProperty(QStringLiteral("proposalModel"), model);
    m_app_context = std::make_unique<AppContextQML>(this);
    app_context = m_app_context.get();
    context->setContextProperty(QStringLiteral("appContext"), app_context);
    const std::pair<const char *, QLatin1String> colours[] = {
        {"cTextPrimary", C_TEXT_PRIMARY}, {"cTextSecondary", C_TEXT_SECONDARY},
        {"cTextMuted", C_TEXT_MUTED},     {"cBorder", C_BORDER},
        {"cBorderDark", C_BORDER_DARK},   {"cSurfaceBg", C_SURFACE_BG},
        {"cSurfaceAlt", C_SURFACE_ALT},   {"cSurfaceHover", C_SURFACE_HOVER},
    };
    for (const auto &[name, value] : colours)
        context->setContextProperty(QString::fromLatin1(name), QString(value));
    // Handed over as a map of values worked out now; a later change of METRICS does not reach a
    // view already built.
    context->setContextProperty(QStringLiteral("ThemeMetrics"), theme_metrics());

    quick_widget->setSource(QUrl(QStringLiteral("qrc:/src/qml/MainView.qml")));
    // A failed load is logged and the tab stays usable as a widget: there is then no root object,
    // so has_view() is false and the item lookups find nothing.
    if (quick_widget->status() == QQuickWidget::Error) {
        for (const QQmlError &error : quick_widget->errors())
            vdlog::error(QStringLiteral("[QML] Error de carga: ") + error.toString());
    }
    layout->addWidget(quick_widget);
#endif
}

void CommercialProposalTab::set_prompts(Prompts *prompts)
{
    app_context->set_prompts(prompts);
}

void CommercialProposalTab::load_data(const Json &client_data)
{
    // Anything but an object with content leaves the model as it is, rather than clearing the
    // client's fields.
    if (!client_data.is_object() || client_data.empty())
        return;
    _is_loading = true;
    struct Restore
    {
        // Lowers the flag on every way out, an exception from the JSON conversions included;
        // otherwise later edits would go unreported. It sets false rather than an earlier value,
        // so load_data also ends a suppression already under way.
        bool &flag;
        ~Restore() { flag = false; }
    } restore{_is_loading};
    const std::pair<const char *, void (ProposalModel::*)(const QString &)> copies[] = {
        {"cliente", &ProposalModel::setClientName},
        {"correo", &ProposalModel::setClientEmail},
        {"celular", &ProposalModel::setCompanyContact},
        {"fecha", &ProposalModel::setDate},
    };
    for (const auto &[key, setter] : copies) {
        // A missing key keeps the model's present text, whereas a null one empties it. A "celular"
        // stored as the number 5551234 becomes the text "5551234".
        const auto it = client_data.find(key);
        if (it == client_data.end())
            continue;
        // A text as it is, null as empty, another kind as its JSON text (the model holds texts).
        (model->*setter)(it->is_string()     ? QString::fromStdString(it->get<std::string>())
                             : it->is_null() ? QString()
                                             : QString::fromStdString(it->dump()));
    }
    auto code_of = [&client_data](const char *key) {
        const auto it = client_data.find(key);
        return it != client_data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    QString code = code_of("country");
    // "pais" counts when "country" is missing, empty or not a text. With neither, currency, tax
    // label and rate stay as they were.
    if (code.isEmpty())
        code = code_of("pais");
    if (!code.isEmpty()) {
        const RegionConfig &region = AppCountryManager::get_config_for(code);
        model->setCurrencySymbol(region.currency);
        model->setTaxLabel(region.taxLabel);
        model->setTaxRate(region.taxRate);
    }
}

Json CommercialProposalTab::proposal_record() const
{
    return model->export_data();
}

void CommercialProposalTab::restore_proposal(const Json &record)
{
    // The import runs without raising _is_loading, so the changes it makes are reported. The hold
    // comes second because it reads the first area from the model just filled.
    model->import_data(record);
    hold_restored_amount();
}

int CommercialProposalTab::bank_account_count() const
{
    return model->bank_model()->rowCount();
}

void CommercialProposalTab::hold_restored_amount()
{
    // Cleared first, so that each early return below leaves nothing held.
    m_restored_amount_held = false;
    const Json &areas = model->area_model()->rows();
    if (areas.empty() || !areas[0].is_object())
        return;
    const auto investment = areas[0].find("investment");
    if (investment == areas[0].end())
        return;
    // An investment that reads as 1500 is held; one that reads as 0 or as no amount is not, and
    // the loading estimate may fill it in.
    const std::optional<double> amount = proposal::read_amount(*investment);
    m_restored_amount_held = amount && *amount != 0.0;
}

void CommercialProposalTab::update_internal_cost(double cost)
{
    // A change by the user ends the hold for good, so later loading totals get through as well.
    m_restored_amount_held = false;
    model->sync_internal_cost(cost);
}

void CommercialProposalTab::update_loaded_internal_cost(double cost)
{
    // The held amount goes with its area: with none left, the estimate makes one.
    if (m_restored_amount_held && model->area_model()->rowCount() == 0)
        m_restored_amount_held = false;
    // Restored at 1500, the area keeps that amount when a loading total of 900 arrives here. A
    // following update_internal_cost(1100) drops the hold and passes 1100 to the model.
    if (!m_restored_amount_held)
        model->sync_internal_cost(cost);
}

// ---- the view's controls from the keyboard ----------------------------------

#ifdef VD_WITHOUT_QML

bool CommercialProposalTab::has_view() const
{
    return false;
}

QQuickItem *CommercialProposalTab::view_item(const QString &) const
{
    return nullptr;
}

bool CommercialProposalTab::press_view_button(const QString &)
{
    return false;
}

bool CommercialProposalTab::type_into_view_field(const QString &, const QString &)
{
    return false;
}

std::optional<QString> CommercialProposalTab::view_field_text(const QString &) const
{
    return std::nullopt;
}

#else

namespace {

// Searches depth first, the item itself before its children, so of several items with one name the
// first in that order wins. It walks childItems(), the visual tree, because items made by a view
// or repeater need not be QObject children of the item they appear in.
QQuickItem *find_item(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = find_item(child, name))
            return found;
    }
    return nullptr;
}

// Tells a kind of control by its signals, inherited ones included, so no C++ type of the QML
// controls is needed. The signature has to be in Qt's normalised form, such as "clicked()".
bool has_signal(const QObject *object, const char *signature)
{
    return object->metaObject()->indexOfSignal(signature) >= 0;
}

} // namespace

bool CommercialProposalTab::has_view() const
{
    return quick_widget && quick_widget->rootObject();
}

QQuickItem *CommercialProposalTab::view_item(const QString &object_name) const
{
    // Items without a name have an empty objectName, so an empty request would match the first of
    // them instead of nothing.
    return has_view() && !object_name.isEmpty() ? find_item(quick_widget->rootObject(), object_name) : nullptr;
}

namespace {

// Sends the key to the view as the window system would: the widget hands it
// on to the item that holds the focus.
void send_key(QWidget *view, int key, Qt::KeyboardModifiers modifiers, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    // sendEvent delivers before it returns, so the event can live on the stack and the handlers
    // for the press have run before the release is sent.
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(view, &release);
}

bool focus_item(QQuickWidget *view, QQuickItem *item)
{
    // Focus has two levels: the widget must have it to receive keys, and the item must have it
    // inside the scene. The result is checked so that callers do not send keys to some other
    // control.
    view->setFocus(Qt::OtherFocusReason);
    item->forceActiveFocus(Qt::OtherFocusReason);
    return item->hasActiveFocus();
}

} // namespace

bool CommercialProposalTab::press_view_button(const QString &object_name)
{
    QQuickItem *button = view_item(object_name);
    if (!button || !has_signal(button, "clicked()") || !button->isEnabled())
        return false;
    if (!focus_item(quick_widget, button))
        return false;
    // A press and release of Space is what activates a focused button. True means that the keys
    // were sent, not that a handler did anything.
    send_key(quick_widget, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    return true;
}

bool CommercialProposalTab::type_into_view_field(const QString &object_name, const QString &text)
{
    QQuickItem *field = view_item(object_name);
    if (!field || !has_signal(field, "textEdited()") || !field->isEnabled())
        return false;
    if (!focus_item(quick_widget, field))
        return false;
    send_key(quick_widget, Qt::Key_A, Qt::ControlModifier);
    // Typing replaces the selection made by Ctrl+A with its first key; an empty text has no such
    // key, so Delete clears the field.
    if (text.isEmpty()) {
        send_key(quick_widget, Qt::Key_Delete, Qt::NoModifier);
        return true;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is one key: both of its halves.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // The character travels in the event's text, so no key code is needed. For "a" followed by
        // an emoji, three units long, the first pass sends one unit at 0 and the second sends two
        // at 1; adding n - 1 then moves i past the second half.
        send_key(quick_widget, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        i += n - 1;
    }
    return true;
}

std::optional<QString> CommercialProposalTab::view_field_text(const QString &object_name) const
{
    const QQuickItem *field = view_item(object_name);
    // Reading needs neither focus nor an enabled field, unlike typing. A field that is there but
    // blank gives an empty text, not nullopt.
    if (!field || !has_signal(field, "textEdited()"))
        return std::nullopt;
    return field->property("text").toString();
}

#endif

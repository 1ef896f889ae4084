import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The commercial proposal editor. It writes to the model only on user edits
// (textEdited, editingFinished, toggled), never from a binding; an
// investment is written when its editing ends. Each control's objectName is
// the property or slot it drives, plus "_" and its row inside rows.
Rectangle {
    id: root
    color: cSurfaceAlt

    readonly property int gap: ThemeMetrics.spacingBase
    readonly property int pad: ThemeMetrics.marginBase
    readonly property int inputH: ThemeMetrics.inputHeight
    readonly property int buttonH: ThemeMetrics.buttonHeight
    readonly property int body: ThemeMetrics.fontSizeBody
    readonly property int small: ThemeMetrics.fontSizeSmall
    readonly property int title: ThemeMetrics.fontSizeTitle
    property var areas: proposalModel.areasModel
    property var banks: proposalModel.banksModel

    // Set by "+ Agregar Cuenta" until its card exists.
    property bool revealNewBank: false
    // The new card kept in view while it settles, until its first field loses the focus.
    property Item revealedBank: null

    // Scrolls the left panel just enough to show `item` whole (its top first
    // when it is taller than the panel).
    function revealInLeftPanel(item) {
        if (!item)
            return
        var f = leftScroll.contentItem
        var top = item.mapToItem(f.contentItem, 0, 0).y - root.gap
        var bottom = item.mapToItem(f.contentItem, 0, item.height).y + root.gap
        var y = f.contentY
        if (bottom > y + f.height)
            y = bottom - f.height
        if (top < y)
            y = top
        f.contentY = Math.max(0, Math.min(y, f.contentHeight - f.height))
    }
    Connections {
        target: leftScroll.contentItem
        function onContentHeightChanged() { if (root.revealedBank) root.revealInLeftPanel(root.revealedBank) }
    }

    function money(v) { return appContext.formatCurrency(v, proposalModel.currencySymbol) }
    // An amount as the totals count it: what does not read as a number is 0.00.
    function moneyText(v) { var n = Number(v); return isFinite(n) ? n.toFixed(2) : "0.00" }

    component SectionTitle: Label {
        font.pointSize: root.title
        font.bold: true
        color: cTextPrimary
        Layout.topMargin: root.gap / 2
    }
    component FieldLabel: Label {
        font.pointSize: root.small
        font.bold: true
        color: cTextMuted
    }
    component Field: TextField {
        // A typed text the model did not take (no amount): red until it is.
        property bool marked: false
        Layout.fillWidth: true
        Layout.preferredHeight: root.inputH
        font.pointSize: root.body
        color: cTextPrimary
        selectByMouse: true
        background: Rectangle {
            radius: 4
            color: cSurfaceBg
            border.width: parent.marked ? 2 : 1
            border.color: parent.marked ? "#EF4444" : (parent.activeFocus ? cTextSecondary : cBorderDark)
        }
    }
    component Area: TextArea {
        Layout.fillWidth: true
        font.pointSize: root.body
        color: cTextPrimary
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        background: Rectangle { radius: 4; color: cSurfaceBg; border.color: parent.activeFocus ? cTextSecondary : cBorderDark }
    }
    // A box of fixed height whose text area scrolls, keeping the cursor in view.
    // The wheel scrolls the box only while it has the focus and more text that
    // way; otherwise it goes on to the panel (a ScrollView would keep it).
    component BoxedArea: Item {
        default property alias content: boxScroll.contentData
        Layout.fillWidth: true
        ScrollView {
            id: boxScroll
            anchors.fill: parent
            contentWidth: availableWidth
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: Qt.IBeamCursor
            onWheel: function (wheel) {
                var f = boxScroll.contentItem
                var dy = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y
                var room = dy < 0 ? f.contentY < f.contentHeight - f.height - 0.5 : f.contentY > 0.5
                boxScroll.wheelEnabled = boxScroll.activeFocus && dy !== 0 && room
                wheel.accepted = false
            }
        }
    }
    component Action: Button {
        id: act
        property bool primary: false
        property bool danger: false
        Layout.preferredHeight: root.buttonH
        font.pointSize: root.body
        font.bold: true
        contentItem: Label {
            text: act.text
            font: act.font
            color: act.primary ? cSurfaceBg : (act.danger ? "#EF4444" : cTextPrimary)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: act.primary ? (act.down ? "#000000" : (act.hovered ? cTextSecondary : cTextPrimary))
                               : (act.down ? cBorder : (act.hovered ? cSurfaceHover : cSurfaceBg))
            border.color: act.primary ? "transparent" : (act.danger ? "#EF4444" : cBorderDark)
        }
    }
    // The cards and lines that a Repeater replaces stand in Columns, not in
    // layouts: a view that is hidden never lays out, and its layouts kept
    // pointing at the replaced cards once those were deleted (a project
    // opened before the tab was first shown crashed the showing).
    component Card: Rectangle {
        default property alias content: inner.data
        width: parent ? parent.width : 0
        implicitHeight: inner.implicitHeight + 2 * root.pad
        radius: 8
        color: cSurfaceBg
        border.color: cBorder
        ColumnLayout {
            id: inner
            anchors.fill: parent
            anchors.margins: root.pad
            spacing: root.gap / 2
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- left panel: company, client and project, conditions, tax, accounts
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: ThemeMetrics.leftPanel
            color: cSurfaceBg
            border.color: cBorder

            ScrollView {
                id: leftScroll
                objectName: "leftScroll"
                anchors.fill: parent
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    width: leftScroll.availableWidth
                    spacing: root.gap / 2

                    Item { Layout.preferredHeight: root.pad / 2 }
                    ColumnLayout {
                        Layout.leftMargin: root.pad
                        Layout.rightMargin: root.pad
                        spacing: root.gap / 2

                        SectionTitle { text: "Datos de la Empresa" }
                        RowLayout {
                            spacing: root.gap
                            Rectangle {
                                Layout.preferredWidth: root.inputH * 2
                                Layout.preferredHeight: root.inputH * 2
                                radius: 6
                                color: cSurfaceAlt
                                border.color: cBorderDark
                                Image {
                                    anchors.fill: parent
                                    anchors.margins: 4
                                    fillMode: Image.PreserveAspectFit
                                    source: proposalModel.logoBase64
                                    visible: proposalModel.logoBase64 !== ""
                                }
                                Label {
                                    anchors.centerIn: parent
                                    text: "Logo"
                                    color: cTextMuted
                                    font.pointSize: root.small
                                    visible: proposalModel.logoBase64 === ""
                                }
                            }
                            ColumnLayout {
                                Action { objectName: "logoBase64"; text: "Elegir logo..."; onClicked: { var url = appContext.chooseLogo(); if (url !== "") proposalModel.logoBase64 = url } }
                                Action {
                                    objectName: "logoBase64_clear"
                                    text: "Quitar logo"
                                    enabled: proposalModel.logoBase64 !== ""
                                    onClicked: proposalModel.logoBase64 = ""
                                }
                            }
                        }
                        FieldLabel { text: "EMPRESA" }
                        Field { objectName: "companyName"; text: proposalModel.companyName; onTextEdited: proposalModel.companyName = text }
                        FieldLabel { text: "IDENTIFICACIÓN" }
                        Field { objectName: "companyId"; text: proposalModel.companyId; onTextEdited: proposalModel.companyId = text }
                        FieldLabel { text: "CONTACTO" }
                        Field { objectName: "companyContact"; text: proposalModel.companyContact; onTextEdited: proposalModel.companyContact = text }

                        SectionTitle { text: "Cliente y Proyecto" }
                        FieldLabel { text: "CLIENTE" }
                        Field { objectName: "clientName"; text: proposalModel.clientName; onTextEdited: proposalModel.clientName = text }
                        FieldLabel { text: "CORREO" }
                        Field { objectName: "clientEmail"; text: proposalModel.clientEmail; onTextEdited: proposalModel.clientEmail = text }
                        FieldLabel { text: "PROYECTO" }
                        Field { objectName: "projectName"; text: proposalModel.projectName; onTextEdited: proposalModel.projectName = text }
                        RowLayout {
                            spacing: root.gap
                            ColumnLayout {
                                FieldLabel { text: "FECHA EMISIÓN" }
                                Field { objectName: "date"; text: proposalModel.date; onTextEdited: proposalModel.date = text }
                            }
                            ColumnLayout {
                                FieldLabel { text: "VALIDEZ HASTA" }
                                Field { objectName: "validUntil"; text: proposalModel.validUntil; onTextEdited: proposalModel.validUntil = text }
                            }
                            ColumnLayout {
                                FieldLabel { text: "NÚMERO" }
                                Field { objectName: "numero"; text: proposalModel.numero; onTextEdited: proposalModel.numero = text }
                            }
                        }
                        FieldLabel { text: "DESCRIPCIÓN" }
                        BoxedArea {
                            Layout.preferredHeight: root.inputH * 2
                            Area {
                                objectName: "description"
                                text: proposalModel.description
                                onEditingFinished: if (text !== proposalModel.description) proposalModel.description = text
                            }
                        }

                        SectionTitle { text: "Condiciones" }
                        BoxedArea {
                            Layout.preferredHeight: root.inputH * 3
                            Area {
                                objectName: "notes"
                                text: proposalModel.notes
                                onEditingFinished: if (text !== proposalModel.notes) proposalModel.notes = text
                            }
                        }

                        SectionTitle { text: "Impuestos y Región" }
                        RowLayout {
                            spacing: root.gap
                            Switch {
                                objectName: "includeTax"
                                text: "Incluir " + proposalModel.taxLabel
                                font.pointSize: root.body
                                checked: proposalModel.includeTax
                                onToggled: proposalModel.includeTax = checked
                            }
                            Item { Layout.fillWidth: true }
                            FieldLabel { text: "TASA %" }
                            Field {
                                objectName: "taxRate"
                                Layout.fillWidth: false
                                Layout.preferredWidth: root.inputH * 2
                                text: appContext.rateText(proposalModel.taxRate)
                                onEditingFinished: {
                                    if (text === appContext.rateText(proposalModel.taxRate))
                                        return   // left without an edit
                                    var v = parseFloat(text.replace(",", "."))
                                    if (!isNaN(v) && isFinite(v))
                                        proposalModel.taxRate = v
                                    else
                                        text = appContext.rateText(proposalModel.taxRate)
                                }
                            }
                        }
                        ComboBox {
                            id: countryBox
                            objectName: "_on_global_region_changed"
                            Layout.fillWidth: true
                            Layout.preferredHeight: root.inputH
                            font.pointSize: root.body
                            property var countries: proposalModel.getCountries()
                            model: countries.map(function (c) { return c[1] })
                            currentIndex: -1
                            displayText: currentIndex < 0 ? "País: " + proposalModel.currencySymbol + " · " + proposalModel.taxLabel
                                                          : currentText
                            onActivated: function (index) { proposalModel._on_global_region_changed(countries[index][0]) }
                        }

                        SectionTitle { text: "Cuentas Bancarias" }
                        Action {
                            objectName: "addBank"
                            text: "+ Agregar Cuenta"
                            Layout.fillWidth: true
                            onClicked: { root.revealNewBank = true; root.banks.addBank() }
                        }
                        Column {
                            Layout.fillWidth: true
                            spacing: root.gap / 2
                            visible: bankCards.count > 0
                            Repeater {
                                id: bankCards
                                model: root.banks
                                // The card of "+ Agregar Cuenta" comes into view, its first field focused.
                                onItemAdded: function (index, item) {
                                    if (!root.revealNewBank)
                                        return
                                    root.revealNewBank = false
                                    root.revealedBank = item
                                    item.firstField.forceActiveFocus()
                                    Qt.callLater(root.revealInLeftPanel, item)
                                }
                                delegate: Card {
                                    id: bankCard
                                    property int row: index
                                    property var bankId: model.id
                                    property alias firstField: bankNameField
                                    // Its height and place come once its layouts have run.
                                    onHeightChanged: if (root.revealedBank === bankCard) root.revealInLeftPanel(bankCard)
                                    onYChanged: if (root.revealedBank === bankCard) root.revealInLeftPanel(bankCard)
                                    RowLayout {
                                        FieldLabel { text: "CUENTA " + (bankCard.row + 1); Layout.fillWidth: true }
                                        Action {
                                            objectName: "removeBank_" + bankCard.row
                                            text: "Quitar"
                                            danger: true
                                            Layout.preferredHeight: root.inputH
                                            onClicked: root.banks.removeBank(bankCard.bankId)
                                        }
                                    }
                                    Field {
                                        id: bankNameField
                                        objectName: "bankName_" + bankCard.row
                                        placeholderText: "Banco"
                                        text: model.bankName || ""
                                        onTextEdited: root.banks.updateBank(bankCard.bankId, "bankName", text)
                                        onActiveFocusChanged: if (!activeFocus && root.revealedBank === bankCard) root.revealedBank = null
                                    }
                                    Field { objectName: "accountType_" + bankCard.row; placeholderText: "Tipo de cuenta"; text: model.accountType || ""; onTextEdited: root.banks.updateBank(bankCard.bankId, "accountType", text) }
                                    Field { objectName: "accountNumber_" + bankCard.row; placeholderText: "Número de cuenta"; text: model.accountNumber || ""; onTextEdited: root.banks.updateBank(bankCard.bankId, "accountNumber", text) }
                                    Field { objectName: "cci_" + bankCard.row; placeholderText: "CCI"; text: model.cci || ""; onTextEdited: root.banks.updateBank(bankCard.bankId, "cci", text) }
                                }
                            }
                        }
                    }
                    Item { Layout.preferredHeight: root.pad }
                }
            }
        }

        // ---- right side: areas with their lines, totals, commands
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ScrollView {
                id: rightScroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    width: rightScroll.availableWidth - 2 * root.pad
                    x: root.pad
                    spacing: root.gap

                    Item { Layout.preferredHeight: root.pad / 2 }
                    RowLayout {
                        SectionTitle { text: "Áreas de Inversión"; Layout.fillWidth: true }
                        Action { objectName: "openImportDialog"; text: "Importar Módulos"; onClicked: proposalModel.openImportDialog() }
                        Action { objectName: "addArea"; text: "+ Agregar Área"; onClicked: root.areas.addArea() }
                    }

                    Column {
                        Layout.fillWidth: true
                        spacing: root.gap
                        visible: areaCards.count > 0
                        Repeater {
                            id: areaCards
                            model: root.areas
                            delegate: Card {
                                id: areaCard
                                property int index: model.index
                                property var id_: model.id
                                property var name: model.name
                                property var description: model.description
                                property var investment: model.investment
                                property var specs: model.specs
                                RowLayout {
                                    spacing: root.gap
                                    Field {
                                        objectName: "name_" + areaCard.index
                                        placeholderText: "Nombre del área"
                                        font.bold: true
                                        text: areaCard.name || ""
                                        onTextEdited: root.areas.updateArea(areaCard.id_, "name", text)
                                    }
                                    FieldLabel { text: proposalModel.currencySymbol }
                                    Field {
                                        objectName: "investment_" + areaCard.index
                                        Layout.fillWidth: false
                                        Layout.preferredWidth: root.inputH * 4
                                        horizontalAlignment: TextInput.AlignRight
                                        text: root.moneyText(areaCard.investment)
                                        onTextChanged: if (marked && text === root.moneyText(areaCard.investment)) marked = false
                                        onEditingFinished: {
                                            if (text === root.moneyText(areaCard.investment))
                                                return   // left without an edit
                                            // What reads as no amount stays in view, marked; the amount stays as it was.
                                            marked = !root.areas.updateArea(areaCard.id_, "investment", text)
                                            if (!marked)
                                                text = Qt.binding(function () { return root.moneyText(areaCard.investment) })
                                        }
                                    }
                                    Action {
                                        objectName: "removeArea_" + areaCard.index
                                        text: "Quitar"
                                        danger: true
                                        Layout.preferredHeight: root.inputH
                                        onClicked: root.areas.removeArea(areaCard.id_)
                                    }
                                }
                                Area {
                                    objectName: "description_" + areaCard.index
                                    placeholderText: "Descripción del área"
                                    text: areaCard.description || ""
                                    onEditingFinished: if (text !== (areaCard.description || "")) root.areas.updateArea(areaCard.id_, "description", text)
                                }
                                // Counted, not given the list itself: every edit of a line
                                // hands the row a new list, and a new model would rebuild the
                                // lines under the user's cursor.
                                Column {
                                    Layout.fillWidth: true
                                    spacing: root.gap / 2
                                    visible: specLines.count > 0
                                    Repeater {
                                        id: specLines
                                        model: areaCard.specs ? areaCard.specs.length : 0
                                        delegate: RowLayout {
                                            id: specRow
                                            width: parent ? parent.width : 0
                                            property var line: (areaCard.specs && areaCard.specs[index]) || ({})
                                            spacing: root.gap / 2
                                            Field {
                                                objectName: "category_" + areaCard.index + "_" + index
                                                Layout.fillWidth: false
                                                Layout.preferredWidth: root.inputH * 4
                                                placeholderText: "Categoría"
                                                text: specRow.line.category || ""
                                                onTextEdited: root.areas.updateSpec(areaCard.id_, specRow.line.id, "category", text)
                                            }
                                            Field {
                                                objectName: "details_" + areaCard.index + "_" + index
                                                placeholderText: "Detalle"
                                                text: specRow.line.details || ""
                                                onTextEdited: root.areas.updateSpec(areaCard.id_, specRow.line.id, "details", text)
                                            }
                                            Action {
                                                objectName: "removeSpec_" + areaCard.index + "_" + index
                                                text: "✕"
                                                danger: true
                                                Layout.preferredHeight: root.inputH
                                                Layout.preferredWidth: root.inputH
                                                onClicked: root.areas.removeSpec(areaCard.id_, specRow.line.id)
                                            }
                                        }
                                    }
                                }
                                Action {
                                    objectName: "addSpec_" + areaCard.index
                                    text: "+ Agregar Especificación"
                                    Layout.preferredHeight: root.inputH
                                    onClicked: root.areas.addSpec(areaCard.id_)
                                }
                            }
                        }
                    }
                    Item { Layout.preferredHeight: root.pad }
                }
            }

            // Totals worded as in the PDF, and the commands.
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: totals.implicitHeight + 2 * root.pad
                color: cSurfaceBg
                border.color: cBorder
                // In a narrow view the box first gives up width down to what
                // its texts need; when the commands still do not fit beside
                // it, they move below it.
                GridLayout {
                    id: totals
                    anchors.fill: parent
                    anchors.margins: root.pad
                    columnSpacing: root.gap
                    rowSpacing: root.gap / 2
                    readonly property real boxMinimum: sums.implicitWidth + root.pad
                    readonly property real commandsWidth: saveCommand.implicitWidth + commands.spacing + pdfCommand.implicitWidth
                    readonly property bool oneRow: width >= boxMinimum + 2 * columnSpacing + commandsWidth
                    columns: oneRow ? 3 : 1
                    Rectangle {
                        objectName: "totalsBox"
                        Layout.fillWidth: true
                        Layout.minimumWidth: totals.boxMinimum
                        Layout.preferredWidth: 320
                        Layout.maximumWidth: Math.max(320, totals.boxMinimum)
                        Layout.preferredHeight: sums.implicitHeight + root.pad
                        radius: 6
                        color: cTextPrimary
                        GridLayout {
                            id: sums
                            anchors.fill: parent
                            anchors.margins: root.pad / 2
                            columns: 2
                            Label { text: "Subtotal"; color: cSurfaceAlt; font.bold: true; font.pointSize: root.small }
                            Label {
                                objectName: "baseInvestment"
                                text: root.money(proposalModel.baseInvestment)
                                color: cSurfaceAlt; font.pointSize: root.body
                                Layout.alignment: Qt.AlignRight
                            }
                            Label {
                                visible: proposalModel.includeTax
                                text: "Impuestos (" + proposalModel.taxLabel + " " + appContext.rateText(proposalModel.taxRate) + "%)"
                                color: cTextMuted; font.pointSize: root.body
                            }
                            Label {
                                objectName: "taxAmount"
                                visible: proposalModel.includeTax
                                text: root.money(proposalModel.taxAmount)
                                color: cTextMuted; font.pointSize: root.body
                                Layout.alignment: Qt.AlignRight
                            }
                            Label { text: "INVERSIÓN TOTAL"; color: cSurfaceBg; font.bold: true; font.pointSize: root.title }
                            Label {
                                objectName: "total"
                                text: root.money(proposalModel.total)
                                color: cSurfaceBg; font.bold: true; font.pointSize: root.title + 3
                                Layout.alignment: Qt.AlignRight
                            }
                        }
                    }
                    Item { Layout.fillWidth: true; visible: totals.oneRow }
                    RowLayout {
                        id: commands
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        spacing: root.gap
                        Action {
                            id: saveCommand
                            objectName: "saveConfiguration"
                            Layout.minimumWidth: implicitWidth
                            text: "Guardar Datos de Empresa"
                            onClicked: proposalModel.saveConfiguration()
                        }
                        Action {
                            id: pdfCommand
                            objectName: "requestPdfGeneration"
                            Layout.minimumWidth: implicitWidth
                            text: "Generar PDF"
                            primary: true
                            onClicked: proposalModel.requestPdfGeneration()
                        }
                    }
                }
            }
        }
    }
}

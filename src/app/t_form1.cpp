/*
 * Builds the main window: fixed-geometry controls, the design's tab order, and click wiring in
 * which each button runs through runCommand and is recorded as one step of the grid's history.
 * FormCreate then gives the grid its font and startup contents and clears the history, so undo
 * cannot go back past the initial table. The global Form1 points to the live window. The printer
 * is made on the first print and kept for later ones.
 */
#include "app/t_form1.h"

#include "app/file_dialog.h"
#include "app/font_faces.h"
#include "app/grid_accessibility.h"
#include "app/grid_view.h"
#include "app/message_boxes.h"
#include "app/progress_dialog.h"
#include "app/qt_printer.h"
#include "app/window_calculation_host.h"
#include "files/print_listing.h"
#include "files/printer.h"
#include "files/table_file.h"
#include "table/row_column_editing.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPushButton>
#include <iterator>

// The icon lives in this static library's resources, which the linker keeps only when they are
// named; the name must be declared outside any namespace.
static void initIconResource() {
    Q_INIT_RESOURCE(chisq);
}

namespace chisq {

// Set by each new window; a window clears it on destruction only if it still points there.
TForm1* Form1 = nullptr;

namespace {

// Client size and font heights, in pixels.
constexpr int clientWidth = 484;
constexpr int clientHeight = 419;
constexpr int gridFontHeight = 16;
constexpr int designFontHeight = 12;

// The label column is as wide as a sample label in the grid's font, so it follows the font's size.
int32_t labelColumnWidthIn(const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(QStringLiteral("行カテゴリー XXX"));
}

} // namespace

// Controls must exist before the tab order and wiring use their pointers. FormCreate runs last, so
// its history clear covers the startup state.
TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    Form1 = this;
    setUpWindow();
    createControls();
    setDesignTabOrder();
    wireHandlers();
    FormCreate(this);
    StringGrid1->setFocus();
}

TForm1::~TForm1() {
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::setUpWindow() {
    installWindowAccessibility();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    initIconResource();
    setWindowIcon(QIcon(QStringLiteral(":/chisq/chisq.png")));
    resize(clientWidth, clientHeight);
    setFont(fontOfPixelHeight(pGothicFace, designFontHeight));
    // The window's background takes the button colour rather than the default window colour.
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setAutoFillBackground(true);
}

void TForm1::createControls() {
    StringGrid1 = new GridView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // Positions are design coordinates within the 484 by 419 client area.
    StringGrid1->setGeometry(24, 16, 441, 273);
    StringGrid1->setFont(fontOfPixelHeight(gothicFace, designFontHeight));
    // In the free strip left of 「終  了」, below the buttons.
    StringGrid1->placeShadingLegend(QRect(24, 392, 352, 25));
    AddButton = createButton(QStringLiteral("AddButton"), QStringLiteral("追加（行）"),
                             QRect(40, 352, 75, 25));
    ExitButton = createButton(QStringLiteral("ExitButton"), QStringLiteral("終  了"),
                              QRect(384, 392, 75, 25));
    DelButton = createButton(QStringLiteral("DelButton"), QStringLiteral("削除（行）"),
                             QRect(40, 304, 75, 25));
    CalcButton = createButton(QStringLiteral("CalcButton"), QStringLiteral("計  算"),
                              QRect(384, 304, 75, 25));
    SaveButton = createButton(QStringLiteral("SaveButton"), QStringLiteral("保  存"),
                              QRect(272, 304, 75, 25));
    LoadButton = createButton(QStringLiteral("LoadButton"), QStringLiteral("読  出"),
                              QRect(272, 352, 75, 25));
    SaveDialog1 = new FileDialog(FileDialog::Kind::Save, this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    OpenDialog1 = new FileDialog(FileDialog::Kind::Open, this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    PButton =
        createButton(QStringLiteral("PButton"), QStringLiteral("印  刷"), QRect(384, 352, 75, 25));
    AddColButton = createButton(QStringLiteral("AddColButton"), QStringLiteral("追加（列）"),
                                QRect(144, 352, 75, 25));
    DelColButton = createButton(QStringLiteral("DelColButton"), QStringLiteral("削除（列）"),
                                QRect(144, 304, 75, 25));
}

// No button reacts to Enter or Esc: none is a default button, also not when it has the focus.
QPushButton* TForm1::createButton(const QString& name, const QString& caption,
                                  const QRect& geometry) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void TForm1::setDesignTabOrder() {
    QWidget* const order[] = {StringGrid1, AddButton,  ExitButton, DelButton,    CalcButton,
                              SaveButton,  LoadButton, PButton,    AddColButton, DelColButton};
    // Each call puts order[i] after order[i - 1]: ten widgets need nine calls.
    for (size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

// What a button's command changes in the grid is one step of its history.
void TForm1::wireClick(QPushButton* button, void (TForm1::*handler)(QObject*)) {
    // button and handler are captured by value; the inner lambdas refer to them only during this
    // call.
    connect(button, &QPushButton::clicked, this, [this, button, handler] {
        runCommand(
            [&] { StringGrid1->history().recordCommand([&] { (this->*handler)(button); }); });
    });
}

void TForm1::wireHandlers() {
    wireClick(AddButton, &TForm1::AddButtonClick);
    wireClick(ExitButton, &TForm1::ExitButtonClick);
    wireClick(DelButton, &TForm1::DelButtonClick);
    wireClick(CalcButton, &TForm1::CalcButtonClick);
    wireClick(SaveButton, &TForm1::SaveButtonClick);
    wireClick(LoadButton, &TForm1::LoadButtonClick);
    wireClick(PButton, &TForm1::PButtonClick);
    wireClick(AddColButton, &TForm1::AddColButtonClick);
    wireClick(DelColButton, &TForm1::DelColButtonClick);
}

void TForm1::ExitButtonClick(QObject*) {
    close();
}

void TForm1::FormCreate(QObject*) {
    // The grid's final font replaces the design font set in createControls. The label width is
    // measured in that same font before it is applied.
    const QFont gridFont = fontOfPixelHeight(minchoFace, gridFontHeight);
    const int32_t labelWidth = labelColumnWidthIn(gridFont);
    StringGrid1->setFont(gridFont);
    StringGrid1->setLabelColumnWidth(labelWidth);
    applyStartupState(StringGrid1->grid(), labelWidth);
    // The grid the window starts with is where undo stops.
    StringGrid1->history().clear();
    StringGrid1->setRangeSelect(false);
    StringGrid1->setEditing(true);
    StringGrid1->setEditorMode(true);
}

void TForm1::AddButtonClick(QObject*) {
    addRow(StringGrid1->grid());
}

void TForm1::DelButtonClick(QObject*) {
    deleteRow(StringGrid1->grid());
}

void TForm1::CalcButtonClick(QObject*) {
    // Both the host and the progress dialog live only as long as the calculation.
    WindowCalculationHost host(*OpenDialog1, *ExitButton);
    ProgressDialog progress(this, QStringLiteral("計算しています…"));
    runCalculation(StringGrid1->grid(), host, CodePage::system(), &progress);
}

void TForm1::SaveButtonClick(QObject*) {
    SaveDialog1->Title = QStringLiteral("ファイル名");
    // Nothing is saved when the dialog is cancelled.
    if (SaveDialog1->execute()) {
        ProgressDialog progress(this, QStringLiteral("表を保存しています…"));
        saveTable(StringGrid1->grid(), SaveDialog1->FileName.toStdU16String(), CodePage::system(),
                  &progress);
    }
}

void TForm1::LoadButtonClick(QObject*) {
    OpenDialog1->Title = QStringLiteral("ファイル名");
    // Nothing is loaded when the dialog is cancelled. The label column width goes to loadTable
    // with the table.
    if (OpenDialog1->execute()) {
        ProgressDialog progress(this, QStringLiteral("表を読み込んでいます…"));
        loadTable(StringGrid1->grid(), OpenDialog1->FileName.toStdU16String(),
                  StringGrid1->labelColumnWidth(), CodePage::system(), &progress);
    }
}

void TForm1::PButtonClick(QObject*) {
    // Made on the first print and reused, so later prints go through the same Printer and device.
    if (!printer_) {
        printer_ = std::make_unique<Printer>(std::make_unique<QtPrintDevice>());
    }
    ProgressDialog progress(this, QStringLiteral("印刷しています…"));
    printListing(StringGrid1->grid(), *printer_, &progress);
}

void TForm1::AddColButtonClick(QObject*) {
    // Like loading, adding a column needs the label column width.
    addColumn(StringGrid1->grid(), StringGrid1->labelColumnWidth());
}

void TForm1::DelColButtonClick(QObject*) {
    deleteColumn(StringGrid1->grid());
}

} // namespace chisq
